// The real program on each platform a Linux desktop gives it, in a session of the test's own: an
// X11 server (Xvfb) and a Wayland compositor (headless sway), driven through the display
// server's own input path. The same steps and the same expectations on both: the window drags by
// its skin, the close question stays over its owner, the row menu opens at the pointer and copies
// to the clipboard, the player opens on the screen, and Qt warns of nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "search/page/magnet_link.h"
#include "search/page/result_page.h"
#include "session.h"
#include "text/charset.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"

namespace varnel::test {
namespace {

// The message box's size for the close questions.
constexpr int kBoxWidth = 320;
constexpr int kBoxHeight = 150;
constexpr int kPlayerWidth = 560;
constexpr int kPlayerHeight = 466;
// A point of the skin in the caption, left of the title's end: a press there drags.
constexpr int kSkinX = 40;
constexpr int kSkinY = 14;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The rows of page 1 of the demo site for the keyword, as the program lists them.
std::vector<ResultRow> SiteRows(const std::string& keyword) {
    const std::string page = ShellBytes(
        "python3 -c 'import sys, urllib.request; "
        "sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1]).read())' " +
        Quoted(kDemoAddress + "/?s=" + keyword + "&p=1"));
    RegexMatcher matcher;
    return ParseResultPage(matcher, UrlDecode(page, {.fromUtf8 = true}));
}

// How many pixels of a raw RGB picture have this colour, each channel within 2.
int CountColour(const std::string& rgb, int red, int green, int blue) {
    int count = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const auto near = [](char channel, int wanted) {
            return std::abs(static_cast<unsigned char>(channel) - wanted) <= 2;
        };
        count += near(rgb[i], red) && near(rgb[i + 1], green) && near(rgb[i + 2], blue);
    }
    return count;
}

// The warnings (and worse) that Qt wrote to the program's output.
std::vector<std::string> QtWarnings(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) {
        for (const char* kind : {"qt warning: ", "qt critical: ", "qt fatal: "}) {
            if (line.starts_with(kind)) {
                lines.push_back(line);
            }
        }
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        joined += line + "\n";
    }
    return joined;
}

Geometry Inside(const Geometry& frame, int x, int y, int width, int height) {
    return Geometry{frame.x + x, frame.y + y, width, height};
}

class OnEachPlatform : public ::testing::TestWithParam<Platform> {
  protected:
    void SetUp() override {
        if (std::string(VARNEL_SEARCH_SITE_ADDRESS) != kDemoAddress) {
            GTEST_SKIP() << "the build searches " << VARNEL_SEARCH_SITE_ADDRESS
                         << ", not the demo site's address";
        }
    }

    void TearDown() override {
        program_.reset();
        demoSite_.reset();
        session_.reset();
        std::error_code ignored;
        std::filesystem::remove(output_, ignored);
    }

    // A session of the platform, the demo site on the program's port, the program and its main
    // window.
    void Start(const SessionSize& size = {}) {
        scale_ = size.scale;
        session_ = StartSession(GetParam(), size);
        ASSERT_NE(session_, nullptr);
        if (!PortAnswers(kDemoPort)) {
            demoSite_.emplace(
                std::vector<std::string>{"/usr/bin/env", "python3",
                                         VARNEL_SOURCE_DIR "/tools/demo-site/demo_site.py",
                                         "--port", std::to_string(kDemoPort)},
                VARNEL_SOURCE_DIR);
            ASSERT_TRUE(WaitFor([] { return PortAnswers(kDemoPort); })) << "no demo site";
        }
        output_ = std::filesystem::temp_directory_path() /
                  ("varnel-e2e-platform-" + std::to_string(getpid()) + ".log");
        program_.emplace(std::vector<std::string>{VARNEL_PROGRAM}, VARNEL_SOURCE_DIR,
                         output_.string(), session_->ProgramEnvironment());
        const auto main = WaitForWindow(kMainTitle);
        ASSERT_TRUE(main.has_value()) << "no main window; " << ProgramState();
        main_ = *main;
    }

