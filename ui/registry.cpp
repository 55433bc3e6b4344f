/*
 * Maps numeric ids to live widgets and keeps the handlers bound to each control's events. Windows
 * and controls draw ids from one counter, and firing an event looks up the control, then the event
 * code, then calls the handler. The registry does not own the widgets: its QPointers turn null
 * when Qt deletes them.
 */
#include "ui/detail/registry.h"

#include <map>
#include <utility>

namespace varnel::ui::detail {
namespace {

struct ControlRecord {
    // Null once the widget is deleted, while the record itself stays until ClearRegistry.
    QPointer<QWidget> widget;
    std::map<int, Handler> handlers;
};

struct Registry {
    std::uint32_t lastId = 0;
    std::map<std::uint32_t, QPointer<QWidget>> windows;
    std::map<std::uint32_t, ControlRecord> controls;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

std::uint32_t NewHandleId() {
    // Incremented before use, so the first id is 1 and 0 is not handed out at the start.
    return ++TheRegistry().lastId;
}

void RegisterWindow(std::uint32_t id, QWidget* window) {
    TheRegistry().windows[id] = window;
}

void ForgetWindow(std::uint32_t id) {
    TheRegistry().windows.erase(id);
}

QWidget* FindWindow(std::uint32_t id) {
    auto& windows = TheRegistry().windows;
    const auto found = windows.find(id);
    return found == windows.end() ? nullptr : found->second.data();
}

std::vector<std::uint32_t> WindowIds() {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, window] : TheRegistry().windows) {
        // Skips entries whose widget was deleted without ForgetWindow.
        if (window) {
            ids.push_back(id);
        }
    }
    return ids;
}

std::uint32_t RegisterControl(QWidget* control) {
    const std::uint32_t id = NewHandleId();
    TheRegistry().controls[id].widget = control;
    return id;
}

std::uint32_t AdoptControl(QWidget* control, int x, int y, int width, int height) {
    control->setGeometry(x, y, width, height);
    control->show();
    return RegisterControl(control);
}

QWidget* FindControl(std::uint32_t id) {
    auto& controls = TheRegistry().controls;
    const auto found = controls.find(id);
    return found == controls.end() ? nullptr : found->second.widget.data();
}

void SetControlHandler(std::uint32_t id, int eventCode, Handler handler) {
    auto& controls = TheRegistry().controls;
    const auto found = controls.find(id);
    if (found != controls.end() && found->second.widget) {
        // Replaces an earlier handler for the same event; an empty one silences it, since
        // FireControlEvent skips empty handlers.
        found->second.handlers[eventCode] = std::move(handler);
    }
}

void FireControlEvent(std::uint32_t id, int eventCode) {
    Handler handler;
    {
        auto& controls = TheRegistry().controls;
        const auto found = controls.find(id);
        if (found == controls.end() || !found->second.widget) {
            return;
        }
        const auto bound = found->second.handlers.find(eventCode);
        if (bound == found->second.handlers.end()) {
            return;
        }
        handler = bound->second;  // a copy: the handler may rebind its own event
    }
    if (handler) {
        handler();
    }
}

// Leaves lastId alone, so ids given out before the clearing are not reused and old handles find
// nothing.
void ClearRegistry() {
    auto& registry = TheRegistry();
    registry.windows.clear();
    registry.controls.clear();
}

}  // namespace varnel::ui::detail
