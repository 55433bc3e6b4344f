#pragma once

// The Qt widgets behind toolkit handles, for the code that hosts Qt widgets of its own in a
// toolkit window (the player's web view) and for tests. Everything else uses toolkit.h only.

#include "ui/toolkit.h"

class QWidget;

namespace varnel::ui {

// nullptr when the handle names nothing (any more).
QWidget* WindowWidget(WindowHandle window);
QWidget* ControlWidget(ControlHandle control);
// The handle of a toolkit host window, or the empty handle.
WindowHandle WindowOfWidget(const QWidget* widget);

}  // namespace varnel::ui
