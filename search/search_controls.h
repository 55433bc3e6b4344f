#pragma once

#include "ui/handles.h"

namespace varnel {

// The main window's controls that the search reads and writes. The main window hands them over
// when it is built, so the search never reaches into the window itself.
struct SearchControls {
    ui::WindowHandle mainWindow;
    ui::EditBox keywordEdit;
    ui::Button searchButton, previousPageButton, nextPageButton;
    ui::Label pageLabel;
    ui::ListView resultList;
    ui::PopupMenu rowMenu;
};

}  // namespace varnel
