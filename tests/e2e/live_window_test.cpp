// The real program while a page loads from a slow site on its built-in port: covered and
// uncovered, its window is painted again; it can be dragged; the player's page goes on; Esc
// frees it from a server that never answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "tests/support/loopback_server.h"
#include "tests/support/result_page.h"

// Last: Xlib defines macros (None, Status, ...) that clash with names in other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace varnel::test {
namespace {

using Clock = std::chrono::steady_clock;

// How far apart the slow site sends the bytes of a late page: a page of ten hits would take
// minutes, longer than the program waits for a whole request, so the load lasts as long as the
// test looks at it and ends only when the program gives it up.
constexpr auto kTrickle = 100ms;

// A player page that never stands still: its colour turns all the time.
const std::string kMovingPlayerPage =
    "<!DOCTYPE html><html><body style=\"margin:0;height:100vh\"><script>"
    "let hue = 0; setInterval(() => { hue = (hue + 7) % 360; "
    "document.body.style.background = 'hsl(' + hue + ', 80%, 50%)'; }, 40);"
    "</script></body></html>";

// The site on the program's port: the player page at once, the first `quickSearches` result
// pages at once, every later search a byte at a time, or never a byte when `answers` is false.
class SlowSite {
  public:
    SlowSite(int quickSearches, bool answers)
        : server_(
              [this, quickSearches, answers](const std::string& request) {
                  if (request.starts_with("GET /okapi.php")) {
                      return LoopbackServer::Reply(200, "OK", "Content-Type: text/html\r\n",
                                                   kMovingPlayerPage);
                  }
                  const std::string page = ResultPageAround(HitsMarkup(MakeHits(10)));
                  if (!request.starts_with("GET /?s=") || ++searches_ <= quickSearches) {
                      return LoopbackServer::Reply(200, "OK", "Content-Type: text/html\r\n", page);
                  }
                  if (!answers) {
                      return ServerReply{"", ServerReply::Then::Stall};
                  }
                  ServerReply late = LoopbackServer::Reply(200, "OK", "", page);
                  late.trickle = kTrickle;
                  return late;
              },
              std::nullopt, ListenAddress{"127.0.0.1", kDemoPort}) {}

    const LoopbackServer& Server() const { return server_; }
    int Searches() const { return searches_; }

  private:
    std::atomic<int> searches_{0};
    LoopbackServer server_;
};

// An X display of the test's own, to cover windows and read the screen.
class TestDisplay {
  public:
    TestDisplay() : display_(XOpenDisplay(nullptr)) {}
    ~TestDisplay() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool Open() const { return display_ != nullptr; }

    // A window of one colour over the area, on top of everything, until Uncover.
    void Cover(const Geometry& area, unsigned long rgb) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = rgb;
        cover_ = XCreateWindow(display_, DefaultRootWindow(display_), area.x, area.y,
                               static_cast<unsigned>(area.width),
                               static_cast<unsigned>(area.height), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display_, cover_);
        XSync(display_, False);
    }

    void Uncover() {
        XDestroyWindow(display_, cover_);
        XSync(display_, False);
    }

    // The colours of the screen area's pixels, 0xRRGGBB, row by row; empty when unreadable.
    std::vector<unsigned long> Pixels(const Geometry& area) {
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                                  static_cast<unsigned>(area.width),
                                  static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        std::vector<unsigned long> pixels;
        if (image == nullptr) {
            return pixels;
        }
        pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    // How many pixels of the screen area have this colour; -1 when unreadable.
    int CountColour(const Geometry& area, unsigned long rgb) {
        const std::vector<unsigned long> pixels = Pixels(area);
        if (pixels.empty()) {
            return -1;
        }
        return static_cast<int>(std::count(pixels.begin(), pixels.end(), rgb));
    }

  private:
    Display* display_;
    Window cover_ = 0;
};

class LiveWindow : public ProgramOnTheDemoAddress {
  protected:
    void SetUp() override {
        ProgramOnTheDemoAddress::SetUp();
        if (IsSkipped()) {
            return;
        }
        AssertPortFree("serves a slow site of its own there");
    }

    void StartSite(int quickSearches, bool answers = true) {
        site_ = std::make_unique<SlowSite>(quickSearches, answers);
    }

    // A search for the keyword as the user starts it: typed into the box, then Enter.
    void Search(const std::string& keyword) {
        TypeKeyword(keyword);
        PressKeys(window_, "Return");
    }

    // Waits until the site has been asked for `count` searches: the load is under way.
    bool AwaitSearches(int count) {
        return WaitFor([&] { return site_->Searches() >= count; });
    }

