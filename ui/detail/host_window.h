#pragma once

// A toolkit host window: a frameless top-level widget that paints its skin as background, draws
// its caption (title, icon, buttons), can be dragged by its background and routes every close
// (caption button, RequestWindowClose, the window system's own close) through its message
// handler.

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

#include "ui/detail/skin_painter.h"
#include "ui/handles.h"

namespace varnel::ui::detail {

class HostWindow : public QWidget {
    Q_OBJECT
  public:
    HostWindow(std::uint32_t id, QWidget* parent);

    WindowHandle handle() const { return WindowHandle{id_}; }
    bool isDestroyed() const { return destroyed_; }

    // The window keeps this size against every request of the window system: the window
    // manager is told so, and a resize that comes all the same is undone. A maximise button
    // lets the window grow again.
    void keepSize(const QSize& size);

    // A skin read from `source`, the bytes of its picture file, lets its picture go once the
    // window has painted with it, and reads it again when it is needed once more (a new size, a
    // dialog's skin): the window keeps the file's bytes in place of the decoded picture.
    void applySkin(const Skin& skin, int captionFlags, ByteBuffer source = {});
    bool isSkinned() const { return skinned_; }
    // The skin picture, null when the window paints its plain background.
    QPixmap skin() const { return skinLayout().picture; }
    Skin skinLayout() const;

    void setMessageHandler(MessageHandler handler);
    void setCloseEffect(WindowEffect effect) { closeEffect_ = effect; }
    WindowEffect closeEffect() const { return closeEffect_; }
    // Asks the message handler; on kMessageGoOn plays the closing effect, hides and destroys.
    // While the program waits with live windows, the wait is abandoned and the request is taken
    // after it (ui/detail/input_hold.h).
    void requestClose();
    // Hides the window, sends the destruction message and forgets the handle; the widget is
    // deleted when control returns to the event loop. Owned windows go first.
    void destroyWindow();

    // Whether a press at `position` works the window itself: its skin background, which drags
    // it, or a caption button.
    bool isFrameArea(const QPoint& position) const;

    // What the window paints itself under `area` (its background, and the caption where `area`
    // reaches it), as its paint event does for that area.
    void paintBackgroundUnder(QPainter& painter, const QRect& area);
    // Grows whenever the window's background changes other than by its size.
    std::uint64_t backgroundVersion() const { return backgroundVersion_; }

    // Mean luminance, 0 to 255, of the painted background under `area`.
    double backgroundLuminance(const QRect& area);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    std::int32_t sendMessage(std::uint32_t message);
    void paintBackground(QPainter& painter, const QRect& area);
    // The skin with its picture, read again from its source when it was let go.
    const Skin& paintableSkin();
    // The whole skin as paintBackground draws it, made again after a resize or a new skin.
    const QPixmap& paintedSkin();
    void paintCaption(QPainter& painter);
    // The background under the children changed: the lists over it hear of it.
    void backgroundChanged();
    void rebuildCaptionButtons();
    void placeCaptionButtons();
    void toggleMaximised();
    void restoreKeptSize();
    int titleLeft() const;

    std::uint32_t id_;
    Skin skin_;
    bool skinned_ = false;
    ByteBuffer skinSource_;
    bool skinReleaseQueued_ = false;
    int captionFlags_ = 0;
    std::uint64_t backgroundVersion_ = 0;
    MessageHandler handler_;
    WindowEffect closeEffect_ = WindowEffect::None;
    bool askingToClose_ = false;
    bool closing_ = false;
    bool destroyed_ = false;
    std::optional<QPoint> dragOffset_;
    std::optional<QSize> keptSize_;
    // The mean luminance of the background under each area asked for, by the window's size and
    // the area, for this skin.
    using LuminanceKey = std::tuple<int, int, int, int, int, int>;
    std::map<LuminanceKey, double> luminances_;
    QPixmap paintedSkin_;
};

// The host window a widget lies in, or nullptr (none, or destroyed).
HostWindow* HostOf(const QWidget* widget);
HostWindow* FindHostWindow(WindowHandle window);

}  // namespace varnel::ui::detail
