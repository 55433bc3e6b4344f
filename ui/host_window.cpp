#include "ui/detail/host_window.h"

#include <sys/mman.h>

#include <QCloseEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "ui/detail/caption_button.h"
#include "ui/detail/effects.h"
#include "ui/detail/fonts.h"
#include "ui/detail/input_hold.h"
#include "ui/detail/list_view.h"
#include "ui/detail/registry.h"
#include "ui/detail/skin_painter.h"

namespace varnel::ui::detail {
namespace {

constexpr int kCaptionButtonTop = 3;
constexpr int kCaptionButtonGap = 2;
constexpr int kCaptionRightMargin = 4;
constexpr int kIconSize = 18;

void PaintIcon(QPainter& painter, const QRect& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0.0, QColor(0x4f, 0xd1, 0xc5));
    fill.setColorAt(1.0, QColor(0x1e, 0x6f, 0xd9));
    QPainterPath badge;
    badge.addRoundedRect(QRectF(box), 4, 4);
    painter.fillPath(badge, fill);
    QPen pen(Qt::white);
    pen.setWidthF(2.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF inner = QRectF(box).adjusted(4.5, 4, -4.5, -6);
    QPainterPath magnet;
    magnet.moveTo(inner.topLeft());
    magnet.lineTo(inner.left(), inner.center().y());
    magnet.arcTo(QRectF(inner.left(), inner.top(), inner.width(), inner.height()), 180, 180);
    magnet.lineTo(inner.topRight());
    painter.drawPath(magnet);
    painter.restore();
}

// An RGB32 image in pages mapped for it alone, unmapped when it goes. Made and freed through
// malloc, a block this large would raise glibc's threshold for mapping blocks, and the blocks the
// start allocates after it would stay in the heap for good.
struct TemporaryImage {
    explicit TemporaryImage(const QSize& size) {
        const QImage::Format format = QImage::Format_RGB32;
        const auto bytesPerLine = static_cast<std::size_t>(size.width()) * sizeof(QRgb);
        bytes = bytesPerLine * static_cast<std::size_t>(size.height());
        void* mapped = bytes == 0 ? MAP_FAILED
                                  : mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            image = QImage(size, format);
            return;
        }
        pages = mapped;
        image = QImage(static_cast<uchar*>(pages), size.width(), size.height(),
                       static_cast<qsizetype>(bytesPerLine), format);
    }
    ~TemporaryImage() {
        image = QImage();
        if (pages != nullptr) {
            munmap(pages, bytes);
        }
    }
    TemporaryImage(const TemporaryImage&) = delete;
    TemporaryImage& operator=(const TemporaryImage&) = delete;

    QImage image;
    void* pages = nullptr;
    std::size_t bytes = 0;
};

}  // namespace

HostWindow::HostWindow(std::uint32_t id, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), id_(id) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(ToolkitFont({}));
    // The desktop's close key, also where no window manager provides it.
    auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    closeKey->setContext(Qt::WindowShortcut);
    connect(closeKey, &QShortcut::activated, this, &HostWindow::requestClose);
}

void HostWindow::keepSize(const QSize& size) {
    keptSize_ = size;
    setFixedSize(size);
}

void HostWindow::applySkin(const Skin& skin, int captionFlags, ByteBuffer source) {
    skin_ = skin;
    skinned_ = !skin.isNull();
    skinSource_ = skinned_ ? std::move(source) : ByteBuffer();
    captionFlags_ = captionFlags;
    if ((captionFlags & kCaptionMaximise) && keptSize_) {
        keptSize_.reset();
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    luminances_.clear();
    paintedSkin_ = QPixmap();
    rebuildCaptionButtons();
    backgroundChanged();
    update();
}

void HostWindow::setMessageHandler(MessageHandler handler) {
    handler_ = std::move(handler);
}

std::int32_t HostWindow::sendMessage(std::uint32_t message) {
    const MessageHandler handler = handler_;  // the handler may replace itself
    if (!handler) {
        return kMessageGoOn;
    }
    return handler(handle(), message, 0, 0);
}

void HostWindow::requestClose() {
    if (askingToClose_ || closing_ || destroyed_ || HoldCloseRequest(handle())) {
        return;
    }
    const QPointer<HostWindow> self(this);
    askingToClose_ = true;
    const std::int32_t answer = sendMessage(kMessageClose);
    if (!self || destroyed_) {
        return;
    }
    askingToClose_ = false;
    if (answer != kMessageGoOn) {
        return;
    }
    closing_ = true;
    PlayCloseEffect(this, closeEffect_, kCloseEffectMs, [self] {
        if (self) {
            self->destroyWindow();
        }
    });
}

void HostWindow::destroyWindow() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    for (HostWindow* owned : findChildren<HostWindow*>(Qt::FindDirectChildrenOnly)) {
        owned->destroyWindow();
    }
    hide();
    sendMessage(kMessageDestroy);
    ForgetWindow(id_);
    handler_ = nullptr;
    deleteLater();
}