    // The window once it is there and settled.
    std::optional<Geometry> WaitForWindow(const std::string& title) {
        std::optional<Geometry> found;
        WaitFor(
            [&] {
                found = session_->FindWindow(program_->pid(), title);
                return (found && session_->Settled(program_->pid(), title)) || !program_->Running();
            },
            30s);
        return found ? session_->FindWindow(program_->pid(), title) : found;
    }

    bool WaitForWindowGone(const std::string& title) {
        return WaitFor([&] { return !session_->FindWindow(program_->pid(), title); });
    }

    void Click(int x, int y, int button = kLeftButton) {
        session_->MoveTo(x, y);
        session_->Press(button);
        session_->Release(button);
    }

    void ClickCloseButton(const Geometry& frame) {
        Click(frame.x + frame.width - kCloseFromRight * scale_, frame.y + kCloseFromTop * scale_);
    }

    // The close question, once it is there and has the keyboard focus.
    std::optional<Geometry> WaitForBox() {
        const auto box = WaitForWindow(kBoxTitle);
        if (box) {
            EXPECT_TRUE(WaitFor([&] { return session_->FocusedTitle() == kBoxTitle; }))
                << "the focus is on \"" << session_->FocusedTitle() << "\"";
        }
        return box;
    }

    // A right-click at the point, and the row menu there: its frame, #2a5d8a, runs down its
    // left edge from the pointer (the pointer's picture covers the top of it).
    bool OpenRowMenu(int x, int y) {
        Click(x, y, kRightButton);
        return WaitFor([&] {
            return CountColour(session_->Capture(Geometry{x, y + 24, 1, 40}), 0x2a, 0x5d, 0x8a) ==
                   40;
        });
    }

    // Types the keyword into the box, starts the search and waits for the rows.
    std::vector<ResultRow> SearchFor(const std::string& keyword) {
        Click(main_.x + kKeywordX * scale_, main_.y + kKeywordY * scale_);
        session_->Type(keyword);
        const Geometry band = Inside(main_, kFirstRowBand.x * scale_, kFirstRowBand.y * scale_,
                                     kFirstRowBand.width * scale_, kFirstRowBand.height * scale_);
        const std::string before = session_->Capture(band);
        session_->Keys("Return");
        EXPECT_TRUE(WaitFor([&] { return RowsArrived(before, session_->Capture(band)); }))
            << "no rows arrived";
        return SiteRows(keyword);
    }

    void CloseAndConfirm() {
        ClickCloseButton(main_);
        ASSERT_TRUE(WaitForBox().has_value()) << ProgramState();
        session_->Keys("Return");
        const auto code = program_->WaitForExit(20s);
        ASSERT_TRUE(code.has_value()) << "the program did not end after 是的; " << ProgramState();
        EXPECT_EQ(*code, 0);
    }

    std::string Output() const { return ReadFile(output_); }

    std::string ProgramState() {
        const auto code = program_->WaitForExit(0ms);
        return (code ? "ended with " + std::to_string(*code) : std::string("running")) +
               ", output:\n" + Output();
    }

    std::unique_ptr<DesktopSession> session_;
    std::optional<ChildProcess> demoSite_;
    std::optional<ChildProcess> program_;
    std::filesystem::path output_;
    Geometry main_;
    int scale_ = 1;
};

TEST_P(OnEachPlatform, TheWindowFollowsThePointerDraggedByItsSkin) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const int pressX = main_.x + kSkinX;
    const Grab grab =
        GrabAndCreep(*session_, program_->pid(), kMainTitle, main_, pressX, main_.y + kSkinY);
    ASSERT_TRUE(grab.followed) << "the window stood still while the pointer moved "
                               << grab.x - pressX << " px with the button down; " << ProgramState();
    const Geometry grabbed = grab.frame;
    session_->MoveTo(grab.x + 30, grab.y + 20);
    session_->MoveTo(grab.x + 60, grab.y + 40);
    std::optional<Geometry> frame;
    EXPECT_TRUE(WaitFor([&] {
        frame = session_->FindWindow(program_->pid(), kMainTitle);
        return frame && frame->x == grabbed.x + 60 && frame->y == grabbed.y + 40;
    })) << "at "
        << frame.value_or(Geometry{}).x << "," << frame.value_or(Geometry{}).y << ", not "
        << grabbed.x + 60 << "," << grabbed.y + 40;
    session_->Release(kLeftButton);
    main_ = session_->FindWindow(program_->pid(), kMainTitle).value_or(main_);
    EXPECT_EQ(main_.x, grabbed.x + 60);
    EXPECT_EQ(main_.y, grabbed.y + 40);
    CloseAndConfirm();
    EXPECT_EQ(Joined(QtWarnings(Output())), "");
}

