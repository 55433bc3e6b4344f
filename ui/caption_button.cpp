/*
 * Paints a title bar's close, maximise and minimise buttons from plain lines and colours. The kind
 * given at construction picks the object name, the hover colour and the glyph. Each paint first
 * lays a rounded patch if the mouse is over or pressing an enabled button, then draws the glyph on
 * top. Clicks come from QAbstractButton, and nothing here acts on them.
 */
#include "ui/detail/caption_button.h"

#include <QPainter>
#include <QPainterPath>

namespace varnel::ui::detail {
namespace {

const char* ObjectNameOf(CaptionButton::Kind kind) {
    switch (kind) {
        case CaptionButton::Kind::Close:
            return "varnelCaptionClose";
        case CaptionButton::Kind::Maximise:
            return "varnelCaptionMaximise";
        case CaptionButton::Kind::Minimise:
            return "varnelCaptionMinimise";
    }
    return "";
}

QColor HoverColour(CaptionButton::Kind kind, bool down) {
    if (kind == CaptionButton::Kind::Close) {
        return down ? QColor(0xb0, 0x1e, 0x1e) : QColor(0xe0, 0x3c, 0x3c);
    }
    // White at a low alpha, so the title bar shows through; pressed (40) is fainter than hovered
    // (70).
    return down ? QColor(255, 255, 255, 40) : QColor(255, 255, 255, 70);
}

void DrawGlyph(QPainter& painter, CaptionButton::Kind kind, const QRectF& box) {
    switch (kind) {
        case CaptionButton::Kind::Close:
            painter.drawLine(box.topLeft(), box.bottomRight());
            painter.drawLine(box.topRight(), box.bottomLeft());
            break;
        case CaptionButton::Kind::Maximise:
            painter.drawRect(box);
            break;
        case CaptionButton::Kind::Minimise:
            painter.drawLine(QPointF(box.left(), box.bottom()), box.bottomRight());
            break;
    }
}

}  // namespace

CaptionButton::CaptionButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
    setObjectName(ObjectNameOf(kind));
    setFocusPolicy(Qt::NoFocus);
    // Has Qt repaint when the mouse enters or leaves; paintEvent reads underMouse() only while
    // painting.
    setAttribute(Qt::WA_Hover);
    resize(sizeHint());
}

void CaptionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (underMouse() || isDown())) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
        painter.fillPath(shape, HoverColour(kind_, isDown()));
    }
    QPen pen(isEnabled() ? QColor(255, 255, 255, 230) : QColor(255, 255, 255, 110));
    pen.setWidthF(1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Floating-point centre, so odd sizes are not rounded: a 30 by 20 button has its centre at
    // (15, 10) and its glyph box from (10.5, 5.5) to (19.5, 14.5).
    const QPointF centre = QRectF(rect()).center();
    DrawGlyph(painter, kind_, QRectF(centre - QPointF(4.5, 4.5), QSizeF(9, 9)));
}

}  // namespace varnel::ui::detail
