// Closing the main window: the question, its answers, and how the window's end ends the loop.

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/main_window.h"
#include "app/main_window_messages.h"
#include "tests/support/main_window_fixture.h"
#include "ui/qt_bridge.h"

// Internal to ui/: the host window's skin picture, which no public call reads back.
#include "ui/controls.h"
#include "ui/detail/host_window.h"
#include "ui/message_loop.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

// Runs the main window inside RunMainWindow and checks how it closes, how nested message loops
// end, and where its skin comes from. The window tests hand over a lambda that acts on the live
// window and, where a check must wait until the loop has ended, records what it sees in locals
// declared outside. Most wait for the opening to finish before they act. The box is answered
// through RequestCloseAndAnswer or, when the test triggers the close itself, through
// AnswerNextBox.
const QString kYes = QStringLiteral("是的");
const QString kNo = QStringLiteral("手贱了");

ui::detail::HostWindow* HostOf(const MainWindow& window) {
    return ui::detail::FindHostWindow(window.handle);
}

// Opening counts as finished at full opacity. RefusedClose later takes that same value as the sign
// that no closing effect has begun, so it must be reached first.
void WaitUntilOpen(const MainWindow& window) {
    QWidget* host = Widget(window.handle);
    WaitUntil([host] { return host->windowOpacity() == 1.0; });
}

TEST(CloseConfirmation, CloseRequestAsksTheMainQuestionCentredOverTheWindow) {
    MainWindowObjects objects;
    std::optional<ShownBox> shown;
    QRect windowFrame;
    RunMainWindow(objects, [&] {
        WaitUntilOpen(objects.window);
        // Read before the request: "是的" closes the window, and its widget can't be asked for a
        // frame afterwards.
        windowFrame = Widget(objects.window.handle)->frameGeometry();
        shown = RequestCloseAndAnswer(objects.window, Answer::Yes);
    });
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->title, QStringLiteral("提示："));
    EXPECT_EQ(shown->text, QStringLiteral("老衲写的这么辛苦,你真的要\n退出程序吗?"));
    EXPECT_TRUE(shown->hasQuestionIcon);
    EXPECT_EQ(shown->buttonsLeftToRight, (std::vector<QString>{kYes, kNo}));
    EXPECT_EQ(shown->focusedButton, kYes);
    // Centres are whole pixels, so rounding may shift one of them. A distance of 1 allows one
    // pixel along one axis; one pixel on both axes gives 2 and fails.
    EXPECT_LE((shown->frame.center() - windowFrame.center()).manhattanLength(), 1);
}

TEST(CloseConfirmation, MainQuestionIsTwoLinesJoinedByCarriageReturnLineFeed) {
    // Compared byte for byte, which pins the encoding and the \r\n; the text read from the box
    // above has a plain \n there.
    EXPECT_EQ(MainCloseQuestion(),
              "\xC0\xCF\xF1\xC4\xD0\xB4\xB5\xC4\xD5\xE2\xC3\xB4\xD0\xC1\xBF\xE0,"
              "\xC4\xE3\xD5\xE6\xB5\xC4\xD2\xAA\r\n\xCD\xCB\xB3\xF6\xB3\xCC\xD0\xF2\xC2\xF0?");
}

// Every way of leaving the box other than "是的" keeps the window as it was.
class RefusedClose : public ::testing::TestWithParam<Answer> {};

