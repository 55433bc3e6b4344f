/*
 * Carries out operations on host windows named by plain handles. Functions given a handle look its
 * window up in the registry on every call, so a handle that finds nothing leads to no action or an
 * empty answer. CreateHostWindow draws the id and registers the window under it, which is what
 * lets the other calls find it. Titles change between GBK and Unicode here, on the way in and out.
 */
#include "ui/windows.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/detail/effects.h"
#include "ui/detail/gbk_text.h"
#include "ui/detail/host_window.h"
#include "ui/detail/registry.h"
#include "ui/detail/skin_painter.h"
#include "ui/detail/toolkit_state.h"

namespace varnel::ui {
namespace {

// Adding the area's own origin keeps the window clear of a panel at the left or top. A 400 px
// window in an area from x = 60, 1860 wide, lands at 60 + 730 = 790.
QPoint CentredIn(const QRect& area, const QSize& size) {
    return QPoint(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 2);
}

}  // namespace

WindowHandle CreateHostWindow(WindowHandle owner, const std::string& title, std::optional<int> x,
                              std::optional<int> y, int width, int height, Show show) {
    // There is no root before InitToolkit or after ShutdownToolkit; the caller then gets the
    // handle 0.
    QWidget* root = detail::ToolkitRoot();
    if (root == nullptr) {
        return {};
    }
    // An owner that is 0 or gone is no error: the window goes under the toolkit's root instead.
    QWidget* parent = detail::FindHostWindow(owner);
    const std::uint32_t id = detail::NewHandleId();
    auto* window = new detail::HostWindow(id, parent != nullptr ? parent : root);
    detail::RegisterWindow(id, window);
    window->setWindowTitle(detail::FromGbk(title));
    // The size must be set before the window is placed, since centring reads it back.
    window->keepSize(QSize(width, height));
    // Both coordinates are needed: one given alone is ignored and the window is centred.
    if (x && y) {
        window->move(*x, *y);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window->move(CentredIn(screen->availableGeometry(), window->size()));
    }
    if (show == Show::Now) {
        window->show();
    }
    return WindowHandle{id};
}

void ApplyWindowSkin(WindowHandle window, const ByteBuffer& png, int captionFlags) {
    detail::HostWindow* host = detail::FindHostWindow(window);
    if (host == nullptr) {
        return;
    }
    host->applySkin(detail::WindowSkin(detail::ReadSkinPicture(png)), captionFlags, png);
}

void ShowWindowAnimated(WindowHandle window, WindowEffect effect, int ms) {
    if (detail::HostWindow* host = detail::FindHostWindow(window)) {
        detail::PlayOpenEffect(host, effect, ms);
    }
}

void SetCloseAnimation(WindowHandle window, WindowEffect effect) {
    if (detail::HostWindow* host = detail::FindHostWindow(window)) {
        host->setCloseEffect(effect);
    }
}

void SetWindowMessageHandler(WindowHandle window, MessageHandler handler) {
    if (detail::HostWindow* host = detail::FindHostWindow(window)) {
        host->setMessageHandler(std::move(handler));
    }
}

void RequestWindowClose(WindowHandle window) {
    if (detail::HostWindow* host = detail::FindHostWindow(window)) {
        host->requestClose();
    }
}

void SetWindowTitle(WindowHandle window, const std::string& title) {
    if (detail::HostWindow* host = detail::FindHostWindow(window)) {
        host->setWindowTitle(detail::FromGbk(title));
    }
}

std::string GetWindowTitle(WindowHandle window) {
    detail::HostWindow* host = detail::FindHostWindow(window);
    return host != nullptr ? detail::ToGbk(host->windowTitle()) : std::string();
}

ScreenArea GetWorkArea() {
    // The screen is asked for only while an application object exists; otherwise the area is
    // empty.
    const QScreen* screen =
        QCoreApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    if (screen == nullptr) {
        return {};
    }
    const QRect area = screen->availableGeometry();
    return ScreenArea{area.x(), area.y(), area.width(), area.height()};
}

void BringWindowToFront(WindowHandle window) {
    if (detail::HostWindow* host = detail::FindHostWindow(window)) {
        // show() alone would leave a minimised window minimised, so it is restored before it is
        // raised and activated.
        if (host->isMinimized()) {
            host->showNormal();
        }
        host->show();
        host->raise();
        host->activateWindow();
    }
}

bool IsWindowAlive(WindowHandle window) {
    return detail::FindHostWindow(window) != nullptr;
}

}  // namespace varnel::ui
