#pragma once

// Painting of a host window's background: the skin picture, or a plain gradient without one.

#include <QMargins>
#include <QPixmap>
#include <QRect>

#include "text/byte_buffer.h"

class QPainter;

namespace varnel::ui::detail {

// Height of the caption band at the top of every host window.
inline constexpr int kCaptionHeight = 30;

// A skin picture and where its corners end. The picture is drawn in nine parts: corners
// unscaled, edges and middle stretched, so the caption band and the borders keep their size in
// windows of any size.
struct Skin {
    QPixmap picture;
    QMargins margins;
    bool isNull() const { return picture.isNull(); }
};

// The skin picture of a file's bytes, null when they are no picture.
QPixmap ReadSkinPicture(const ByteBuffer& png);

// A window skin: res/0.png is drawn to these margins (tools/make-skin.py): the caption and the
// band below it on top, the footer band at the bottom.
Skin WindowSkin(const QPixmap& picture);
// The same picture for a small dialog: only its caption and the band under it, stretched down,
// with the picture's bottom border line. The dialog draws its own panel.
Skin DialogSkin(const Skin& windowSkin);

void PaintSkin(QPainter& painter, const QRect& target, const Skin& skin);
void PaintPlainBackground(QPainter& painter, const QRect& target);

}  // namespace varnel::ui::detail
