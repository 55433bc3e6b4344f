/*
 * Draws one left-aligned text in front of an optional glow or shadow. paintEvent draws the effect
 * first and the sharp text over it. The effect is rendered once into an image, blurred and kept in
 * effectCache_; a new text or a new size empties that cache, and the next paint rebuilds it. The
 * image's margin, the blur and the placement all derive from EffectRadius and have to change
 * together.
 */
#include "ui/detail/label_widget.h"

#include <QPainter>

#include <algorithm>
#include <vector>

#include "ui/detail/host_window.h"

namespace varnel::ui::detail {
namespace {

constexpr int kGlowRadius = 3;
constexpr int kShadowRadius = 1;
// Shared by the effect image and the sharp text, so that the blurred copy lines up with the text
// in front.
constexpr Qt::Alignment kAlignment = Qt::AlignLeft | Qt::AlignVCenter;

enum class Axis { X, Y };

// One pass of a box blur over the alpha of a premultiplied image, along x or along y.
void BlurPass(QImage& image, int radius, Axis axis) {
    const bool horizontal = axis == Axis::X;
    const int length = horizontal ? image.width() : image.height();
    const int lines = horizontal ? image.height() : image.width();
    // Holds the line's original pixels: pixel(i) is overwritten while later windows still need the
    // old value.
    std::vector<QRgb> source(static_cast<std::size_t>(length));
    for (int line = 0; line < lines; ++line) {
        const auto pixel = [&](int i) -> QRgb& {
            const int x = horizontal ? i : line;
            const int y = horizontal ? line : i;
            return reinterpret_cast<QRgb*>(image.scanLine(y))[x];
        };
        for (int i = 0; i < length; ++i) {
            source[static_cast<std::size_t>(i)] = pixel(i);
        }
        for (int i = 0; i < length; ++i) {
            int r = 0, g = 0, b = 0, a = 0;
            for (int k = std::max(0, i - radius); k <= std::min(length - 1, i + radius); ++k) {
                const QRgb value = source[static_cast<std::size_t>(k)];
                r += qRed(value);
                g += qGreen(value);
                b += qBlue(value);
                a += qAlpha(value);
            }
            // Dividing by the full window even at the image's edge treats what lies outside as
            // transparent. With radius 3, a lone alpha of 255 becomes 255 / 7 = 36.
            const int count = 2 * radius + 1;
            pixel(i) = qRgba(r / count, g / count, b / count, a / count);
        }
    }
}

void Blur(QImage& image, int radius) {
    BlurPass(image, radius, Axis::X);
    BlurPass(image, radius, Axis::Y);
}

int EffectRadius(LabelEffect effect) {
    return effect == LabelEffect::Glow ? kGlowRadius : kShadowRadius;
}

}  // namespace

LabelWidget::LabelWidget(const QString& text, const LabelLook& look, QWidget* parent)
    : QWidget(parent), text_(text), look_(look) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(look.font);
}

void LabelWidget::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    effectCache_ = QImage();
    update();
}

QColor LabelWidget::shownColour() const {
    if (!look_.autoContrast) {
        return look_.colour;
    }
    // Without a host the luminance counts as 0, so the text turns white.
    HostWindow* host = HostOf(this);
    const double luminance =
        host != nullptr ? host->backgroundLuminance(QRect(mapTo(host, QPoint()), size())) : 0.0;
    QColor colour = luminance < 128.0 ? QColor(Qt::white) : QColor(Qt::black);
    colour.setAlpha(look_.colour.alpha());
    return colour;
}

QImage LabelWidget::effectImage() const {
    if (!effectCache_.isNull()) {
        return effectCache_;
    }
    const int radius = EffectRadius(look_.effect);
    // Two blurs of radius 3 spread a glow by 6 pixels, which is just this margin: a 100 x 20 label
    // gets a 112 x 32 image.
    const int margin = 2 * radius;
    QImage image(size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter ends with this block, before Blur writes to the pixels directly.
        QPainter painter(&image);
        painter.setFont(font());
        painter.setPen(look_.effectColour);
        painter.drawText(QRect(QPoint(margin, margin), size()), kAlignment, text_);
    }
    Blur(image, radius);
    if (look_.effect == LabelEffect::Glow) {
        Blur(image, radius);  // twice: softer and wider
    }
    effectCache_ = image;
    return effectCache_;
}

void LabelWidget::paintEffect(QPainter& painter) {
    const int radius = EffectRadius(look_.effect);
    const int offset = look_.effect == LabelEffect::Shadow ? 1 : 0;
    const QImage glow = effectImage();
    // Takes the image's margin back: a glow goes to (-6, -6), its text to (0, 0); a shadow goes to
    // (-1, -1), its text to (1, 1).
    const QPoint at(offset - 2 * radius, offset - 2 * radius);
    // A blurred copy is fainter than the text it came from; drawing it twice restores its weight.
    painter.drawImage(at, glow);
    painter.drawImage(at, glow);
}

void LabelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) {
        // Fades the effect as well as the text, since both use this painter.
        painter.setOpacity(0.45);
    }
    if (look_.effect == LabelEffect::Glow || look_.effect == LabelEffect::Shadow) {
        paintEffect(painter);
    }
    painter.setPen(shownColour());
    painter.drawText(rect(), kAlignment, text_);
}

void LabelWidget::resizeEvent(QResizeEvent* event) {
    // The image's size follows the widget's, so the old one no longer fits.
    effectCache_ = QImage();
    QWidget::resizeEvent(event);
}

}  // namespace varnel::ui::detail