    std::unique_ptr<SlowSite> site_;
};

constexpr unsigned long kMagenta = 0xFF00FF;

TEST_F(LiveWindow, CoveredAndUncoveredDuringALoadItIsPaintedAgain) {
    TestDisplay screen;
    ASSERT_TRUE(screen.Open());
    StartSite(0);
    Start();
    Search("Silver");
    ASSERT_TRUE(AwaitSearches(1));

    const Geometry main = WindowGeometry(window_);
    screen.Cover(main, kMagenta);
    ASSERT_TRUE(WaitFor([&] {
        return screen.CountColour(main, kMagenta) == main.width * main.height;
    })) << "not covered";

    screen.Uncover();
    const auto uncovered = Clock::now();
    int left = -1;
    // The load outlasts the wait: a window that paints only once the load has ended is never
    // painted within it.
    EXPECT_TRUE(WaitFor([&] { return (left = screen.CountColour(main, kMagenta)) == 0; }))
        << left << " pixels of the cover still on the window";
    const auto repainted = Clock::now();
    EXPECT_EQ(site_->Server().HangUps(), 0u) << "the load was given up to paint the window";
    RecordProperty(
        "repaint_after_uncover_ms",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(repainted - uncovered).count()));
    // A close request during the load: the load is abandoned, then the question comes.
    CloseAndConfirm();
}

TEST_F(LiveWindow, CanBeDraggedByItsSkinDuringALoad) {
    StartSite(0);
    Start();
    Search("Silver");
    ASSERT_TRUE(AwaitSearches(1));
    const Geometry before = WindowGeometry(window_);
    // The caption's title stands on the skin: a press there drags the window. The X server
    // takes the pointer's steps in turn, and the program follows them in turn.
    Shell("xdotool mousemove --window " + window_ +
          " 40 14 mousedown 1 mousemove_relative 30 20 mousemove_relative 30 20 mouseup 1");
    Geometry after;
    EXPECT_TRUE(WaitFor([&] {
        after = WindowGeometry(window_);
        return after.x - before.x == 60 && after.y - before.y == 40;
    })) << "moved by "
        << after.x - before.x << "," << after.y - before.y << ", not 60,40";
    EXPECT_EQ(site_->Server().HangUps(), 0u) << "the drag ended the load";
    CloseAndConfirm();
}

TEST_F(LiveWindow, PlayerPageGoesOnDuringALoad) {
    TestDisplay screen;
    ASSERT_TRUE(screen.Open());
    StartSite(1);
    Start();
    ASSERT_TRUE(SearchFor("Silver")) << "no rows arrived";
    // Right-click the first row and choose "在线播放视频", the menu's first item.
    const auto menu = OpenRowMenu(1);
    ASSERT_TRUE(menu.has_value()) << "no menu opened; " << ProgramState();
    EXPECT_TRUE(ChooseFromMenu(*menu, "Down Return"));
    const auto player = WaitForPlayer();
    ASSERT_TRUE(player.has_value()) << "the player did not open; " << ProgramState();
    // An area inside the player's browser, on the screen.
    const Geometry frame = WindowGeometry(*player);
    const Geometry page{frame.x + 30, frame.y + 60, 120, 80};
    std::vector<unsigned long> first = screen.Pixels(page);
    ASSERT_TRUE(WaitFor([&] { return screen.Pixels(page) != first; }))
        << "the player's page does not move before the load";

    // The second search waits on the slow site while the player plays.
    ClickInWindow(window_, kKeywordX, kKeywordY);
    PressKeys(window_, "Return");
    ASSERT_TRUE(AwaitSearches(2));
    first = screen.Pixels(page);
    // The load outlasts the wait: a page that stands still while the program loads never moves
    // within it.
    EXPECT_TRUE(WaitFor([&] { return screen.Pixels(page) != first; }))
        << "the player's page stood still";
    EXPECT_EQ(site_->Server().HangUps(), 0u) << "the load was given up";
    EXPECT_TRUE(program_->Running());
}

TEST_F(LiveWindow, EscFreesTheProgramFromAServerThatNeverAnswers) {
    StartSite(0, false);
    Start();
    Search("Silver");
    ASSERT_TRUE(AwaitSearches(1));
    PressKeys(window_, "Escape");
    EXPECT_TRUE(site_->Server().AwaitHangUps(1, kPatience)) << "the transfer did not stop";
    // Free again: the close question comes and is answered at once.
    CloseAndConfirm();
}

}  // namespace
}  // namespace varnel::test
