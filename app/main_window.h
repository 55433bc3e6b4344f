#pragma once

#include <string>

#include "ui/handles.h"

namespace varnel {

struct PlaySelection;
class PlayerWindow;
struct SearchControls;
struct SearchState;

// The main window and its controls, one instance for the program. The handles are empty until
// BuildMainWindow creates the controls; other parts reach the controls through these fields.
struct MainWindow {
    ui::WindowHandle handle;
    ui::EditBox keywordEdit;
    ui::Button searchButton;
    ui::Button previousPageButton;
    ui::Button nextPageButton;
    ui::Label footerLabel;
    ui::Label captionLabel;
    ui::Label pageLabel;
    ui::PopupMenu rowMenu;
    ui::ListView resultList;
};

// Text of the footer: the product's web site and the version.
std::string FooterText();

// The controls of `window` that the search reads and writes.
SearchControls SearchControlsOf(const MainWindow& window);

// Builds the main window with all its controls, binds their events to the search and row
// commands and its messages to MainWindowMessageHandler, shows it and runs the message loop.
// Returns when that loop ends.
void BuildMainWindow(MainWindow& window, SearchState& search, PlaySelection& selection,
                     PlayerWindow& player);

}  // namespace varnel
