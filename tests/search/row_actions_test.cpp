/*
 * The commands of the result list's row menu run on a filled list, and their effect is read from
 * the clipboard, the note beside the pointer and the menu's items. The commands take the selected
 * rows at the moment they run, so a test selects first and acts afterwards. Clipboard and note
 * belong to the whole process and are reset before each test. Showing the menu blocks until it
 * closes, so whatever acts on the open menu is queued as a timer beforehand.
 */
#include "search/row_actions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include <string>
#include <vector>

#include "tests/support/magnet_handler.h"
#include "tests/support/search_window.h"
#include "tests/support/site_page.h"
#include "tests/support/window_input.h"
#include "text/regex_matcher.h"
#include "ui/list_view.h"
#include "ui/pointer_note.h"
#include "ui/popup_menu.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

// The text comes back as UTF-8, the form in which the hits are written, so it compares with a
// hit's href directly, without Gbk.
std::string ClipboardText() {
    return QGuiApplication::clipboard()->text().toStdString();
}

class RowActionsTest : public ::testing::Test {
  protected:
    // Two rows: the default hit and one whose link carries Chinese text, which passes through GBK
    // in the list and must return unchanged on the clipboard.
    void SetUp() override {
        SiteHit second;
        second.href = "magnet:?xt=urn:btih:2222&dn=中文名&tr=udp://t.example:6969";
        second.alt = "下载 第二个";
        hits_ = {SiteHit{}, second};
        FillResultList(matcher_, Gbk(PageHtml(hits_)), controls_.resultList);
        // A known text tells a clipboard that was left alone from one that was emptied.
        QGuiApplication::clipboard()->setText(QStringLiteral("old contents"));
        // An earlier test may have left its note, which would hide that a command showed none.
        ui::ShowPointerNote(controls_.mainWindow, "");
    }

    QWidget* ListWidget() const { return ui::ControlWidget(controls_.resultList); }

    SearchControls controls_ = BuildSearchWindow();
    RegexMatcher matcher_;
    std::vector<SiteHit> hits_;
};

TEST_F(RowActionsTest, CopyPutsExactlyTheSelectedRowsMagnetLinkOnTheClipboard) {
    ui::SelectListRow(controls_.resultList, 2);
    CopySelectedMagnet(controls_);
    EXPECT_EQ(ClipboardText(), hits_[1].href);
    // Plain text must be the one format offered; a second one, such as HTML, would let the program
    // pasted into pick something other than the bare link.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(),
              QStringList{QStringLiteral("text/plain")});

    ui::SelectListRow(controls_.resultList, 1);
    CopySelectedMagnet(controls_);
    EXPECT_EQ(ClipboardText(), hits_[0].href);
}

// With nothing selected the copy still replaces the clipboard, here "old contents" by an empty
// text, but shows no confirmation.
TEST_F(RowActionsTest, CopyWithNoRowSelectedLeavesAnEmptyText) {
    ASSERT_EQ(ui::GetSelectedListRow(controls_.resultList), 0);
    CopySelectedMagnet(controls_);
    EXPECT_EQ(ClipboardText(), "");
    EXPECT_EQ(ui::GetPointerNoteText(), "") << "nothing was copied";
}

TEST_F(RowActionsTest, CopyOfOneRowIsConfirmedBesideThePointer) {
    ui::SelectListRow(controls_.resultList, 2);
    CopySelectedMagnet(controls_);
    EXPECT_EQ(ClipboardText(), hits_[1].href);
    EXPECT_EQ(ui::GetPointerNoteText(), Gbk("已复制 1 个下载地址"));
}

TEST_F(RowActionsTest, CopyOfSeveralRowsPutsTheirLinksOneALineInTheOrderShown) {
    SiteHit third;
    third.href = "magnet:?xt=urn:btih:3333&dn=%E4%B8%89";
    hits_.push_back(third);
    // SetUp has already listed the first two hits; without clearing, the list would hold five rows
    // and Ctrl+A would copy five links.
    ui::ClearListRows(controls_.resultList);
    FillResultList(matcher_, Gbk(PageHtml(hits_)), controls_.resultList);
    ui::ShowWindowAnimated(controls_.mainWindow, ui::WindowEffect::None);
    QWidget* list = ListWidget();
    list->setFocus();
    KeyTo(list, Qt::Key_A, Qt::ControlModifier);
    CopySelectedMagnet(controls_);
    // The line feed stands between links and not after the last, so pasting adds no empty line.
    EXPECT_EQ(ClipboardText(), hits_[0].href + "\n" + hits_[1].href + "\n" + hits_[2].href);
    EXPECT_EQ(ui::GetPointerNoteText(), Gbk("已复制 3 个下载地址"));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(),
              QStringList{QStringLiteral("text/plain")});
}

// Text goes in as GBK and must arrive as Unicode. An empty text counts as success and empties the
// clipboard.
TEST_F(RowActionsTest, SetClipboardTextReplacesTheContentsByTheUnicodeText) {
    EXPECT_TRUE(SetClipboardText(Gbk("磁力 magnet:?dn=體")));
    EXPECT_EQ(ClipboardText(), "磁力 magnet:?dn=體");
    EXPECT_TRUE(SetClipboardText(""));
    EXPECT_EQ(ClipboardText(), "");
}

