#include "search/row_actions.h"

#include <vector>

#include "text/charset.h"

namespace varnel {
namespace {

constexpr int kNameColumn = 1;
constexpr int kMagnetColumn = 7;

std::string SelectedCell(const SearchControls& controls, int column) {
    return ui::GetListCellText(controls.resultList, ui::GetSelectedListRow(controls.resultList),
                               column);
}

// The magnet links of the rows, one a line, in the order given.
std::string MagnetLinksOf(const SearchControls& controls, const std::vector<int>& rows) {
    std::string links;
    for (const int row : rows) {
        if (!links.empty()) {
            links += '\n';
        }
        links += ui::GetListCellText(controls.resultList, row, kMagnetColumn);
    }
    return links;
}

std::string CopiedNote(std::size_t links) {
    return Gbk("已复制 ") + std::to_string(links) + Gbk(" 个下载地址");
}

}  // namespace

void ShowRowMenu(const SearchControls& controls) {
    ui::ShowPopupMenu(controls.rowMenu, controls.mainWindow);
}

void ShowRowMenuAtCurrentRow(const SearchControls& controls) {
    const ui::WindowPoint at = ui::GetListMenuPoint(controls.resultList);
    ui::ShowPopupMenu(controls.rowMenu, controls.mainWindow, at.x, at.y);
}

void PlaySelectedRow(const SearchControls& controls, PlaySelection& selection,
                     PlayerWindow& player) {
    selection.magnetLink = SelectedCell(controls, kMagnetColumn);
    selection.name = SelectedCell(controls, kNameColumn);
    player.OpenPlayer(selection);
}

void CopySelectedMagnet(const SearchControls& controls) {
    const std::vector<int> rows = ui::GetSelectedListRows(controls.resultList);
    const std::string text =
        rows.size() > 1 ? MagnetLinksOf(controls, rows) : SelectedCell(controls, kMagnetColumn);
    if (SetClipboardText(text) && !rows.empty()) {
        ui::ShowPointerNote(CopiedNote(rows.size()));
    }
}

bool SetClipboardText(const std::string& text) {
    return ui::SetClipboardPlainText(text);
}

}  // namespace varnel
