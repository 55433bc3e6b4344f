#pragma once

// The Qt widgets behind toolkit handles, for the code that hosts Qt widgets of its own in a
// toolkit window (the player's web view) and for tests. Everything else uses the toolkit's own
// headers only.
//
// Object names that tests can look for:
//   varnelMessageBox            the message box's window (a toolkit host window)
//   varnelMessageBoxText        its text (a QLabel)
//   varnelMessageBoxIcon        its question icon (a QLabel), when asked for
//   varnelMessageBoxButton1/2   its buttons (QPushButton) by number: button 1 stands rightmost
//   varnelCaptionClose          a host window's caption buttons (QAbstractButton)
//   varnelCaptionMaximise
//   varnelCaptionMinimise

#include <string>

#include "ui/handles.h"

class QWidget;

namespace varnel::ui {

// nullptr when the handle names nothing (any more).
QWidget* WindowWidget(WindowHandle window);
QWidget* ControlWidget(ControlHandle control);
// The handle of a toolkit host window, or the empty handle.
WindowHandle WindowOfWidget(const QWidget* widget);

// The first live host window with this (GBK) title, or the empty handle.
WindowHandle FindWindowByTitle(const std::string& title);
// The message box opened last that is still open, or nullptr.
QWidget* ActiveToolkitMessageBox();

}  // namespace varnel::ui