// The row menu is modal: the check runs from inside its loop and picks the copy command.
TEST_F(RowActionsTest, RowMenuOpensOverTheMainWindowAndRunsTheChosenCommand) {
    // Counts runs of the first command, to show that choosing the second item runs that one alone.
    int played = 0;
    ui::AddMenuItem(controls_.rowMenu, Gbk("在线播放视频"), [&played] { ++played; });
    ui::AddMenuItem(controls_.rowMenu, Gbk("复制下载地址"),
                    [this] { CopySelectedMagnet(controls_); });
    ui::SelectListRow(controls_.resultList, 2);

    QObject guard;  // closes a menu that the check below did not find, so no test hangs
    // As the timer's context, guard cancels it when the test ends, so it cannot close a menu of a
    // later test five seconds on.
    QTimer::singleShot(5000, &guard, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    });
    QStringList captions;
    QTimer::singleShot(0, &guard, [&captions] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Returning here leaves the captions empty, so the comparison below fails instead of the
        // test crashing.
        if (menu == nullptr) {
            return;
        }
        for (QAction* action : menu->actions()) {
            captions << action->text();
        }
        // Qt counts actions from 0, so 1 is the copy command. The Return key is delivered at once,
        // triggers the active item and closes the menu, which lets ShowRowMenu return.
        menu->setActiveAction(menu->actions().value(1));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
    });
    ShowRowMenu(controls_);

    EXPECT_EQ(captions,
              (QStringList{QStringLiteral(u"在线播放视频"), QStringLiteral(u"复制下载地址")}));
    EXPECT_EQ(played, 0);
    EXPECT_EQ(ClipboardText(), hits_[1].href);
}

// Opens the row menu with `show` (the right-click's or the menu key's way) and closes it again at
// once; whether its third item, "用下载工具打开", was disabled.
bool OpenInClientDisabled(const SearchControls& controls,
                          void (*show)(const SearchControls&) = ShowRowMenu) {
    QObject guard;
    // Queued before the menu opens because show does not return while it is open. The menu closes
    // without a choice, and the item's state is read afterwards.
    QTimer::singleShot(0, &guard, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    });
    show(controls);
    return ui::IsMenuItemDisabled(controls.rowMenu, kOpenInClientItem);
}

TEST_F(RowActionsTest, OpenInClientIsDisabledWhileNoSelectedRowHoldsAMagnetLink) {
    // The items need no action of their own; three are added so that the third exists at the
    // position asked about.
    for (const char* caption : {"在线播放视频", "复制下载地址", "用下载工具打开"}) {
        ui::AddMenuItem(controls_.rowMenu, Gbk(caption), [] {});
    }
    EXPECT_TRUE(OpenInClientDisabled(controls_)) << "no row selected";
    ui::SelectListRow(controls_.resultList, 2);
    EXPECT_FALSE(OpenInClientDisabled(controls_)) << "a magnet link";

    SiteHit other;
    other.href = "http://site.example/file.torrent";
    // The fill appends to the two rows of SetUp, so the link of the other scheme is row 3.
    FillResultList(matcher_, Gbk(PageHtml({other})), controls_.resultList);
    ui::SelectListRow(controls_.resultList, 3);
    EXPECT_TRUE(OpenInClientDisabled(controls_)) << "a link of another scheme";
    // Playing and copying stay enabled for such a link; it is the third item alone that depends on
    // the scheme.
    EXPECT_FALSE(ui::IsMenuItemDisabled(controls_.rowMenu, 1));
    EXPECT_FALSE(ui::IsMenuItemDisabled(controls_.rowMenu, 2));

    // The menu key's way judges the selection of its own moment, not the last right-click's.
    ui::SelectListRow(controls_.resultList, 2);
    EXPECT_FALSE(OpenInClientDisabled(controls_, ShowRowMenuAtCurrentRow)) << "a magnet link";
    ui::SelectListRow(controls_.resultList, 3);
    EXPECT_TRUE(OpenInClientDisabled(controls_, ShowRowMenuAtCurrentRow))
        << "a link of another scheme, from the menu key";
}

// The only test of this program that asks the desktop for a handler: the desktop's rules are read
// once per process, from the empty folders set here.
TEST_F(RowActionsTest, OpenInClientWithoutAHandlerSaysSoNearThePointer) {
    // Has to exist before the command asks for a handler, and lives to the end of the test.
    const DesktopMagnetHandler none(MagnetHandler::None);
    ui::SelectListRow(controls_.resultList, 2);
    OpenSelectedMagnets(controls_);
    EXPECT_EQ(ui::GetPointerNoteText(), Gbk("没有可以打开磁力链接的程序"));
    EXPECT_EQ(ClipboardText(), "old contents") << "the clipboard is not touched";
}

}  // namespace
}  // namespace varnel::test
