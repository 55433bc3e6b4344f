#pragma once

// Popup menus of GBK captions.

#include <optional>
#include <string>

#include "ui/handles.h"

namespace varnel::ui {

// The menu is made on its first item.
void AddMenuItem(PopupMenu& menu, const std::string& caption, Handler handler);
// Items count from 1 in the order added. A disabled item is drawn faded and cannot be chosen;
// an item out of range is ignored.
void SetMenuItemDisabled(PopupMenu menu, int item, bool disabled);
bool IsMenuItemDisabled(PopupMenu menu, int item);
// Modal, at the mouse cursor when no position is given; a click runs the item's handler.
void ShowPopupMenu(PopupMenu menu, WindowHandle owner, std::optional<int> x = {},
                   std::optional<int> y = {});

}  // namespace varnel::ui
