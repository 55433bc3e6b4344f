#pragma once

// A short note beside the mouse pointer.

#include <string>

#include "ui/handles.h"

namespace varnel::ui {

// A short note beside the mouse pointer over the window, which goes by itself after two seconds
// (or with the window) and takes no focus: what a command given in the window did ("已复制 3
// 个下载地址"). A new note replaces the one shown; an empty text takes it away.
void ShowPointerNote(WindowHandle window, const std::string& text);
// The note shown now; empty when none is shown.
std::string GetPointerNoteText();

}  // namespace varnel::ui
