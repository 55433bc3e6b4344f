#include "search/row_actions.h"

namespace varnel {
namespace {

constexpr int kNameColumn = 1;
constexpr int kMagnetColumn = 7;

std::string SelectedCell(const SearchControls& controls, int column) {
    return ui::GetListCellText(controls.resultList, ui::GetSelectedListRow(controls.resultList),
                               column);
}

}  // namespace

void ShowRowMenu(const SearchControls& controls) {
    ui::ShowPopupMenu(controls.rowMenu, controls.mainWindow);
}

void PlaySelectedRow(const SearchControls& controls, PlaySelection& selection,
                     PlayerWindow& player) {
    selection.magnetLink = SelectedCell(controls, kMagnetColumn);
    selection.name = SelectedCell(controls, kNameColumn);
    player.OpenPlayer(selection);
}

void CopySelectedMagnet(const SearchControls& controls) {
    SetClipboardText(SelectedCell(controls, kMagnetColumn));
}

bool SetClipboardText(const std::string& text) {
    return ui::SetClipboardPlainText(text);
}

}  // namespace varnel
