#pragma once

// Painting of a host window's background: the skin picture, or a plain gradient without one.

#include <QPixmap>
#include <QRect>

class QPainter;

namespace varnel::ui::detail {

// Height of the caption band at the top of every host window.
inline constexpr int kCaptionHeight = 30;

// The skin is drawn in nine parts: corners unscaled, edges and middle stretched, so the caption
// band and the borders keep their size in windows of any size.
void PaintSkin(QPainter& painter, const QRect& target, const QPixmap& skin);
void PaintPlainBackground(QPainter& painter, const QRect& target);

}  // namespace varnel::ui::detail
