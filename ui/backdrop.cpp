#include "ui/detail/backdrop.h"

#include <QBackingStore>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "ui/detail/host_window.h"

namespace varnel::ui::detail {
namespace {

// The format of the picture the window paints into, so that blending into the kept picture
// rounds as blending into the window does.
QImage::Format PaintedFormat(const QWidget& widget) {
    QBackingStore* store = widget.window()->backingStore();
    const auto* image =
        store != nullptr ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    return image != nullptr ? image->format() : QImage::Format_RGB32;
}

// The child's styled background as the widgets' painting draws it before the child's paint
// event, with a painter set up as one begun on the child.
void PaintStyledBackground(QPainter& painter, const QWidget& child) {
    painter.setFont(child.font());
    painter.setPen(child.palette().color(child.foregroundRole()));
    painter.setBackground(child.palette().brush(child.backgroundRole()));
    painter.setBrushOrigin(0, 0);
    QStyleOption option;
    option.initFrom(&child);
    child.style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, &child);
}

}  // namespace

std::optional<Backdrop::Use> Backdrop::UseFor(const QWidget& child) {
    const auto* host = qobject_cast<const HostWindow*>(child.parentWidget());
    if (host == nullptr || !child.testAttribute(Qt::WA_StyledBackground)) {
        return std::nullopt;
    }
    return host->isSkinned() ? Use::Whole : Use::OverWindowBackground;
}

Backdrop::Key Backdrop::KeyOf(const QWidget& child) {
    const auto* host = qobject_cast<const HostWindow*>(child.parentWidget());
    return Key{.windowSize = host->size(),
               .place = child.geometry(),
               .ratio = child.devicePixelRatioF(),
               .background = host->backgroundVersion(),
               .enabled = child.isEnabled(),
               .focused = child.hasFocus()};
}

void Backdrop::paint(QPainter& painter, QWidget& child, const QRect& area) {
    const Key key = KeyOf(child);
    if (!key_ || *key_ != key) {
        compose(child, key);
    }
    const qreal ratio = picture_.devicePixelRatio();
    painter.drawImage(area, picture_, QRectF(area.topLeft() * ratio, area.size() * ratio));
}

void Backdrop::compose(QWidget& child, const Key& key) {
    auto* host = qobject_cast<HostWindow*>(child.parentWidget());
    // The child's lines across the whole window, so that each layer is drawn at the pixels it
    // covers in the window: the plain background's shades round by where and how long a line is
    // painted.
    const QRect& place = key.place;
    QImage lines(QSize(key.windowSize.width(), place.height()) * key.ratio, PaintedFormat(child));
    lines.setDevicePixelRatio(key.ratio);
    lines.fill(Qt::black);  // where a skin were not opaque, as an unpainted window shows
    {
        QPainter painter(&lines);
        painter.translate(0, -place.top());
        host->paintBackgroundUnder(painter, place);
        painter.translate(place.topLeft());
        PaintStyledBackground(painter, child);
    }
    const QRectF source(QPointF(place.left(), 0) * key.ratio, QSizeF(place.size()) * key.ratio);
    picture_ = lines.copy(source.toRect());
    picture_.setDevicePixelRatio(key.ratio);
    key_ = key;
}

}  // namespace varnel::ui::detail
