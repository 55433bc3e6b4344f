#pragma once

#include <cstdint>
#include <string>

#include "ui/handles.h"

namespace varnel {

// Asks in the toolkit's message box whether `owner` may close, with the question (GBK) and the
// answers "是的" and "手贱了". Returns what a message handler hands back for the close request:
// -1 (go on and close) when the user confirmed, 0 (drop the request) otherwise.
std::int32_t ConfirmClose(ui::WindowHandle owner, const std::string& question);

// The message handling of both windows, each with its own close question (GBK): a close request
// is answered by ConfirmClose, the window's destruction posts the quit request that ends the
// innermost message loop running then, and every other message goes on.
std::int32_t HandleClosingMessage(ui::WindowHandle window, std::uint32_t message,
                                  const std::string& question);

}  // namespace varnel
