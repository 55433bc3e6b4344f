// The toolkit's life cycle, host windows, the clipboard and the busy cursor.

#include <dlfcn.h>
#include <qpa/qplatformnativeinterface.h>

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QStyleFactory>

#include <fstream>
#include <iterator>
#include <memory>

#include "ui/detail/effects.h"
#include "ui/detail/fonts.h"
#include "ui/detail/gbk_text.h"
#include "ui/detail/host_window.h"
#include "ui/detail/input_hold.h"
#include "ui/detail/message_loop.h"
#include "ui/detail/registry.h"
#include "ui/detail/toolkit_state.h"
#include "ui/qt_bridge.h"
#include "ui/toolkit.h"

namespace varnel::ui {
namespace {

struct ToolkitState {
    // The program takes no arguments; QApplication keeps references to these for its lifetime.
    int argc = 1;
    char programName[9] = "varnelbt";
    char* argv[2] = {programName, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QWidget> root;
};

std::unique_ptr<ToolkitState>& State() {
    static std::unique_ptr<ToolkitState> state;
    return state;
}

// Qt's Wayland connection stops its two reading threads as it is torn down, and one of them
// never ends (nor does the program) when the compositor's answers to the windows' destruction
// come in just then: the connection takes them in first, in a roundtrip, while those threads
// still run. libwayland-client is asked only where the Wayland platform has loaded it.
void AwaitCompositorAnswers() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    void* display =
        native != nullptr ? native->nativeResourceForIntegration("wl_display") : nullptr;
    const std::unique_ptr<void, int (*)(void*)> library(
        dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD), dlclose);
    if (display == nullptr || library == nullptr) {
        return;
    }
    using Roundtrip = int (*)(void*);
    if (const auto roundtrip =
            reinterpret_cast<Roundtrip>(dlsym(library.get(), "wl_display_roundtrip"))) {
        roundtrip(display);
    }
}

QPoint CentredIn(const QRect& area, const QSize& size) {
    return QPoint(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 2);
}

}  // namespace

namespace detail {

QWidget* ToolkitRoot() {
    const auto& state = State();
    return state ? state->root.get() : nullptr;
}

}  // namespace detail

// --- the toolkit itself ---------------------------------------------------------------------

void InitToolkit() {
    auto& state = State();
    if (state) {
        return;
    }
    state = std::make_unique<ToolkitState>();
    state->app = std::make_unique<QApplication>(state->argc, state->argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    detail::ChooseDefaultFontFamily();
    QApplication::setFont(detail::ToolkitFont({}));
    state->root = std::make_unique<QWidget>();
    state->root->setObjectName(QStringLiteral("varnelToolkitRoot"));
    detail::InstallInputHold();
}

void ShutdownToolkit() {
    auto& state = State();
    if (!state) {
        return;
    }
    for (const std::uint32_t id : detail::WindowIds()) {
        if (detail::HostWindow* host = detail::FindHostWindow(WindowHandle{id})) {
            host->destroyWindow();
        }
    }
    detail::RemoveInputHold();
    state->root.reset();
    AwaitCompositorAnswers();
    detail::ClearRegistry();
    detail::ResetMessageLoops();
    state->app.reset();
    state.reset();
}

// --- host windows ----------------------------------------------------------------------------

WindowHandle CreateHostWindow(WindowHandle owner, const std::string& title, std::optional<int> x,
                              std::optional<int> y, int width, int height, Show show) {
    QWidget* root = detail::ToolkitRoot();
    if (root == nullptr) {
        return {};
    }
    QWidget* parent = detail::FindHostWindow(owner);
    const std::uint32_t id = detail::NewHandleId();
    auto* window = new detail::HostWindow(id, parent != nullptr ? parent : root);
    detail::RegisterWindow(id, window);
    window->setWindowTitle(detail::FromGbk(title));
    window->keepSize(QSize(width, height));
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

// --- the desktop -----------------------------------------------------------------------------

ByteBuffer ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return ByteBuffer(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool SetClipboardPlainText(const std::string& text) {
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    clipboard->setText(detail::FromGbk(text), QClipboard::Clipboard);
    return true;
}

BusyCursor::BusyCursor() {
    if (QCoreApplication::instance() != nullptr) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
}

BusyCursor::~BusyCursor() {
    if (QCoreApplication::instance() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

// --- the Qt widgets behind the handles -------------------------------------------------------

QWidget* WindowWidget(WindowHandle window) {
    return detail::FindHostWindow(window);
}

QWidget* ControlWidget(ControlHandle control) {
    QWidget* widget = detail::FindControl(control.id);
    if (widget == nullptr) {
        return nullptr;
    }
    // A control of a destroyed window is gone too, even before Qt has deleted the widget.
    auto* host = qobject_cast<detail::HostWindow*>(widget->window());
    return host != nullptr && host->isDestroyed() ? nullptr : widget;
}

WindowHandle WindowOfWidget(const QWidget* widget) {
    detail::HostWindow* host = detail::HostOf(widget);
    return host != nullptr ? host->handle() : WindowHandle{};
}

WindowHandle FindWindowByTitle(const std::string& title) {
    const QString wanted = detail::FromGbk(title);
    for (const std::uint32_t id : detail::WindowIds()) {
        detail::HostWindow* host = detail::FindHostWindow(WindowHandle{id});
        if (host != nullptr && host->windowTitle() == wanted) {
            return host->handle();
        }
    }
    return {};
}

}  // namespace varnel::ui