bool HostWindow::isFrameArea(const QPoint& position) const {
    if (!rect().contains(position)) {
        return false;
    }
    const QWidget* child = childAt(position);
    return child == nullptr || qobject_cast<const CaptionButton*>(child) != nullptr;
}

namespace {

// Mean luminance, 0 to 255, of the pixels of `picture` under `area`, in pixels of the picture.
double MeanLuminance(const QImage& picture, const QRect& area) {
    const QRect inside = area.intersected(picture.rect());
    double sum = 0.0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            sum += 0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]);
        }
    }
    return inside.isEmpty() ? 0.0 : sum / (static_cast<double>(inside.width()) * inside.height());
}

}  // namespace

double HostWindow::backgroundLuminance(const QRect& area) {
    const LuminanceKey key{width(), height(), area.x(), area.y(), area.width(), area.height()};
    if (const auto known = luminances_.find(key); known != luminances_.end()) {
        return known->second;
    }
    if (skinned_) {
        // The skin as the window has just painted it, in its pixels.
        const qreal ratio = devicePixelRatioF();
        const QRect inPixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toRect();
        return luminances_[key] = MeanLuminance(paintedSkin().toImage(), inPixels);
    }
    // The whole plain background is painted for the sum, as the window paints it, and not kept:
    // a label asks for its own area at every paint, and areas seldom change.
    TemporaryImage room(size());
    {
        QPainter painter(&room.image);
        paintBackground(painter, rect());
    }
    return luminances_[key] = MeanLuminance(room.image, area);
}

void HostWindow::paintBackground(QPainter& painter, const QRect& area) {
    if (!skinned_) {
        PaintPlainBackground(painter, area);
    } else {
        PaintSkin(painter, area, paintableSkin());
    }
}

Skin HostWindow::skinLayout() const {
    if (!skinned_ || !skin_.isNull()) {
        return skin_;
    }
    return Skin{ReadSkinPicture(skinSource_), skin_.margins};
}

const Skin& HostWindow::paintableSkin() {
    if (skinSource_.empty()) {
        return skin_;
    }
    if (skin_.isNull()) {
        skin_.picture = ReadSkinPicture(skinSource_);
    }
    // Let go once this round of painting is through: the window's painted skin and the labels'
    // luminances are made in the same round.
    if (!skinReleaseQueued_) {
        skinReleaseQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            skinReleaseQueued_ = false;
            if (!skinSource_.empty()) {
                skin_.picture = QPixmap();
            }
        });
    }
    return skin_;
}

int HostWindow::titleLeft() const {
    return (captionFlags_ & kCaptionIcon) ? 12 + kIconSize : 10;
}

void HostWindow::paintCaption(QPainter& painter) {
    const int iconTop = (kCaptionHeight - kIconSize) / 2;
    if (captionFlags_ & kCaptionIcon) {
        PaintIcon(painter, QRect(8, iconTop, kIconSize, kIconSize));
    }
    if (captionFlags_ & kCaptionTitle) {
        int right = width() - kCaptionRightMargin;
        for (const auto* button : findChildren<CaptionButton*>(Qt::FindDirectChildrenOnly)) {
            right = std::min(right, button->x() - kCaptionButtonGap);
        }
        const QRect box(titleLeft(), 0, right - titleLeft(), kCaptionHeight);
        painter.setFont(ToolkitFont({}, 13, FontStyle::Bold));
        const QString title =
            painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, box.width());
        painter.setPen(QColor(0, 0, 0, 90));
        painter.drawText(box.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, title);
        painter.setPen(QColor(255, 255, 255, 235));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, title);
    }
}

const QPixmap& HostWindow::paintedSkin() {
    const qreal ratio = devicePixelRatioF();
    if (paintedSkin_.size() != size() * ratio || paintedSkin_.devicePixelRatio() != ratio) {
        paintedSkin_ = QPixmap(size() * ratio);
        paintedSkin_.setDevicePixelRatio(ratio);
        paintedSkin_.fill(Qt::transparent);
        QPainter painter(&paintedSkin_);
        paintBackground(painter, rect());
    }
    return paintedSkin_;
}

void HostWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintBackgroundUnder(painter, event->rect());
}

