#pragma once

#include <cstdint>
#include <string>

#include "ui/handles.h"

namespace varnel {

// The question asked before the main window closes (GBK).
std::string MainCloseQuestion();

// The main window's message handler: a close request is confirmed first, and the window's
// destruction ends the innermost message loop running at that moment.
std::int32_t MainWindowMessageHandler(ui::WindowHandle window, std::uint32_t message,
                                      std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace varnel