TEST_P(RefusedClose, KeepsTheWindowOpenUnchangedAndTheLoopRunning) {
    MainWindowObjects objects;
    bool stillOpen = false;
    QRect before;
    QRect after;
    std::string keyword;
    bool loopRanOn = false;
    RunMainWindow(objects, [&] {
        WaitUntilOpen(objects.window);
        QWidget* host = Widget(objects.window.handle);
        ui::SetEditText(objects.window.keywordEdit, "abc");
        before = host->geometry();
        const auto shown = RequestCloseAndAnswer(objects.window, GetParam());
        // A failed ASSERT leaves only this lambda. The flags then keep their false values, so the
        // checks after the run fail as well.
        ASSERT_TRUE(shown.has_value());
        // Give a closing effect, were one started, the time to end.
        QTimer::singleShot(400, [&] { loopRanOn = true; });
        // The timer fires only if events are still being handled, so the flag shows that the
        // refusal did not stop them.
        WaitUntil([&] { return loopRanOn; });
        // A window that is alive could still be hidden or partly faded, so all three conditions
        // are needed.
        stillOpen = ui::IsWindowAlive(objects.window.handle) && host->isVisible() &&
                    host->windowOpacity() == 1.0;
        after = host->geometry();
        keyword = ui::GetEditText(objects.window.keywordEdit);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(after, before);
    EXPECT_EQ(keyword, "abc");
    EXPECT_TRUE(loopRanOn);
}

// Becomes the last part of the test's name, as in
// Answers/RefusedClose.KeepsTheWindowOpenUnchangedAndTheLoopRunning/Escape. GoogleTest needs these
// names to be unique and free of spaces.
std::string AnswerName(const ::testing::TestParamInfo<Answer>& answer) {
    switch (answer.param) {
        case Answer::No:
            return "NoButton";
        case Answer::Escape:
            return "Escape";
        case Answer::CloseButton:
            return "BoxCloseButton";
        case Answer::Yes:
            break;
    }
    return "Yes";
}

INSTANTIATE_TEST_SUITE_P(Answers, RefusedClose,
                         ::testing::Values(Answer::No, Answer::Escape, Answer::CloseButton),
                         AnswerName);

TEST(CloseConfirmation, YesClosesTheWindowAndEndsTheLoop) {
    MainWindowObjects objects;
    bool windowGoneAfterYes = false;
    RunMainWindow(objects, [&] {
        WaitUntilOpen(objects.window);
        RequestCloseAndAnswer(objects.window, Answer::Yes);
        // Polled rather than checked at once, since the window may outlive the answer for a while.
        windowGoneAfterYes = WaitUntil([&] { return !ui::IsWindowAlive(objects.window.handle); });
    });
    // BuildMainWindow has returned: the window's end ended its loop.
    EXPECT_TRUE(windowGoneAfterYes);
    EXPECT_FALSE(ui::IsWindowAlive(objects.window.handle));
    EXPECT_EQ(Widget(objects.window.handle), nullptr);
}

TEST(CloseConfirmation, TheCaptionsCloseButtonAsksToo) {
    MainWindowObjects objects;
    std::shared_ptr<std::optional<ShownBox>> shown;
    RunMainWindow(objects, [&] {
        WaitUntilOpen(objects.window);
        // Set up before the click, so that the answer is ready when the box opens. The shared
        // result is filled in later, hence the wait below.
        shown = AnswerNextBox(Answer::No);
        Widget(objects.window.handle)
            ->findChild<QAbstractButton*>(QStringLiteral("varnelCaptionClose"))
            ->click();
        // Waits for the box to be gone as well as answered, so that the window is checked after
        // the refusal has taken effect.
        WaitUntil([&] { return shown->has_value() && ui::ActiveToolkitMessageBox() == nullptr; });
        EXPECT_TRUE(ui::IsWindowAlive(objects.window.handle));
    });
    ASSERT_TRUE(shown->has_value());
    EXPECT_EQ((*shown)->title, QStringLiteral("提示："));
}

TEST(CloseConfirmation, OtherMessagesLetTheToolkitGoOnWithoutAsking) {
    MainWindowObjects objects;
    RunMainWindow(objects, [&] {
        WaitUntilOpen(objects.window);
        for (const std::uint32_t message : {0u, 1u, 3u, 15u, 17u, 0x100u, 0x201u}) {
            // Adds the message number to a failure, which would otherwise not tell which pass of
            // the loop it came from.
            SCOPED_TRACE(message);
            EXPECT_EQ(MainWindowMessageHandler(objects.window.handle, message, 0, 0), -1);
            EXPECT_EQ(ui::ActiveToolkitMessageBox(), nullptr);
        }
    });
}

// A quit request taken while a nested loop runs (the player's) ends only that loop: closing the
// main window then leaves the outer loop running.
TEST(NestedLoops, ClosingTheMainWindowInsideANestedLoopEndsOnlyThatLoop) {
    MainWindowObjects objects;
    bool nestedLoopEnded = false;
    bool windowGoneWhenNestedEnded = false;
    bool outerLoopRanOn = false;
    RunMainWindow(objects, [&] {
        WaitUntilOpen(objects.window);
        // Queued, not called: the request has to run inside the nested loop started on the next
        // line.
        QTimer::singleShot(0, [&] { RequestCloseAndAnswer(objects.window, Answer::Yes); });
        ui::RunMessageLoop();  // as the player runs its own
        nestedLoopEnded = true;
        windowGoneWhenNestedEnded = !ui::IsWindowAlive(objects.window.handle);
        // The outer loop goes on until a quit of its own (the player's end, in the program).
        QTimer::singleShot(50, [&] {
            outerLoopRanOn = true;
            // The main window is already gone and its quit was spent on the nested loop, so the
            // outer loop needs this one to end.
            ui::PostQuitMessage(0);
        });
    });
    EXPECT_TRUE(nestedLoopEnded);
    EXPECT_TRUE(windowGoneWhenNestedEnded);
    EXPECT_TRUE(outerLoopRanOn);
}

TEST(Skin, IsReadFromResInTheWorkingDirectory) {
    const QImage expected = QImage(QStringLiteral("res/0.png"));
    // Two null images compare equal, so without this stop a missing picture could pass unnoticed.
    ASSERT_FALSE(expected.isNull())
        << "the tests run in the repository root, which holds res/0.png";
    MainWindowObjects objects;
    QImage skin;
    RunMainWindow(objects, [&] { skin = HostOf(objects.window)->skin().toImage(); });
    // QImage treats different pixel formats as unequal, so both sides are brought to one format
    // first.
    EXPECT_EQ(skin.convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32));
}

TEST(StartWithoutSkin, WindowAndControlsAreBuiltAndTheLoopRuns) {
    // The working directory belongs to the whole process; it is kept here to be restored for the
    // tests that read res/ by relative path.
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("varnel-no-skin-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    std::filesystem::current_path(empty);
    ASSERT_FALSE(std::filesystem::exists("res/0.png"));

    MainWindowObjects objects;
    bool loopRan = false;
    RunMainWindow(objects, [&] {
        loopRan = true;
        WaitUntilOpen(objects.window);
        EXPECT_TRUE(Widget(objects.window.handle)->isVisible());
        for (const ui::ControlHandle control :
             {ui::ControlHandle(objects.window.keywordEdit),
              ui::ControlHandle(objects.window.searchButton),
              ui::ControlHandle(objects.window.previousPageButton),
              ui::ControlHandle(objects.window.nextPageButton),
              ui::ControlHandle(objects.window.footerLabel),
              ui::ControlHandle(objects.window.captionLabel),
              ui::ControlHandle(objects.window.pageLabel),
              ui::ControlHandle(objects.window.rowMenu),
              ui::ControlHandle(objects.window.resultList)}) {
            EXPECT_NE(Widget(control), nullptr);
        }
        EXPECT_NE(Widget(objects.window.handle)->findChild<QAbstractButton*>("varnelCaptionClose"),
                  nullptr);
        // Confirms that the window really was built without a picture, so the checks above cover
        // that case.
        EXPECT_TRUE(HostOf(objects.window)->skin().isNull());
    });
    // Goes back before the removal, so that the process is not left in a deleted directory.
    std::filesystem::current_path(home);
    std::filesystem::remove_all(empty);
    EXPECT_TRUE(loopRan);
}

}  // namespace
}  // namespace varnel::test
