#pragma once

// What lies under a translucent child of a host window, composed once and kept: the window's own
// background under the child and the child's styled background (its style sheet's translucent
// fill and rounded border) over it, in the pixel format the window paints into. A child that
// paints this picture first paints the same pixels as when the window system of widgets blends
// both layers at every paint, with one copy instead.
//
// The picture is made again when the window's size, the child's place or size, the window's
// background or the child's enabled or focus state change.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace varnel::ui::detail {

class Backdrop {
  public:
    enum class Use {
        // The child copies the backdrop whole and nothing is painted under it: over a skin.
        Whole,
        // The window still paints its background under the child, and the child copies the
        // backdrop over it in place of blending its own background: over the plain background,
        // whose gradient rounds by where a repaint's clip starts a line, so that what lies beside
        // the child would change by a shade if nothing were painted under it.
        OverWindowBackground,
    };
    // How `child` can be painted over a kept backdrop: it has a styled background and lies
    // directly on a host window. None otherwise.
    static std::optional<Use> UseFor(const QWidget& child);

    // Paints the backdrop of `child` into `painter` (on `child`) for `area`. Keeps the picture.
    void paint(QPainter& painter, QWidget& child, const QRect& area);

  private:
    struct Key {
        QSize windowSize;
        QRect place;
        qreal ratio = 1.0;
        std::uint64_t background = 0;
        bool enabled = true;
        bool focused = false;
        bool operator==(const Key&) const = default;
    };
    static Key KeyOf(const QWidget& child);
    void compose(QWidget& child, const Key& key);

    std::optional<Key> key_;
    QImage picture_;
};

}  // namespace varnel::ui::detail
