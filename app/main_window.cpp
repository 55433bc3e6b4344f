/*
 * Builds the main window step by step, connects its controls to the search, player and row
 * commands, then shows it and stays in the message loop. Each step stores its handles in the
 * shared MainWindow, where later steps and the event handlers find them. The handlers hold
 * references to the window, the search state, the selection and the player, so these must outlive
 * the window's events. Commands get their handles from SearchControlsOf, called anew for each
 * event.
 */
#include "app/main_window.h"

#include "app/main_window_messages.h"
#include "app/settings.h"
#include "player/play_selection.h"
#include "player/player_window.h"
#include "search/empty_list_text.h"
#include "search/result_list.h"
#include "search/row_actions.h"
#include "search/search_controls.h"
#include "search/search_state.h"
#include "text/charset.h"

namespace varnel {
namespace {

// The controls sit at fixed coordinates chosen within this size, so a change here means moving
// them too: the list, for example, runs from x 4 to 456 of 460.
constexpr int kWidth = 460;
constexpr int kHeight = 310;
constexpr int kCaptionFlags = ui::kCaptionTitle | ui::kCaptionClose | ui::kCaptionMinimise;
constexpr ui::WindowEffect kShowEffect = ui::WindowEffect::Drop;
constexpr ui::WindowEffect kCloseEffect = ui::WindowEffect::Rise;

constexpr ui::Argb kEditTextColour = 0xFE0088FF;
constexpr ui::Argb kCaptionColour = 0xC8FFFFFF;
constexpr ui::Argb kFooterColour = 0xD2000000;
constexpr ui::Argb kCaptionShadow = 0x3CFF0000;
constexpr ui::Argb kPageShadow = 0x3CFF8000;
constexpr int kNoGridLines = 0;

void CreateSkinnedHost(MainWindow& window) {
    // Show::Later leaves the showing to ShowAndHandleMessages, when the controls are in place.
    window.handle = ui::CreateHostWindow({}, Gbk("VarnelBT搜索器"), std::nullopt, std::nullopt,
                                         kWidth, kHeight, ui::Show::Later);
    // The skin is read relative to the working directory, anew at every start.
    ui::ApplyWindowSkin(window.handle, ui::ReadWholeFile(ui::kSkinPicturePath), kCaptionFlags);
}

void CreateKeywordRow(MainWindow& window) {
    // The row runs from left to right without overlap: the box ends at 70 + 180 = 250, the buttons
    // start at 258, 326 and 392, and the last one ends at 452.
    window.keywordEdit = ui::CreateEditBox(window.handle, 70, 40, 180, 24, kEditTextColour);
    window.searchButton = ui::CreateButton(window.handle, 258, 40, 60, 26, Gbk("搜索"));
    window.previousPageButton = ui::CreateButton(window.handle, 326, 40, 60, 26, Gbk("上一页"));
    window.nextPageButton = ui::CreateButton(window.handle, 392, 40, 60, 26, Gbk("下一页"));
    // The page buttons wait for the first search.
    ui::SetControlDisabled(window.previousPageButton, true);
    ui::SetControlDisabled(window.nextPageButton, true);
}

// The caption and the page label: bold "微软雅黑" with a shadow in `shadow`.
ui::LabelOptions ShadowedLook(ui::Argb shadow) {
    // Only the shadow colour differs between the two labels; the font name is converted to GBK
    // like the visible texts.
    return {.fontFamily = Gbk("微软雅黑"),
            .style = ui::FontStyle::Bold,
            .effect = ui::LabelEffect::Shadow,
            .effectColour = shadow};
}

void CreateLabels(MainWindow& window) {
    window.footerLabel =
        ui::CreateLabel(window.handle, 2, 276, 460, 20, FooterText(), kFooterColour,
                        {.style = ui::FontStyle::Bold, .autoContrast = true});
    window.captionLabel = ui::CreateLabel(window.handle, 10, 40, 100, 20, Gbk("搜索内容："),
                                          kCaptionColour, ShadowedLook(kCaptionShadow));
    // The text says that there is no current page, which holds until a search has run.
    window.pageLabel = ui::CreateLabel(window.handle, 370, 276, 100, 20, Gbk("当前页数：无"),
                                       kCaptionColour, ShadowedLook(kPageShadow));
}

// The menu commands read the list when they run, so they can be added before the list exists.
void CreateRowMenu(MainWindow& window, PlaySelection& selection, PlayerWindow& player) {
    // This command alone needs the selection and the player; the other two work from the window's
    // controls.
    ui::AddMenuItem(window.rowMenu, Gbk("在线播放视频"), [&window, &selection, &player] {
        PlaySelectedRow(SearchControlsOf(window), selection, player);
    });
    ui::AddMenuItem(window.rowMenu, Gbk("复制下载地址"),
                    [&window] { CopySelectedMagnet(SearchControlsOf(window)); });
    ui::AddMenuItem(window.rowMenu, Gbk("用下载工具打开"),
                    [&window] { OpenSelectedMagnets(SearchControlsOf(window)); });
}

void CreateResultList(MainWindow& window) {
    window.resultList = ui::CreateListView(window.handle, 4, 70, 452, 204, kNoGridLines);
    // The captions are UTF-8 literals here and become GBK only when the column is added.
    struct Column {
        const char* caption;
        int width;
    };
    // The magnet link column has no width: the row commands read it, the user does not see it.
    const Column columns[] = {{"文件名", 136}, {"添加时间", 90}, {"文件数", 50}, {"文件大小", 70},
                              {"热度", 50},    {"速度", 50},     {"磁力地址", 0}};
    // The columns are added in the order of the table, which leaves the link column last. The
    // widths add up to 136 + 90 + 50 + 70 + 50 + 50 + 0 = 446, within the list's 452.
    for (const Column& column : columns) {
        ui::AddListColumn(window.resultList, Gbk(column.caption), column.width);
    }
    // This comes after the loop, so the list already has its columns when the orders are set.
    SetResultListOrders(window.resultList);
    ui::SetListEmptyText(window.resultList, FirstSearchHint());
}

// Needs the controls to exist, since the handlers are attached to the handles stored in `window`.
void BindEvents(MainWindow& window, SearchState& search) {
    ui::SetListRightClickHandler(window.resultList,
                                 [&window] { ShowRowMenu(SearchControlsOf(window)); });
    ui::SetControlEventHandler(window.resultList, ui::kListMenuKeyEvent,
                               [&window] { ShowRowMenuAtCurrentRow(SearchControlsOf(window)); });
    ui::SetControlEventHandler(window.resultList, ui::kListCopyKeyEvent,
                               [&window] { CopySelectedMagnet(SearchControlsOf(window)); });
    // A double click on a hit, or Enter on the current row, as "用下载工具打开".
    ui::SetControlEventHandler(window.resultList, ui::kListOpenEvent,
                               [&window] { OpenSelectedMagnets(SearchControlsOf(window)); });
    // One lambda serves both the button and the Enter key, so the two cannot drift apart. It
    // captures references, so both handlers work on the same search state.
    const auto startSearch = [&window, &search] { StartSearch(search, SearchControlsOf(window)); };
    ui::SetControlEventHandler(window.searchButton, ui::kClickEvent, startSearch);
    ui::SetControlEventHandler(window.previousPageButton, ui::kClickEvent, [&window, &search] {
        GoToPreviousPage(search, SearchControlsOf(window));
    });
    ui::SetControlEventHandler(window.nextPageButton, ui::kClickEvent, [&window, &search] {
        GoToNextPage(search, SearchControlsOf(window));
    });
    // Enter in the keyword box searches as "搜索" does.
    ui::SetControlEventHandler(window.keywordEdit, ui::kReturnEvent, startSearch);
}

void ShowAndHandleMessages(const MainWindow& window) {
    ui::ShowWindowAnimated(window.handle, kShowEffect);
    ui::SetCloseAnimation(window.handle, kCloseEffect);
    // Set last, so the closing question is connected only after the window has been shown.
    ui::SetWindowMessageHandler(window.handle, MainWindowMessageHandler);
}

}  // namespace

// The address is configured as UTF-8 text like the rest of the build; shown, it is GBK.
std::string FooterText() {
    // Each piece is converted by itself and the results are joined. That works because GBK keeps
    // no shift state between characters.
    return Gbk(" 官方网站： ") + Gbk(ProductSiteAddress) + Gbk("    版本号:1.1");
}

SearchControls SearchControlsOf(const MainWindow& window) {
    // Designated initialisers must follow the order in which SearchControls declares its fields,
    // so reordering that struct means reordering this list. Called before the controls are
    // created, this passes on empty handles.
    return SearchControls{
        .mainWindow = window.handle,
        .keywordEdit = window.keywordEdit,
        .searchButton = window.searchButton,
        .previousPageButton = window.previousPageButton,
        .nextPageButton = window.nextPageButton,
        .pageLabel = window.pageLabel,
        .resultList = window.resultList,
        .rowMenu = window.rowMenu,
    };
}

void BuildMainWindow(MainWindow& window, SearchState& search, PlaySelection& selection,
                     PlayerWindow& player) {
    // The host comes first because the controls are created on its handle; events are bound only
    // after the last control exists.
    CreateSkinnedHost(window);
    CreateKeywordRow(window);
    CreateLabels(window);
    CreateRowMenu(window, selection, player);
    CreateResultList(window);
    BindEvents(window, search);
    ShowAndHandleMessages(window);
    // Blocks until the loop ends, which keeps the caller's objects in place while handlers can
    // still run.
    ui::RunMessageLoop();
}

}  // namespace varnel
