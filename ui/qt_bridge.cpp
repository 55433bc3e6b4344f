/*
 * Translates between toolkit handles and the Qt widgets behind them, using the registry and the
 * host windows. Lookups that fail give nullptr or an empty handle, so callers must check the
 * result.
 */
#include "ui/qt_bridge.h"

#include "ui/detail/gbk_text.h"
#include "ui/detail/host_window.h"
#include "ui/detail/registry.h"

namespace varnel::ui {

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
    // A widget whose top-level window is not a HostWindow, such as a popup menu, passes this test
    // and is returned.
    return host != nullptr && host->isDestroyed() ? nullptr : widget;
}

WindowHandle WindowOfWidget(const QWidget* widget) {
    detail::HostWindow* host = detail::HostOf(widget);
    return host != nullptr ? host->handle() : WindowHandle{};
}

WindowHandle FindWindowByTitle(const std::string& title) {
    const QString wanted = detail::FromGbk(title);
    // Ids come in ascending order, so among equal titles the lowest id wins.
    for (const std::uint32_t id : detail::WindowIds()) {
        detail::HostWindow* host = detail::FindHostWindow(WindowHandle{id});
        if (host != nullptr && host->windowTitle() == wanted) {
            return host->handle();
        }
    }
    return {};
}

}  // namespace varnel::ui
