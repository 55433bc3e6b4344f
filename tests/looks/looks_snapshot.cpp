// Not a test of its own: takes screenshots of the windows as the user sees them, from the X
// display, into the folder named by VARNEL_LOOKS_DIR:
//   main_window_20_rows.png  the real main window after a search that found 20 hits;
//   search_window_grid_20_rows.png  the tests' search window, its list with grid lines;
//   player_frame.png         the player window with its page loaded.
// tools/compare-looks.sh runs it from two builds under one display and compares the pictures
// pixel by pixel, so that a change made for speed is seen to change nothing that is painted.

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "player/play_selection.h"
#include "player/player_window.h"
#include "search/search_state.h"
#include "tests/player/page_server.h"
#include "tests/support/event_wait.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/result_page.h"
#include "tests/support/search_window.h"
#include "text/url_codec.h"
#include "ui/list_view.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

// What could differ between two runs is kept still: no caret blinking, the pointer off the
// windows.
void KeepStill() {
    QApplication::setCursorFlashTime(0);
    QCursor::setPos(0, 0);
}

// Lets the window finish what it paints, then saves it as the display shows it.
void Save(QWidget* window, const std::string& name) {
    ASSERT_TRUE(WaitUntil([window] { return window->windowOpacity() >= 1.0; }));
    // The web engine paints its page's frames on its own: no event says when the last is done.
    WaitUntil([] { return false; }, std::chrono::milliseconds(500));
    const char* folder = std::getenv("VARNEL_LOOKS_DIR");
    ASSERT_NE(folder, nullptr) << "VARNEL_LOOKS_DIR names no folder";
    // Painted whole, as it is when it first shows, whatever parts were repainted since, and on
    // the display once the window system has taken every request sent so far.
    window->repaint();
    QGuiApplication::sync();
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    ASSERT_TRUE(shot.save(QString::fromStdString(std::string(folder) + "/" + name)));
}

TEST(Looks, MainWindowWith20Rows) {
    KeepStill();
    const std::string page = ResultPage(MakeHits(20));
    LoopbackServer server([&page](const std::string&) {
        return LoopbackServer::Reply(200, "OK", "Content-Type: text/html\r\n", page);
    });
    MainWindowObjects objects;
    objects.search.siteAddress = server.Address("");
    RunMainWindow(objects, [&objects] {
        QWidget* window = ui::WindowWidget(objects.window.handle);
        ASSERT_TRUE(WaitUntil([window] { return window->windowOpacity() >= 1.0; }));
        StartSearch(objects.search, SearchControlsOf(objects.window));
        ASSERT_EQ(ui::GetListRowCount(objects.window.resultList), 20);
        Save(window, "main_window_20_rows.png");
    });
}

// The tests' search window: a plain background and a list with grid lines, which the main window
// does not draw.
TEST(Looks, SearchWindowWithGridLines20Rows) {
    KeepStill();
    const SearchControls controls = BuildSearchWindow();
    ui::ShowWindowAnimated(controls.mainWindow, ui::WindowEffect::None);
    RegexMatcher matcher;
    ASSERT_EQ(FillResultList(matcher, UrlDecode(ResultPage(MakeHits(20)), {.fromUtf8 = true}),
                             controls.resultList),
              20);
    Save(ui::WindowWidget(controls.mainWindow), "search_window_grid_20_rows.png");
    ui::RequestWindowClose(controls.mainWindow);
}

TEST(Looks, PlayerFrame) {
    KeepStill();
    const PageServer server;
    PlaySelection selection;
    selection.name = "looks";
    selection.magnetLink = "magnet:?xt=urn:btih:LOOKS";
    PlayerWindow player;
    player.siteAddress = server.Address();
    // The player's page reports itself to the server once it has loaded. The window is closed
    // whatever became of it, so that OpenPlayer returns.
    QTimer::singleShot(0, [&player, &server] {
        if (WaitUntil([&server] { return !server.Reports().empty(); })) {
            Save(ui::WindowWidget(player.HostWindow()), "player_frame.png");
        } else {
            ADD_FAILURE() << "the player's page did not load";
        }
        AnswerNextBox(Answer::Yes);
        ui::RequestWindowClose(player.HostWindow());
    });
    player.OpenPlayer(selection);
}

}  // namespace
}  // namespace varnel::test