// A click on the owner while its question is open gives the focus back to the question: the
// owner takes no input, and the question is answered as before. Where the program stacks its
// windows itself (X11 without a window manager) the question is never hidden; a compositor
// stacks them as it will (sway 1.7 focuses a window that asks for it without raising it).
TEST_P(OnEachPlatform, TheCloseQuestionKeepsTheFocusOverItsOwnerAfterAClickOnTheOwner) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ClickCloseButton(main_);
    const auto box = WaitForBox();
    ASSERT_TRUE(box.has_value()) << ProgramState();
    EXPECT_EQ(box->width, kBoxWidth);
    EXPECT_EQ(box->height, kBoxHeight);
    if (GetParam() == Platform::X11) {
        // Where a client places its windows, the question stands centred over its owner.
        EXPECT_NEAR(box->x + box->width / 2, main_.x + main_.width / 2, 1);
        EXPECT_NEAR(box->y + box->height / 2, main_.y + main_.height / 2, 1);
    }
    const std::string shown = session_->Capture(*box);
    EXPECT_EQ(session_->FocusedTitle(), kBoxTitle);

    // The owner's caption, left of the question: the window system may give the owner the focus
    // first.
    Click(main_.x + kSkinX, main_.y + kSkinY);
    EXPECT_TRUE(WaitFor([&] { return session_->FocusedTitle() == kBoxTitle; }))
        << "the focus is on \"" << session_->FocusedTitle() << "\"";
    if (GetParam() == Platform::X11) {
        EXPECT_EQ(session_->Capture(*box), shown) << "the question is hidden";
    }
    EXPECT_EQ(session_->FindWindow(program_->pid(), kMainTitle).value_or(Geometry{}).x, main_.x)
        << "the owner took the press";

    session_->Keys("Escape");
    ASSERT_TRUE(WaitForWindowGone(kBoxTitle)) << "the question took no key";
    EXPECT_TRUE(program_->Running());
    CloseAndConfirm();
    EXPECT_EQ(Joined(QtWarnings(Output())), "");
}

// The row menu opens at the pointer over the main window, its copy item puts the row's link on
// the clipboard, and the note beside the pointer says so.
TEST_P(OnEachPlatform, TheRowMenuOpensAtThePointerAndCopiesTheLink) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<ResultRow> rows = SearchFor("Silver");
    ASSERT_FALSE(rows.empty());
    const int x = main_.x + kFirstRowX;
    const int y = main_.y + kFirstRowY;
    ASSERT_TRUE(OpenRowMenu(x, y)) << "no menu at the pointer";
    if (GetParam() == Platform::Wayland) {
        EXPECT_FALSE(session_->FindWindow(program_->pid(), "^$").has_value())
            << "the menu is a top-level window of its own";
    }

    session_->Keys("Down Down Return");
    std::string copied;
    EXPECT_TRUE(WaitFor([&] {
        copied = session_->ClipboardText();
        return copied == MagnetUriOf(rows.front().magnetLink);
    })) << "the clipboard holds \""
        << copied << "\"";
    // The note's yellow, #fffbe6, beside the pointer.
    EXPECT_TRUE(WaitFor([&] {
        return CountColour(session_->Capture(Geometry{x + 16, y + 20, 30, 8}), 0xff, 0xfb, 0xe6) >
               100;
    })) << "no note beside the pointer";
    CloseAndConfirm();
    EXPECT_EQ(Joined(QtWarnings(Output())), "");
}

