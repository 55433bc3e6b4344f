#include "ui/detail/skin_painter.h"

#include <qdrawutil.h>
#include <QBuffer>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace varnel::ui::detail {
namespace {

constexpr QMargins kWindowSkinMargins(16, 76, 16, 40);
// Rows of the window skin a dialog takes: the caption band and the band below it, down to just
// above the light panel.
constexpr int kDialogSkinRows = 62;
constexpr int kBorderRows = 2;

// The margins, made smaller where they would not leave a middle part in `size`.
QMargins Fitting(const QMargins& wanted, const QSize& size) {
    const auto fit = [](int first, int second, int length) {
        return first + second < length ? std::pair{first, second}
                                       : std::pair{length / 3, length / 3};
    };
    const auto [left, right] = fit(wanted.left(), wanted.right(), size.width());
    const auto [top, bottom] = fit(wanted.top(), wanted.bottom(), size.height());
    return QMargins(left, top, right, bottom);
}

}  // namespace

// The skin as QPixmap::loadFromData reads it as "PNG", by Qt's own PNG reader first: asked for
// "PNG", loadFromData loads every image format plugin (and what they link) to ask each whether
// it reads the picture, which a PNG picture never needs. Anything else takes that road as before.
QPixmap ReadSkinPicture(const ByteBuffer& png) {
    QPixmap skin;
    if (png.empty()) {
        return skin;
    }
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    reader.setAutoDetectImageFormat(false);
    if (QImage picture = reader.read(); !picture.isNull()) {
        return QPixmap::fromImage(std::move(picture));
    }
    skin.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG");
    return skin;
}

Skin WindowSkin(const QPixmap& picture) {
    return Skin{picture, Fitting(kWindowSkinMargins, picture.size())};
}

Skin DialogSkin(const Skin& windowSkin) {
    const QPixmap& source = windowSkin.picture;
    if (source.height() < kDialogSkinRows + kBorderRows) {
        return windowSkin;
    }
    QPixmap picture(source.width(), kDialogSkinRows + kBorderRows);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, source, 0, 0, source.width(), kDialogSkinRows);
        painter.drawPixmap(0, kDialogSkinRows, source, 0, source.height() - kBorderRows,
                           source.width(), kBorderRows);
    }
    const QMargins margins(kWindowSkinMargins.left(), kCaptionHeight + 1,
                           kWindowSkinMargins.right(), kBorderRows);
    return Skin{picture, Fitting(margins, picture.size())};
}

void PaintSkin(QPainter& painter, const QRect& target, const Skin& skin) {
    const QMargins fitting = Fitting(skin.margins, target.size());
    const QMargins margins(std::min(skin.margins.left(), fitting.left()),
                           std::min(skin.margins.top(), fitting.top()),
                           std::min(skin.margins.right(), fitting.right()),
                           std::min(skin.margins.bottom(), fitting.bottom()));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    qDrawBorderPixmap(&painter, target, margins, skin.picture, skin.picture.rect(), margins);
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
