#pragma once

// The table behind the toolkit's handles: ids naming windows and controls through QPointers, so a
// handle whose widget is gone answers nullptr, and the event handlers bound to each control.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "ui/handles.h"

namespace varnel::ui::detail {

// The event code under which a list view keeps its right-click handler.
inline constexpr int kListRightClickEvent = -1;

std::uint32_t NewHandleId();

void RegisterWindow(std::uint32_t id, QWidget* window);
void ForgetWindow(std::uint32_t id);
QWidget* FindWindow(std::uint32_t id);
// Every window still registered, oldest first.
std::vector<std::uint32_t> WindowIds();

std::uint32_t RegisterControl(QWidget* control);
// Places a new control on its window, shows it and registers it.
std::uint32_t AdoptControl(QWidget* control, int x, int y, int width, int height);
QWidget* FindControl(std::uint32_t id);
void SetControlHandler(std::uint32_t id, int eventCode, Handler handler);
// Runs the handler bound to the control's event, if any. The handler may rebind or destroy
// anything, itself included.
void FireControlEvent(std::uint32_t id, int eventCode);

void ClearRegistry();

}  // namespace varnel::ui::detail