// The player opens on the row, inside the screen: where the program places it on X11, where the
// compositor does on Wayland; its close question closes it, and the program goes on.
TEST_P(OnEachPlatform, ThePlayerOpensOnTheScreenAndClosesOnItsQuestion) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<ResultRow> rows = SearchFor("Silver");
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(OpenRowMenu(main_.x + kFirstRowX, main_.y + kFirstRowY));
    session_->Keys("Down Return");
    const auto player = WaitForWindow(kPlayerTitle);
    ASSERT_TRUE(player.has_value()) << "the player did not open; " << ProgramState();
    EXPECT_EQ(player->width, kPlayerWidth);
    EXPECT_EQ(player->height, kPlayerHeight);
    if (GetParam() == Platform::X11) {
        EXPECT_EQ(player->x, 50);
        EXPECT_EQ(player->y, 50);
    }
    const Geometry screen = session_->Screen();
    EXPECT_GE(player->x, screen.x);
    EXPECT_GE(player->y, screen.y);
    EXPECT_LE(player->x + player->width, screen.x + screen.width);
    EXPECT_LE(player->y + player->height, screen.y + screen.height);
    // The page shows the link's name in dark text.
    const Geometry page = Inside(*player, 10, 36, kPlayerWidth - 20, kPlayerHeight - 50);
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string shown = session_->Capture(page);
            const auto channel = [&shown](std::size_t i) {
                return static_cast<unsigned char>(shown[i]);
            };
            return !shown.empty() && CountColour(shown, channel(0), channel(1), channel(2)) <
                                         page.width * page.height * 9 / 10;
        },
        30s))
        << "the player's page shows nothing";

    // The web view may make the window's surface anew once its page paints, and a click in
    // between is lost: the close button is clicked again until the question comes.
    EXPECT_TRUE(WaitFor(
        [&] {
            ClickCloseButton(*player);
            return WaitFor([&] { return session_->FindWindow(program_->pid(), kBoxTitle); }, 2s);
        },
        20s));
    ASSERT_TRUE(WaitForBox().has_value()) << ProgramState();
    session_->Keys("Return");
    EXPECT_TRUE(WaitForWindowGone(kPlayerTitle));
    EXPECT_TRUE(program_->Running());
    CloseAndConfirm();
    EXPECT_EQ(Joined(QtWarnings(Output())), "");
}

// At twice the scale a 1280 × 800 screen is 640 × 400 of the windows' pixels, too low for the
// player's 466: the player is made as high as the screen and stands inside it.
TEST_P(OnEachPlatform, ThePlayerStaysOnTheScreenAtTwiceTheScale) {
    ASSERT_NO_FATAL_FAILURE(Start(SessionSize{1280, 800, 2}));
    ASSERT_FALSE(SearchFor("Silver").empty());
    ASSERT_TRUE(OpenRowMenu(main_.x + kFirstRowX * 2, main_.y + kFirstRowY * 2));
    session_->Keys("Down Return");
    const auto player = WaitForWindow(kPlayerTitle);
    ASSERT_TRUE(player.has_value()) << "the player did not open; " << ProgramState();
    EXPECT_EQ(player->width, kPlayerWidth * 2);
    EXPECT_EQ(player->height, 800);
    if (GetParam() == Platform::X11) {
        EXPECT_EQ(player->x, 50 * 2);
        EXPECT_EQ(player->y, 0);
    }
    EXPECT_GE(player->x, 0);
    EXPECT_GE(player->y, 0);
    EXPECT_LE(player->x + player->width, 1280);
    EXPECT_LE(player->y + player->height, 800);
    EXPECT_EQ(Joined(QtWarnings(Output())), "");
}

INSTANTIATE_TEST_SUITE_P(Platforms, OnEachPlatform,
                         ::testing::Values(Platform::X11, Platform::Wayland),
                         [](const ::testing::TestParamInfo<Platform>& platform) {
                             return std::string(PlatformName(platform.param));
                         });

}  // namespace
}  // namespace varnel::test
