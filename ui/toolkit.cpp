#include "ui/toolkit.h"

#include <dlfcn.h>
#include <qpa/qplatformnativeinterface.h>

#include <QApplication>
#include <QStyleFactory>

#include <memory>
#include <vector>

#include "ui/detail/fonts.h"
#include "ui/detail/host_window.h"
#include "ui/detail/input_hold.h"
#include "ui/detail/message_loop.h"
#include "ui/detail/qt_translations.h"
#include "ui/detail/registry.h"
#include "ui/detail/toolkit_state.h"

namespace varnel::ui {
namespace {

struct ToolkitState {
    // The program takes no arguments; QApplication keeps references to these for its lifetime.
    int argc = 1;
    char programName[9] = "varnelbt";
    char* argv[2] = {programName, nullptr};
    std::unique_ptr<QApplication> app;
    std::vector<std::unique_ptr<QTranslator>> translations;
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

}  // namespace

namespace detail {

QWidget* ToolkitRoot() {
    const auto& state = State();
    return state ? state->root.get() : nullptr;
}

}  // namespace detail

void InitToolkit() {
    auto& state = State();
    if (state) {
        return;
    }
    state = std::make_unique<ToolkitState>();
    state->app = std::make_unique<QApplication>(state->argc, state->argv);
    QApplication::setQuitOnLastWindowClosed(false);
    state->translations = detail::InstallQtTranslations();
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
    state->translations.clear();
    state->app.reset();
    state.reset();
}

}  // namespace varnel::ui
