#pragma once

#include <string>

#include "player/play_selection.h"
#include "player/player_window.h"
#include "search/search_controls.h"

namespace varnel {

// The row menu's third item, "用下载工具打开", after the two that play and copy.
inline constexpr int kOpenInClientItem = 3;

// The result list's right-click: the row menu at the mouse cursor, owned by the main window.
// "用下载工具打开" is disabled while no selected row holds a magnet link.
void ShowRowMenu(const SearchControls& controls);
// The Menu key or Shift+F10 in the result list: the row menu at the list's current row, its
// items as for the right-click.
void ShowRowMenuAtCurrentRow(const SearchControls& controls);
// "在线播放视频": the selected row's link and name go to `selection`, then the player opens and
// runs until it is closed; a magnet link goes as the URI that "用下载工具打开" sends, a link of
// another scheme as the list holds it. With no row selected both texts are empty.
void PlaySelectedRow(const SearchControls& controls, PlaySelection& selection,
                     PlayerWindow& player);
// "复制下载地址": the selected row's link goes to the clipboard (an empty text when no row is
// selected); with several rows selected, their links one a line in the order shown. A magnet
// link goes as the URI that "用下载工具打开" sends, a link of another scheme as the list holds it.
// A note beside the pointer says how many links were copied.
void CopySelectedMagnet(const SearchControls& controls);
// "用下载工具打开": the selected rows' magnet links, in the order shown and each made a valid URI
// (search/page/magnet_link.h), go to the desktop's handler for magnet links; a link of any other
// scheme goes nowhere. When no handler takes them, a note near the pointer says so.
void OpenSelectedMagnets(const SearchControls& controls);
// Replaces the clipboard's contents by the GBK text, placed as plain Unicode text. False when the
// clipboard could not be written.
bool SetClipboardText(const std::string& text);

}  // namespace varnel
