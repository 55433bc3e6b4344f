#pragma once

// The toolkit's life cycle. Its handles are in ui/handles.h, each area's operations in a header
// of its own beside it.

namespace varnel::ui {

// Creates the application object, chooses the default font. Call once, before any window.
void InitToolkit();
// Destroys every window left and the application object.
void ShutdownToolkit();

}  // namespace varnel::ui
