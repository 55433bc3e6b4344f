// The real program on each platform a Linux desktop gives it, in a session of the test's own: an
// X11 server (Xvfb) and a Wayland compositor (headless sway), driven through the display
// server's own input path. The same steps and the same expectations on both: the window drags by
// its skin, the close question stays over its owner, the row menu opens at the pointer and copies
// to the clipboard, the player opens on the screen, and Qt warns of nothing.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "search/page/magnet_link.h"
#include "search/page/result_page.h"
#include "session_program.h"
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

// The rows of page 1 of the demo site for the keyword, as the program lists them.
std::vector<ResultRow> SiteRows(const std::string& keyword) {
    const std::string page = ShellBytes(
        "python3 -c 'import sys, urllib.request; "
        "sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1]).read())' " +
        Quoted(kDemoAddress + "/?s=" + keyword + "&p=1"));
    RegexMatcher matcher;
    return ParseResultPage(matcher, UrlDecode(page, {.fromUtf8 = true}));
}

Geometry Inside(const Geometry& frame, int x, int y, int width, int height) {
    return Geometry{frame.x + x, frame.y + y, width, height};
}

class OnEachPlatform : public ProgramInSession, public ::testing::WithParamInterface<Platform> {
  protected:
    // The demo site on the program's port, a session of the platform, the program and its main
    // window.
    void Start(const SessionSize& size = {}) {
        ASSERT_NO_FATAL_FAILURE(StartDemoSite());
        StartProgram(GetParam(), size);
    }

    // A right-click at the point of the main window, and the row menu there: its frame,
    // #2a5d8a, runs down its left edge from the pointer (the pointer's picture covers the top of
    // it).
    bool OpenRowMenu(int x, int y) {
        Click(x, y, kRightButton);
        return WaitFor([&] {
            return CountColour(session_->Capture(Geometry{ScreenX(x), ScreenY(y) + 24, 1, 40}),
                               0x2a, 0x5d, 0x8a) == 40;
        });
    }

    // Types the keyword into the box, starts the search and waits for the rows.
    std::vector<ResultRow> SearchFor(const std::string& keyword) {
        Click(kKeywordX, kKeywordY);
        session_->Type(keyword);
        const Geometry band = InMain(kFirstRowBand);
        const std::string before = session_->Capture(band);
        session_->Keys("Return");
        EXPECT_TRUE(WaitFor([&] { return RowsArrived(before, session_->Capture(band)); }))
            << "no rows arrived";
        return SiteRows(keyword);
    }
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
    EXPECT_EQ(QtWarningLines(Output()), "");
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
    Click(kSkinX, kSkinY);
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
    EXPECT_EQ(QtWarningLines(Output()), "");
}

// The row menu opens at the pointer over the main window, its copy item puts the row's link on
// the clipboard, and the note beside the pointer says so.
TEST_P(OnEachPlatform, TheRowMenuOpensAtThePointerAndCopiesTheLink) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<ResultRow> rows = SearchFor("Silver");
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(OpenRowMenu(kFirstRowX, kFirstRowY)) << "no menu at the pointer";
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
        return CountColour(session_->Capture(InMain({kFirstRowX + 16, kFirstRowY + 20, 30, 8})),
                           0xff, 0xfb, 0xe6) > 100;
    })) << "no note beside the pointer";
    CloseAndConfirm();
    EXPECT_EQ(QtWarningLines(Output()), "");
}

// The player opens on the row, inside the screen: where the program places it on X11, where the
// compositor does on Wayland; its close question closes it, and the program goes on.
TEST_P(OnEachPlatform, ThePlayerOpensOnTheScreenAndClosesOnItsQuestion) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<ResultRow> rows = SearchFor("Silver");
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(OpenRowMenu(kFirstRowX, kFirstRowY));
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
    AnswerYes();
    EXPECT_TRUE(WaitForWindowGone(kPlayerTitle));
    EXPECT_TRUE(program_->Running());
    CloseAndConfirm();
    EXPECT_EQ(QtWarningLines(Output()), "");
}

// At twice the scale a 1280 × 800 screen is 640 × 400 of the windows' pixels, too low for the
// player's 466: the player is made as high as the screen and stands inside it.
TEST_P(OnEachPlatform, ThePlayerStaysOnTheScreenAtTwiceTheScale) {
    ASSERT_NO_FATAL_FAILURE(Start(SessionSize{1280, 800, 2}));
    ASSERT_FALSE(SearchFor("Silver").empty());
    ASSERT_TRUE(OpenRowMenu(kFirstRowX, kFirstRowY));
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
    EXPECT_EQ(QtWarningLines(Output()), "");
}

INSTANTIATE_TEST_SUITE_P(Platforms, OnEachPlatform,
                         ::testing::Values(Platform::X11, Platform::Wayland),
                         [](const ::testing::TestParamInfo<Platform>& platform) {
                             return std::string(PlatformName(platform.param));
                         });

}  // namespace
}  // namespace varnel::test
