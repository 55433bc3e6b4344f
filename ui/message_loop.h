#pragma once

// The toolkit's message loop.

namespace varnel::ui {

// Dispatches the messages of every window until a quit request is taken.
void RunMessageLoop();
// Posts a quit request; when it is taken it ends the innermost message loop running then.
// The message box and the popup menu do not end on it: a quit taken while one of them is open
// waits until it has closed and then ends the loop that opened it. A quit taken while no loop
// runs ends the next RunMessageLoop at once.
void PostQuitMessage(int exitCode);

}  // namespace varnel::ui
