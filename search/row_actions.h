#pragma once

#include <string>

#include "player/play_selection.h"
#include "player/player_window.h"
#include "search/search_controls.h"

namespace varnel {

// The result list's right-click: the row menu at the mouse cursor, owned by the main window.
void ShowRowMenu(const SearchControls& controls);
// The Menu key or Shift+F10 in the result list: the row menu at the list's current row.
void ShowRowMenuAtCurrentRow(const SearchControls& controls);
// "在线播放视频": the selected row's magnet link and name go to `selection`, then the player opens
// and runs until it is closed. With no row selected both texts are empty.
void PlaySelectedRow(const SearchControls& controls, PlaySelection& selection,
                     PlayerWindow& player);
// "复制下载地址": the selected row's magnet link goes to the clipboard (an empty text when no row
// is selected); with several rows selected, their links one a line in the order shown. A note
// beside the pointer says how many links were copied.
void CopySelectedMagnet(const SearchControls& controls);
// Replaces the clipboard's contents by the GBK text, placed as plain Unicode text. False when the
// clipboard could not be written.
bool SetClipboardText(const std::string& text);

}  // namespace varnel
