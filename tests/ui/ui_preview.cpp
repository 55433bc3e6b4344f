// Shows the toolkit's windows with the program's layout, for looking at the skin by eye:
//   ui_preview [main|player|box] [seconds]
// Run from the source folder (it reads res/0.png). Not a test.

#include <QFile>
#include <QTimer>

#include <cstdlib>
#include <string>

#include "tests/ui/test_support.h"
#include "ui/controls.h"
#include "ui/list_view.h"
#include "ui/message_box.h"
#include "ui/message_loop.h"
#include "ui/qt_bridge.h"
#include "ui/toolkit.h"
#include "ui/windows.h"

namespace {

using namespace varnel::ui;

using varnel::test::G;

// Reads the whole skin picture into a buffer of its own. A file that cannot be opened gives an
// empty buffer, which is also what the tests pass to ApplyWindowSkin when the picture does not
// matter.
varnel::ByteBuffer ReadSkin() {
    QFile file(QStringLiteral("res/0.png"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    return varnel::ByteBuffer(bytes.begin(), bytes.end());
}

// Builds the window hidden and shows it last, so the Drop effect runs on a finished layout and
// controls do not appear one by one.
WindowHandle MainLayout() {
    const WindowHandle window =
        CreateHostWindow({}, G("VarnelBT搜索器"), {}, {}, 460, 310, Show::Later);
    ApplyWindowSkin(window, ReadSkin(), 22);
    CreateEditBox(window, 70, 40, 180, 24, 0xFE0088FF);
    CreateButton(window, 258, 40, 60, 26, G("搜索"));
    const Button previous = CreateButton(window, 326, 40, 60, 26, G("上一页"));
    CreateButton(window, 392, 40, 60, 26, G("下一页"));
    SetControlDisabled(previous, true);
    CreateLabel(window, 2, 276, 460, 20, G(" 官方网站： http://127.0.0.1:8808    版本号:1.1"),
                0xD2000000, {.style = FontStyle::Bold, .autoContrast = true});
    LabelOptions shadowed{.fontFamily = G("微软雅黑"),
                          .style = FontStyle::Bold,
                          .effect = LabelEffect::Shadow,
                          .effectColour = 0x3CFF0000};
    CreateLabel(window, 10, 40, 100, 20, G("搜索内容："), 0xC8FFFFFF, shadowed);
    // The same options serve both shadowed labels; only the effect colour changes, once the first
    // label has been created.
    shadowed.effectColour = 0x3CFF8000;
    CreateLabel(window, 370, 276, 100, 20, G("当前页数：1"), 0xC8FFFFFF, shadowed);
    const ListView list = CreateListView(window, 4, 70, 452, 204, 0);
    const char* columns[] = {"文件名", "添加时间", "文件数", "文件大小", "热度", "速度"};
    const int widths[] = {136, 90, 50, 70, 50, 50};
    for (int i = 0; i < 6; ++i) {
        AddListColumn(list, G(columns[i]), widths[i]);
    }
    // A seventh column of width 0 takes no room, and the sample rows leave it empty. The six
    // visible ones add up to 136 + 90 + 50 + 70 + 50 + 50 = 446 of the list's 452 pixels.
    AddListColumn(list, G("磁力地址"), 0);
    for (int i = 1; i <= 6; ++i) {
        // AddListRow fills the first column, so the other cells start at 2. With i = 2 the row
        // shows 6 files, 2.4 GB and 200. The day is built with a fixed leading zero, so i has to
        // stay below 10.
        const int row = AddListRow(list, G("示例影片合集 第") + std::to_string(i) + G("部 1080p"));
        SetListCellText(list, row, 2, "2026-12-0" + std::to_string(i));
        SetListCellText(list, row, 3, std::to_string(i * 3));
        SetListCellText(list, row, 4, std::to_string(i) + ".4 GB");
        SetListCellText(list, row, 5, std::to_string(100 * i));
        SetListCellText(list, row, 6, G("极快"));
    }
    SelectListRow(list, 2);
    ShowWindowAnimated(window, WindowEffect::Drop);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    // The first argument picks what is shown beside the main window; a word other than player or
    // box adds nothing. The time defaults to 5 seconds, and text that is no number becomes 0
    // through atoi.
    const std::string what = argc > 1 ? argv[1] : "main";
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
    InitToolkit();
    const WindowHandle main = MainLayout();
    if (what == "player") {
        const WindowHandle player =
            CreateHostWindow({}, G("正在播放：示例影片合集"), 50, 50, 560, 466, Show::Now);
        ApplyWindowSkin(player, ReadSkin(), 22);
    }
    if (what == "box") {
        // The timers are set here and fire once RunMessageLoop is running. With the default of 5
        // seconds the box opens at 300 ms, its close is requested at 5 * 1000 - 500 = 4500 ms, and
        // the quit follows at 5000 ms.
        QTimer::singleShot(300, [main] {
            MessageBoxOptions options;
            options.owner = main;
            options.text = G("老衲写的这么辛苦,你真的要\r\n退出程序吗?");
            options.buttonSet = ButtonSet::OkCancel;
            options.icon = BoxIcon::Question;
            options.captions = {G("手贱了"), G("是的")};
            options.focusedButton = 2;
            ShowToolkitMessageBox(options);
        });
        // The quit below waits for the box, so the box goes first.
        QTimer::singleShot(seconds * 1000 - 500,
                           [] { RequestWindowClose(WindowOfWidget(ActiveToolkitMessageBox())); });
    }
    QTimer::singleShot(seconds * 1000, [] { PostQuitMessage(0); });
    RunMessageLoop();
    ShutdownToolkit();
    return 0;
}
