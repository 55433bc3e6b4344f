// The player window on the real web engine against a loopback player page: what it shows, the
// address the page gets, the confirmed close, the nesting of its message loop in the main loop,
// a second play while it is open, and a new player after the first was closed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "player/play_selection.h"
#include "player/player_window.h"
#include "player/settings.h"
#include "tests/player/page_server.h"
#include "tests/player/player_test_support.h"
#include "text/charset.h"
#include "ui/desktop.h"
#include "ui/message_loop.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

// Internal to ui/: the window's closing effect, which no public call reads back.
#include "ui/detail/host_window.h"

namespace varnel::test {
namespace {

using Steps = std::vector<Script::Step>;

// The player's rectangle is in screen coordinates, the browser's in those of the player window.
// Across, 10 + 540 leaves a strip of 10 on the right of 560; down, 36 + 416 leaves 14 below of
// 466.
const QRect kPlayerRect(50, 50, 560, 466);
const QRect kBrowserRect(10, 36, 540, 416);
constexpr int kCaptionHeight = 30;

// The rest of the scope runs in `folder`, as the program runs in its working directory.
class InFolder {
  public:
    // The old folder is read in the initialiser, before the body changes it.
    explicit InFolder(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    // Also runs when a failed ASSERT returns from the test early, so the next test starts in the
    // usual folder.
    ~InFolder() { std::filesystem::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    std::filesystem::path previous_;
};

// Ties the parts of a play together: the server answers the player's page and records its hash,
// the selection names what to play, and the player runs against the server's address. Members are
// destroyed in reverse order, so the player goes before the server that its page talks to.
class PlayerWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        // The counter as at the program's start, so that the first browser is 501.
        InitWebViewModule();
        player_.siteAddress = server_.Address();
    }

    // Stores the bytes as given. A caller with text beyond ASCII has to convert it to GBK first.
    void Select(const std::string& name, const std::string& magnetLink) {
        selection_.name = name;
        selection_.magnetLink = magnetLink;
    }

    std::size_t ReportCount() const { return server_.Reports().size(); }
    // Needs at least one report, since back() on an empty vector is undefined; check ReportCount()
    // first.
    std::string LastReport() const { return server_.Reports().back(); }
    std::string Title() const { return ui::GetWindowTitle(player_.HostWindow()); }
    QWidget* HostWidget() const { return ui::WindowWidget(player_.HostWindow()); }

    // The player's windows on screen, by their title.
    int OpenPlayerWindows() const {
        int count = 0;
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            // The widget's title is Unicode, so the prefix is compared as it stands here, while
            // Title() returns GBK bytes and needs Gbk() around the expected text.
            count += window->isVisible() && window->windowTitle().startsWith("正在播放：") ? 1 : 0;
        }
        return count;
    }

    // The window handle is read when the action runs, so the step can be set up before OpenPlayer
    // has made a window. Tests also use `due` to sample the living player, because it is the last
    // thing evaluated before the close is requested.
    Script::Step AskToClose(std::string name, std::function<bool()> due) {
        return {std::move(name), std::move(due),
                [this] { ui::RequestWindowClose(player_.HostWindow()); }};
    }

    // In these tests button 1 refuses the close and button 2 confirms it. The step waits for the
    // box because a close request only leads to the question; an ASSERT inside the action leaves
    // the action, not the test.
    static Script::Step Answer(int button) {
        return {"the close is asked", [] { return OpenMessageBox() != nullptr; },
                [button] { ASSERT_TRUE(ClickMessageBoxButton(button)); }};
    }

