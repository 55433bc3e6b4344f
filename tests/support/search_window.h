#pragma once

// A small host window with the controls that the search works on, built with the toolkit as the
// main window builds them, and helpers that read the list back.

#include <string>

#include "search/result_list.h"
#include "search/search_controls.h"
#include "tests/support/result_row.h"
#include "text/charset.h"
#include "ui/controls.h"
#include "ui/list_view.h"
#include "ui/windows.h"

namespace varnel::test {

// The toolkit must be running (ui::InitToolkit).
inline SearchControls BuildSearchWindow() {
    SearchControls controls;
    controls.mainWindow = ui::CreateHostWindow({}, "search test", 0, 0, 760, 520, ui::Show::Later);
    const ui::WindowHandle window = controls.mainWindow;
    controls.keywordEdit = ui::CreateEditBox(window, 10, 40, 240, 26, 0xFF000000);
    controls.searchButton = ui::CreateButton(window, 258, 40, 60, 26, Gbk("搜索"));
    controls.previousPageButton = ui::CreateButton(window, 326, 40, 60, 26, Gbk("上一页"));
    controls.nextPageButton = ui::CreateButton(window, 394, 40, 60, 26, Gbk("下一页"));
    controls.pageLabel = ui::CreateLabel(window, 470, 44, 120, 20, Gbk("当前页数：无"), 0xFF000000);
    ui::SetControlDisabled(controls.previousPageButton, true);
    ui::SetControlDisabled(controls.nextPageButton, true);
    controls.resultList = ui::CreateListView(window, 10, 80, 740, 420);
    for (const char* title : {"文件名", "添加时间", "文件数", "文件大小", "热度", "速度"}) {
        ui::AddListColumn(controls.resultList, Gbk(title), 100);
    }
    ui::AddListColumn(controls.resultList, Gbk("磁力地址"), 0);
    SetResultListOrders(controls.resultList);
    return controls;
}

inline ResultRow ListRow(ui::ListView list, int row) {
    const auto cell = [&](int column) { return ui::GetListCellText(list, row, column); };
    return ResultRow{cell(1), cell(2), cell(3), cell(4), cell(5), cell(6), cell(7)};
}

}  // namespace varnel::test