void HostWindow::paintBackgroundUnder(QPainter& painter, const QRect& area) {
    if (!skinned_) {
        // The plain background's gradient is worked out along each line of the repaint's clip,
        // and its shades round by where the clip starts the line: it is drawn as it always was,
        // into the clip, also under a list (ui/detail/backdrop.h).
        paintBackground(painter, rect());
    } else {
        // The skin is scaled once per size; a repaint copies the part it needs.
        const qreal ratio = devicePixelRatioF();
        painter.drawPixmap(area, paintedSkin(),
                           QRectF(area.topLeft() * ratio, area.size() * ratio).toRect());
    }
    if (area.top() <= kCaptionHeight) {
        paintCaption(painter);
    }
}

void HostWindow::backgroundChanged() {
    ++backgroundVersion_;
    // A list that copies a backdrop is opaque to the widgets' painting: an update of the window
    // leaves it as it is, so it is told.
    for (auto* list : findChildren<ListViewWidget*>(Qt::FindDirectChildrenOnly)) {
        list->backgroundChanged();
    }
}

void HostWindow::rebuildCaptionButtons() {
    for (auto* button : findChildren<CaptionButton*>(Qt::FindDirectChildrenOnly)) {
        delete button;
    }
    // Right to left: close, maximise, minimise.
    const std::pair<int, CaptionButton::Kind> wanted[] = {
        {kCaptionClose, CaptionButton::Kind::Close},
        {kCaptionMaximise, CaptionButton::Kind::Maximise},
        {kCaptionMinimise, CaptionButton::Kind::Minimise},
    };
    for (const auto& [flag, kind] : wanted) {
        if ((captionFlags_ & flag) == 0) {
            continue;
        }
        auto* button = new CaptionButton(kind, this);
        connect(button, &QAbstractButton::clicked, this, [this, kind] {
            switch (kind) {
                case CaptionButton::Kind::Close:
                    requestClose();
                    break;
                case CaptionButton::Kind::Maximise:
                    toggleMaximised();
                    break;
                case CaptionButton::Kind::Minimise:
                    showMinimized();
                    break;
            }
        });
        button->show();
    }
    placeCaptionButtons();
}

void HostWindow::placeCaptionButtons() {
    int right = width() - kCaptionRightMargin;
    const CaptionButton::Kind order[] = {CaptionButton::Kind::Close, CaptionButton::Kind::Maximise,
                                         CaptionButton::Kind::Minimise};
    const auto buttons = findChildren<CaptionButton*>(Qt::FindDirectChildrenOnly);
    for (const CaptionButton::Kind kind : order) {
        for (CaptionButton* button : buttons) {
            if (button->kind() == kind) {
                button->move(right - button->width(), kCaptionButtonTop);
                button->raise();
                right -= button->width() + kCaptionButtonGap;
            }
        }
    }
}

void HostWindow::toggleMaximised() {
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
}

void HostWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    luminances_.clear();
    paintedSkin_ = QPixmap();
    backgroundChanged();
    placeCaptionButtons();
    // Without a window manager, or with one that ignores the size hints, the window system
    // resizes the window itself: it gets its size back once this event is through.
    if (keptSize_ && size() != *keptSize_) {
        QMetaObject::invokeMethod(this, &HostWindow::restoreKeptSize, Qt::QueuedConnection);
    }
}

void HostWindow::restoreKeptSize() {
    if (keptSize_ && size() != *keptSize_) {
        resize(*keptSize_);
    }
}

void HostWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !isMaximized()) {
        FinishOpenEffect(this);
        // The window system moves the window where it offers to (a Wayland client cannot move
        // its own window, an X11 window manager may); elsewhere the window follows the mouse.
        QWindow* window = windowHandle();
        if (window == nullptr || !window->startSystemMove()) {
            dragOffset_ = event->globalPosition().toPoint() - pos();
        }
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void HostWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *dragOffset_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void HostWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragOffset_.reset();
    }
    QWidget::mouseReleaseEvent(event);
}

void HostWindow::closeEvent(QCloseEvent* event) {
    // The window system's close takes the same road as the caption's close button; the widget
    // itself is only ever hidden and destroyed by destroyWindow.
    event->ignore();
    if (!destroyed_) {
        QMetaObject::invokeMethod(this, &HostWindow::requestClose, Qt::QueuedConnection);
    }
}

void HostWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowTitleChange) {
        backgroundChanged();
        update(0, 0, width(), kCaptionHeight);
    }
    QWidget::changeEvent(event);
}

HostWindow* HostOf(const QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    auto* host = qobject_cast<HostWindow*>(widget->window());
    return host != nullptr && !host->isDestroyed() ? host : nullptr;
}

HostWindow* FindHostWindow(WindowHandle window) {
    auto* host = qobject_cast<HostWindow*>(FindWindow(window.id));
    return host != nullptr && !host->isDestroyed() ? host : nullptr;
}

}  // namespace varnel::ui::detail