    PageServer server_;
    PlaySelection selection_;
    PlayerWindow player_;
};

// One selection and the location.hash its page must report, including the leading "#". The name
// becomes the suffix of the test's name, so it has to be unique and made of letters and digits.
struct AddressCase {
    const char* name;
    const char* hitName;     // UTF-8, written to the selection as GBK
    const char* magnetLink;  // UTF-8, written to the selection as GBK, every character kept
    const char* reportedHash;
};

void PrintTo(const AddressCase& address, std::ostream* out) {
    *out << address.name;
}

class PlayerAddressTest : public PlayerWindowTest,
                          public testing::WithParamInterface<AddressCase> {};

// OpenPlayer returns only after the player was closed, so whatever concerns the living window is
// copied out by the steps and compared afterwards. The script must exist before that call, as
// nothing else would end the player's loop.
TEST_P(PlayerAddressTest, ShowsTheHitAndHandsTheLinkToThePage) {
    const AddressCase& hit = GetParam();
    // The link takes the lossless conversion because one of the cases carries characters that GBK
    // does not have.
    Select(Gbk(hit.hitName), Utf8ToGbkLossless(hit.magnetLink));
    std::string title, question;
    QRect playerRect, browserRect;
    int childId = 0;
    int closeEffect = -1;
    Script script(Steps{
        // The window slides into place with its opening effect: once it is fully opaque, it is
        // there.
        AskToClose("the page has reported and the opening effect is over",
                   [&] {
                       if (ReportCount() == 0 || HostWidget()->windowOpacity() < 1.0) {
                           return false;
                       }
                       // Reached in a single tick, the one that makes the step due, so all samples
                       // describe the same moment, just before the close is requested.
                       title = Title();
                       playerRect = HostWidget()->geometry();
                       browserRect = player_.Browser().Window()->geometry();
                       childId = player_.Browser().ChildId();
                       closeEffect = static_cast<int>(
                           qobject_cast<ui::detail::HostWindow*>(HostWidget())->closeEffect());
                       return true;
                   }),
        {"the close is asked", [] { return OpenMessageBox() != nullptr; },
         [&] {
             // Read before the click, which closes the box and takes its text along.
             question = MessageBoxText();
             ASSERT_TRUE(ClickMessageBoxButton(2));
         }},
    });

    player_.OpenPlayer(selection_);

    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(title, Gbk("正在播放：") + Gbk(hit.hitName));
    EXPECT_EQ(playerRect, kPlayerRect);
    EXPECT_EQ(browserRect, kBrowserRect);
    EXPECT_EQ(childId, 501);
    EXPECT_EQ(closeEffect, 7);
    // Stops the test here if there is no report, as LastReport() needs one.
    ASSERT_EQ(ReportCount(), 1u);
    EXPECT_EQ(LastReport(), hit.reportedHash);
    EXPECT_EQ(question, "你真的要关闭播放器吗？");
    EXPECT_FALSE(ui::IsWindowAlive(player_.HostWindow()));
}

// The expected hash shows the way of a link from GBK through UTF-8 to its escaped form: 體 arrives
// as its three UTF-8 bytes E9 AB 94, written %E9%AB%94, and 育 as %E8%82%B2. An empty link still
// loads the page, with nothing after "#!url=".
INSTANTIATE_TEST_SUITE_P(
    Hits, PlayerAddressTest,
    testing::Values(
        AddressCase{"MagnetLink", "Big Buck Bunny",
                    "magnet:?xt=urn:btih:0123456789abcdef0123456789ABCDEF01234567"
                    "&dn=Big.Buck.Bunny&tr=udp://tracker.example.org:1337/announce",
                    "#!url=magnet:?xt=urn:btih:0123456789abcdef0123456789ABCDEF01234567"
                    "&dn=Big.Buck.Bunny&tr=udp://tracker.example.org:1337/announce"},
        // Every byte from "!" to "z" is passed on. The page sees the fragment in its URL form,
        // in which the engine escapes " # < > ` and Qt's URL class \ ^ and a "%" that starts no
        // escape; decoding gives the link back.
        AddressCase{"PrintableAscii", "ascii",
                    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                    "abcdefghijklmnopqrstuvwxyz",
                    "#!url=!%22%23$%25&'()*+,-./0123456789:;%3C=%3E?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                    "[%5C]%5E_%60abcdefghijklmnopqrstuvwxyz"},
        // Outside "!" to "z" every byte is escaped; Qt's URL class writes the escaped "~" back
        // as "~", an equivalent spelling of the same address.
        AddressCase{"SpacesAndOutsideRange", "two words",
                    "magnet:?xt=urn:btih:ABC&dn=two words|{x}~",
                    "#!url=magnet:?xt=urn:btih:ABC&dn=two%20words%7C%7Bx%7D~"},
        AddressCase{"TraditionalCharacters", "體育頻道 第1集", "magnet:?xt=urn:btih:ABC&dn=體育",
                    "#!url=magnet:?xt=urn:btih:ABC&dn=%E9%AB%94%E8%82%B2"},
        // Characters GBK lacks, from a page declared UTF-8, go as their UTF-8.
        AddressCase{
            "CharactersGbkLacks", "world", "magnet:?xt=urn:btih:ABC&dn=😀 𠀀 ש م",
            "#!url=magnet:?xt=urn:btih:ABC&dn=%F0%9F%98%80%20%F0%A0%80%80%20%D7%A9%20%D9%85"},
        AddressCase{"EmptySelection", "", "", "#!url="}),
    [](const testing::TestParamInfo<AddressCase>& param) { return std::string(param.param.name); });

// Asks for the close three times in one play: refused with button 1, refused with Esc, then
// confirmed. Each refusal must leave window and browser in place, and the last answer ends the
// loop in OpenPlayer.
TEST_F(PlayerWindowTest, CloseIsConfirmedAndRefusalKeepsThePlayerPlaying) {
    Select("keep", "magnet:?xt=urn:btih:KEEP");
    bool aliveAfterNo = false, aliveAfterEsc = false;
    // Each new request waits for the former box to vanish. Otherwise the following step would find
    // the old box still open and answer that one.
    const auto boxGone = [] { return OpenMessageBox() == nullptr; };
    Script script(Steps{
        AskToClose("the page reports its address", [&] { return ReportCount() == 1; }),
        Answer(1),
        AskToClose("the box is gone after no",
                   [&] {
                       // Written anew on every tick; the value that stays is from the tick on
                       // which the box was gone and the step came due.
                       aliveAfterNo = boxGone() && ui::IsWindowAlive(player_.HostWindow()) &&
                                      player_.Browser().HoldsWindow();
                       return boxGone();
                   }),
        {"the close is asked again", [] { return OpenMessageBox() != nullptr; },
         [] { ASSERT_TRUE(PressEscInMessageBox()); }},
        AskToClose("the box is gone after Esc",
                   [&] {
                       aliveAfterEsc = boxGone() && ui::IsWindowAlive(player_.HostWindow()) &&
                                       player_.Browser().HoldsWindow();
                       return boxGone();
                   }),
        Answer(2),
    });

    player_.OpenPlayer(selection_);

    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(aliveAfterNo);
    EXPECT_TRUE(aliveAfterEsc);
    // A reload of the page would have added a second report.
    EXPECT_EQ(ReportCount(), 1u) << "the page played on undisturbed";
    EXPECT_FALSE(ui::IsWindowAlive(player_.HostWindow()));
    // The window must be gone when OpenPlayer returns, whereas the browser is given time to follow
    // it.
    EXPECT_TRUE(WaitUntil([&] { return !player_.Browser().HoldsWindow(); }));
}

// Two loops are nested here: the main loop runs the first step, whose action opens the player and
// so stays on the stack in the player's loop. Closing the main window ends that inner loop while
// the player stays open, and the outer loop then runs on until the player is closed too.
TEST_F(PlayerWindowTest, MainWindowClosedFirstEndsThePlayersLoopOnly) {
    const ui::WindowHandle mainWindow =
        ui::CreateHostWindow({}, Gbk("主窗口"), 700, 50, 300, 200, ui::Show::Now);
    ui::SetWindowMessageHandler(
        mainWindow, [](ui::WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t) {
            if (message == ui::kMessageDestroy) {
                // Posted while both loops are running; the inner one, the player's, takes it.
                ui::PostQuitMessage(0);
            }
            return ui::kMessageGoOn;
        });
    Select("nested", "magnet:?xt=urn:btih:NESTED");
    bool playerReturned = false;
    bool playerOpenAfterReturn = false;
    // The first step is due at once, so the player opens on the first tick inside the main loop.
    // The second step then runs within the first one's unfinished action.
    Script script(Steps{
        {"the main loop runs", [] { return true; },
         [&] {
             player_.OpenPlayer(selection_);
             // Reached only when the nested loop has ended, which makes it the sign the third step
             // waits for.
             playerReturned = true;
         }},
        {"the page reports its address", [&] { return ReportCount() == 1; },
         [&] { ui::RequestWindowClose(mainWindow); }},
        AskToClose("the player's loop has ended",
                   [&] {
                       // Sampled while the main loop alone is running, to show that the player
                       // outlived the end of its own loop.
                       playerOpenAfterReturn = ui::IsWindowAlive(player_.HostWindow()) &&
                                               player_.Browser().HoldsWindow() &&
                                               HostWidget()->isVisible();
                       return playerReturned;
                   }),
        Answer(2),
    });

    ui::RunMessageLoop();

    EXPECT_TRUE(script.Finished()) << "the main loop ended only when the player was closed";
    EXPECT_TRUE(playerReturned);
    EXPECT_TRUE(playerOpenAfterReturn);
    EXPECT_FALSE(ui::IsWindowAlive(mainWindow));
    EXPECT_FALSE(ui::IsWindowAlive(player_.HostWindow()));
}

// The second OpenPlayer is called from inside the loop of the first. It must return without a loop
// of its own and send the open window's browser to the new address, so window, child number and
// window count stay the same while title and page change.
TEST_F(PlayerWindowTest, SecondPlayWhileOpenRetargetsTheOpenPlayer) {
    Select("first", "magnet:?xt=urn:btih:FIRST");
    ui::WindowHandle firstWindow, windowAfter;
    bool returnedAtOnce = false;
    int windowsAfter = 0, childAfter = 0;
    std::string titleAfter;
    Script script(Steps{
        {"the first page reports", [&] { return ReportCount() == 1; },
         [&] {
             firstWindow = player_.HostWindow();
             Select("second", "magnet:?xt=urn:btih:SECOND");
             player_.OpenPlayer(selection_);
             // Set directly after the inner call; had that call started a loop, the flag would
             // still be false when the close is confirmed.
             returnedAtOnce = true;
         }},
        AskToClose("the second page reports",
                   [&] {
                       // Overwritten on each tick until the second report is in, so the values
                       // compared are from after the new page loaded.
                       windowAfter = player_.HostWindow();
                       titleAfter = Title();
                       windowsAfter = OpenPlayerWindows();
                       childAfter = player_.Browser().ChildId();
                       return ReportCount() == 2;
                   }),
        Answer(2),
    });

    player_.OpenPlayer(selection_);

    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(returnedAtOnce);
    EXPECT_EQ(windowAfter, firstWindow);
    EXPECT_EQ(windowsAfter, 1);
    EXPECT_EQ(titleAfter, Gbk("正在播放：second"));
    EXPECT_EQ(childAfter, 501) << "the same browser, navigated";
    EXPECT_EQ(server_.Reports(), (std::vector<std::string>{"#!url=magnet:?xt=urn:btih:FIRST",
                                                           "#!url=magnet:?xt=urn:btih:SECOND"}));
}

// Plays and closes twice with one PlayerWindow. The counter is not set back in between, so the
// second browser has to be 502 in a window with a new handle.
TEST_F(PlayerWindowTest, NewPlayerAfterCloseGetsNewWindowAndBrowser) {
    const auto playAndClose = [this](int& childId, QRect& browserRect) {
        Script script(Steps{
            AskToClose("the page reports its address",
                       [&] {
                           childId = player_.Browser().ChildId();
                           browserRect = player_.Browser().Window()->geometry();
                           // The server keeps the reports of both plays, so a count above zero is
                           // already true when the second begins. The links end in the selection's
                           // name, and a last report ending in "TWO" can only come from the second
                           // page.
                           return ReportCount() > 0 && LastReport().ends_with(selection_.name);
                       }),
            Answer(2),
        });
        player_.OpenPlayer(selection_);
        EXPECT_TRUE(script.Finished());
    };
    int firstChild = 0, secondChild = 0;
    QRect firstRect, secondRect;

    Select("ONE", "magnet:?xt=urn:btih:ONE");
    playAndClose(firstChild, firstRect);
    // Kept after the close as a plain value for the comparison; its window no longer exists.
    const ui::WindowHandle firstWindow = player_.HostWindow();
    Select("TWO", "magnet:?xt=urn:btih:TWO");
    playAndClose(secondChild, secondRect);

    EXPECT_EQ(firstChild, 501);
    EXPECT_EQ(secondChild, 502);
    EXPECT_NE(player_.HostWindow(), firstWindow);
    EXPECT_EQ(secondRect, kBrowserRect);
    EXPECT_EQ(server_.Reports(), (std::vector<std::string>{"#!url=magnet:?xt=urn:btih:ONE",
                                                           "#!url=magnet:?xt=urn:btih:TWO"}));
}

// Beside the browser the player's frame shows the skin's dark background, not the light panel
// that the main window's list stands on, which is lighter than this grey everywhere inside its
// outline.
constexpr int kPanelGrey = 160;

TEST_F(PlayerWindowTest, FrameBesideTheBrowserShowsNoLightPanelOfTheSkin) {
    // In force until the test ends, so the player runs in the same folder from which the picture
    // below is read.
    const InFolder sourceFolder(VARNEL_SOURCE_DIR);  // where the program's res/0.png is
    const QImage skin(QString::fromLatin1(ui::kSkinPicturePath));
    ASSERT_FALSE(skin.isNull());
    Select("frame", "magnet:?xt=urn:btih:FRAME");
    QImage frame;
    Script script(Steps{
        AskToClose("the page has reported and the opening effect is over",
                   [&] {
                       if (ReportCount() == 0 || HostWidget()->windowOpacity() < 1.0) {
                           return false;
                       }
                       frame = HostWidget()->grab().toImage();
                       return true;
                   }),
        Answer(2),
    });

    player_.OpenPlayer(selection_);

    ASSERT_TRUE(script.Finished());
    // Guards the pixel coordinates used below: a grab is measured in device pixels, so on a scaled
    // screen it would be larger than the window's rectangle.
    ASSERT_EQ(frame.size(), kPlayerRect.size());
    // The same coordinates in both pictures, so the skin's top has to be painted unscaled from the
    // window's corner.
    EXPECT_EQ(frame.pixel(300, 5), skin.pixel(300, 5)) << "the skin's caption band is painted";
    // Begins at y = 31, below the caption band. What is left around the browser is 5 rows above it
    // (31 to 35), 14 below it (452 to 465) and 10 columns on either side.
    for (int y = kCaptionHeight + 1; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            // The grabbed picture and the browser's rectangle both count from the window's corner,
            // so no shift is needed.
            if (!kBrowserRect.contains(x, y) && qGray(frame.pixel(x, y)) >= kPanelGrey) {
                FAIL() << "a light pixel beside the browser at (" << x << ", " << y << "): #"
                       << std::hex << frame.pixel(x, y);
            }
        }
    }
}

// The wanted place is 50, 50 with 560 x 466. A side that sticks out is moved back first: in 600 x
// 500, x becomes 600 - 560 = 40 and y 500 - 466 = 34. Only a side longer than the area is cut: in
// 640 x 400 the width fits at 50, while the height shrinks to 400 at y = 0. An empty area sets no
// limit.
TEST(PlayerPlaceTest, AtItsPlaceWhereItFitsElseMovedAndMadeSmallerIntoTheWorkArea) {
    struct Case {
        const char* what;
        ui::ScreenArea workArea;
        ui::ScreenArea expected;
    };
    const Case cases[] = {
        {"a large screen", {0, 0, 1600, 1200}, {50, 50, 560, 466}},
        {"a panel above", {0, 30, 1280, 770}, {50, 50, 560, 466}},
        {"a panel left of it wider than 50", {64, 0, 1216, 800}, {64, 50, 560, 466}},
        {"reaching out right and below", {0, 0, 600, 500}, {40, 34, 560, 466}},
        {"1280 x 800 at twice the scale", {0, 0, 640, 400}, {50, 0, 560, 400}},
        {"smaller than the window", {10, 20, 500, 300}, {10, 20, 500, 300}},
        {"no screen", {}, {50, 50, 560, 466}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerPlace(c.workArea), c.expected) << c.what;
    }
}

// The space in the link must come out as %20. A newly made PlayerWindow starts with the configured
// site, which the window tests replace by the loopback server's address.
TEST(PlayerPageAddressTest, BuildsOnTheConfiguredSite) {
    EXPECT_EQ(PlayerPageAddress(PlayerSiteAddress, "magnet:?xt=urn:btih:A B"),
              std::string(PlayerSiteAddress) + "/okapi.php#!url=magnet:?xt=urn:btih:A%20B");
    EXPECT_EQ(PlayerWindow().siteAddress, PlayerSiteAddress);
}

}  // namespace
}  // namespace varnel::test
