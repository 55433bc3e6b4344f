#include "ui/skin_painter.h"

#include <qdrawutil.h>
#include <QLinearGradient>
#include <QMargins>
#include <QPainter>

#include <algorithm>

namespace varnel::ui::detail {
namespace {

// Where the skin picture's corners end: the caption and the band below it on top, the footer band
// at the bottom. res/0.png is drawn to these margins (tools/make-skin.py).
constexpr QMargins kSkinMargins(16, 76, 16, 40);

QMargins MarginsFitting(const QSize& size) {
    const auto fit = [](int first, int second, int length) {
        return first + second < length ? std::pair{first, second}
                                       : std::pair{length / 3, length / 3};
    };
    const auto [left, right] = fit(kSkinMargins.left(), kSkinMargins.right(), size.width());
    const auto [top, bottom] = fit(kSkinMargins.top(), kSkinMargins.bottom(), size.height());
    return QMargins(left, top, right, bottom);
}

}  // namespace

void PaintSkin(QPainter& painter, const QRect& target, const QPixmap& skin) {
    const QMargins source = MarginsFitting(skin.size());
    QMargins margins = MarginsFitting(target.size());
    margins = QMargins(
        std::min(source.left(), margins.left()), std::min(source.top(), margins.top()),
        std::min(source.right(), margins.right()), std::min(source.bottom(), margins.bottom()));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    qDrawBorderPixmap(&painter, target, margins, skin, skin.rect(), margins);
    painter.restore();
}

void PaintPlainBackground(QPainter& painter, const QRect& target) {
    painter.save();
    QLinearGradient body(target.topLeft(), target.bottomRight());
    body.setColorAt(0.0, QColor(0x1c, 0x3f, 0x7a));
    body.setColorAt(1.0, QColor(0x17, 0x86, 0x8f));
    painter.fillRect(target, body);

    QLinearGradient caption(target.topLeft(),
                            QPointF(target.left(), target.top() + kCaptionHeight));
    caption.setColorAt(0.0, QColor(0, 0, 0, 110));
    caption.setColorAt(1.0, QColor(0, 0, 0, 70));
    painter.fillRect(QRect(target.left(), target.top(), target.width(), kCaptionHeight), caption);
    painter.setPen(QColor(255, 255, 255, 50));
    painter.drawLine(target.left(), target.top() + kCaptionHeight, target.right(),
                     target.top() + kCaptionHeight);
    painter.setPen(QColor(0, 0, 0, 140));
    painter.drawRect(target.adjusted(0, 0, -1, -1));
    painter.restore();
}

}  // namespace varnel::ui::detail
