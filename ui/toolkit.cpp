#include "ui/toolkit.h"

#include <QApplication>
#include <QStyleFactory>

#include <memory>

#include "ui/detail/fonts.h"
#include "ui/detail/host_window.h"
#include "ui/detail/input_hold.h"
#include "ui/detail/message_loop.h"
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
    std::unique_ptr<QWidget> root;
};

std::unique_ptr<ToolkitState>& State() {
    static std::unique_ptr<ToolkitState> state;
    return state;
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
    detail::ClearRegistry();
    detail::ResetMessageLoops();
    state->app.reset();
    state.reset();
}

}  // namespace varnel::ui
