/*
 * Carries out the row menu's commands on the rows selected in the result list at the moment of the
 * call. The list itself is the only source: links and names are read from its cells each time, and
 * nothing is remembered between commands. The menu's state and the opening of links both rest on
 * SelectedMagnetUris, so the item is enabled exactly when there is something to open.
 */
#include "search/row_actions.h"

#include <optional>
#include <vector>

#include "search/page/magnet_link.h"
#include "text/charset.h"
#include "ui/desktop.h"
#include "ui/list_view.h"
#include "ui/pointer_note.h"
#include "ui/popup_menu.h"
#include "ui/scheme_handler.h"

namespace varnel {
namespace {

// These numbers follow the column order of ResultRow; column 7 can be read although the list does
// not show it.
constexpr int kNameColumn = 1;
constexpr int kMagnetColumn = 7;

// The row number goes straight on to the cell lookup, with no test here for an empty selection.
std::string SelectedCell(const SearchControls& controls, int column) {
    return ui::GetListCellText(controls.resultList, ui::GetSelectedListRow(controls.resultList),
                               column);
}

// The magnet links of the rows, one a line, in the order given.
std::string MagnetLinksOf(const SearchControls& controls, const std::vector<int>& rows) {
    std::string links;
    for (const int row : rows) {
        // The line feed goes before a link, once there is text, so none follows the last one.
        if (!links.empty()) {
            links += '\n';
        }
        links += ui::GetListCellText(controls.resultList, row, kMagnetColumn);
    }
    return links;
}

// The digits are plain ASCII, which GBK shares, so they can stand between the two converted texts.
std::string CopiedNote(std::size_t links) {
    return Gbk("已复制 ") + std::to_string(links) + Gbk(" 个下载地址");
}

// The selected rows' magnet links as URIs for the torrent client, in the order shown; rows whose
// link is no magnet link are left out.
std::vector<std::string> SelectedMagnetUris(const SearchControls& controls) {
    std::vector<std::string> uris;
    for (const int row : ui::GetSelectedListRows(controls.resultList)) {
        const std::string link = ui::GetListCellText(controls.resultList, row, kMagnetColumn);
        if (std::optional<std::string> uri = MagnetUriOf(link)) {
            uris.push_back(std::move(*uri));
        }
    }
    return uris;
}

// The items as the selection stands when the menu opens, however it was opened.
void UpdateRowMenuItems(const SearchControls& controls) {
    ui::SetMenuItemDisabled(controls.rowMenu, kOpenInClientItem,
                            SelectedMagnetUris(controls).empty());
}

}  // namespace

void ShowRowMenu(const SearchControls& controls) {
    // The item's state is set before the menu is shown, since the selection may have changed since
    // the last time.
    UpdateRowMenuItems(controls);
    ui::ShowPopupMenu(controls.rowMenu, controls.mainWindow);
}

void ShowRowMenuAtCurrentRow(const SearchControls& controls) {
    UpdateRowMenuItems(controls);
    const ui::WindowPoint at = ui::GetListMenuPoint(controls.resultList);
    ui::ShowPopupMenu(controls.rowMenu, controls.mainWindow, at.x, at.y);
}

void PlaySelectedRow(const SearchControls& controls, PlaySelection& selection,
                     PlayerWindow& player) {
    // Both texts replace those of the previous play, and must be in place before the player is
    // given the selection.
    selection.magnetLink = SelectedCell(controls, kMagnetColumn);
    selection.name = SelectedCell(controls, kNameColumn);
    player.OpenPlayer(selection);
}

void CopySelectedMagnet(const SearchControls& controls) {
    const std::vector<int> rows = ui::GetSelectedListRows(controls.resultList);
    const std::string text =
        rows.size() > 1 ? MagnetLinksOf(controls, rows) : SelectedCell(controls, kMagnetColumn);
    // With no row selected the clipboard is still written, but no note appears; nor does one when
    // the writing failed. Three rows give the note with the number 3.
    if (SetClipboardText(text) && !rows.empty()) {
        ui::ShowPointerNote(controls.mainWindow, CopiedNote(rows.size()));
    }
}

void OpenSelectedMagnets(const SearchControls& controls) {
    const std::vector<std::string> uris = SelectedMagnetUris(controls);
    // With nothing to open, the desktop is not asked and no note is shown; the note below is for
    // links that no program took.
    if (uris.empty()) {
        return;
    }
    if (!ui::OpenWithSchemeHandler("magnet", uris)) {
        ui::ShowPointerNote(controls.mainWindow, Gbk("没有可以打开磁力链接的程序"));
    }
}

bool SetClipboardText(const std::string& text) {
    return ui::SetClipboardPlainText(text);
}

}  // namespace varnel
