// The real program while a page loads, on X11 and on Wayland, each in a session of the test's
// own, against a site on the program's port that leaves some searches unanswered: what the user
// types shows at once, a search given meanwhile (clicked as a person clicks it, the pointer then
// leaving the window or the window dragged) replaces the running one, the page buttons load only
// the last page asked for, and Esc drops every command that would start another load.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "session_program.h"
#include "session_site.h"

namespace varnel::test {
namespace {

// Points of the main window: the three buttons, the skin in the caption left of the title's end.
constexpr int kSearchX = 258 + 30;
constexpr int kNextX = 392 + 30;
constexpr int kButtonY = 40 + 13;
constexpr int kSkinX = 40;
constexpr int kSkinY = 14;
// The keyword box's inside, right of its text.
const Geometry kKeywordBox{72, 42, 176, 20};

// Searches for keywords starting with "S" ("Silver", "Slow") are never answered, the rest at
// once with three hits.
std::optional<std::string> SilverNeverComes(const SiteSearch& search) {
    if (search.keyword.starts_with("S")) {
        return std::nullopt;
    }
    return ResultPage(HitsOf(search, 3));
}

// The info-hashes of the three hits the site lists for the search.
std::vector<std::string> HashesOf(const SiteSearch& search) {
    std::vector<std::string> hashes;
    for (const Hit& hit : HitsOf(search, 3)) {
        hashes.push_back(hit.infoHash);
    }
    return hashes;
}

std::string Listed(const std::vector<SiteSearch>& searches) {
    std::ostringstream out;
    for (const SiteSearch& search : searches) {
        out << search << " ";
    }
    return out.str();
}

class LoadingProgram : public ProgramInSession {
  protected:
    void Start(Platform platform, SessionSite::Pages pages) {
        site_.emplace(std::move(pages));
        StartProgram(platform);
    }

    // The keyword typed into the box and Enter, as the user starts a search; returns once the
    // site has the search.
    void SearchFor(const std::string& keyword) {
        const std::size_t before = site_->Searches().size();
        Click(kKeywordX, kKeywordY);
        session_->Keys("ctrl+a");
        session_->Type(keyword);
        session_->Keys("Return");
        ASSERT_TRUE(site_->AwaitSearches(before + 1)) << "no search for " << keyword;
    }

    std::string ListPicture() { return session_->Capture(InMain(kListArea)); }

    // Waits until the list shows rows where it showed `before`.
    bool RowsArrived(const std::string& before) {
        return WaitFor([&] { return DifferingBytes(before, ListPicture()) > 3000; }, 20s);
    }

    std::optional<SessionSite> site_;
};

enum class AfterTheClick { Nothing, PointerLeaves, WindowDragged };

struct ClickCase {
    const char* name;
    AfterTheClick after;
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.name;
}

class SearchClickedDuringALoad
    : public LoadingProgram,
      public ::testing::WithParamInterface<std::tuple<Platform, ClickCase>> {};

class InputDuringALoad : public LoadingProgram, public ::testing::WithParamInterface<Platform> {};

// As a person searches anew while a page loads: a click into the box, everything selected, the
// new keyword typed, a click on "搜索", then the pointer goes on its way. The running load gives
// way at once: the site is asked for the new keyword and the old request is hung up.
TEST_P(SearchClickedDuringALoad, ReplacesTheRunningSearch) {
    ASSERT_NO_FATAL_FAILURE(Start(std::get<0>(GetParam()), SilverNeverComes));

    SearchFor("Silver");
    const std::string searching = ListPicture();
    Click(kKeywordX, kKeywordY);
    session_->Keys("ctrl+a");
    session_->Type("Gold");
    Click(kSearchX, kButtonY);
    switch (std::get<1>(GetParam()).after) {
        case AfterTheClick::Nothing:
            break;
        case AfterTheClick::PointerLeaves:
            session_->MoveTo(main_.x + main_.width + 40, main_.y + main_.height + 40);
            break;
        case AfterTheClick::WindowDragged: {
            // The window grabbed by its skin follows the pointer, which goes on and lets go.
            const Grab grab = GrabAndCreep(*session_, program_->pid(), kMainTitle, main_,
                                           ScreenX(kSkinX), ScreenY(kSkinY));
            EXPECT_TRUE(grab.followed) << "the window stood still";
            session_->MoveTo(grab.x + 30, grab.y + 20);
            session_->Release(kLeftButton);
            break;
        }
    }
    ASSERT_TRUE(site_->AwaitSearches(2)) << "the click on 搜索 was lost; " << ProgramState();
    EXPECT_EQ(site_->Searches().at(1), (SiteSearch{"Gold", 1})) << Listed(site_->Searches());
    EXPECT_TRUE(site_->AwaitHangUps(1)) << "the first search goes on";
    main_ = session_->FindWindow(program_->pid(), kMainTitle).value_or(main_);
    ASSERT_TRUE(RowsArrived(searching)) << "no rows for the new search";
    EXPECT_EQ(ListedHashes(3), HashesOf({"Gold", 1}));
    EXPECT_EQ(site_->Searches().size(), 2u) << Listed(site_->Searches());
    CloseAndConfirm();
    EXPECT_EQ(QtWarningLines(Output()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SearchClickedDuringALoad,
    ::testing::Combine(::testing::Values(Platform::X11, Platform::Wayland),
                       ::testing::Values(ClickCase{"Clicked", AfterTheClick::Nothing},
                                         ClickCase{"PointerLeaves", AfterTheClick::PointerLeaves},
                                         ClickCase{"WindowDragged", AfterTheClick::WindowDragged})),
    [](const auto& test) {
        return std::string(PlatformName(std::get<0>(test.param))) + "_" +
               std::get<1>(test.param).name;
    });

// The box shows what is typed while the page still loads: the text's blue grows from a short
// keyword to a row of wide letters.
TEST_P(InputDuringALoad, TypingShowsInTheKeywordBoxAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Start(GetParam(), SilverNeverComes));
    SearchFor("Silver");
    // The box's text colour, #0088ff, or near it where the glyphs are smoothed.
    const auto textPixels = [&] {
        const std::string rgb = session_->Capture(InMain(kKeywordBox));
        int count = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            const auto channel = [&](std::size_t at) {
                return static_cast<unsigned char>(rgb[at]);
            };
            count +=
                channel(i) < 40 && std::abs(channel(i + 1) - 0x88) < 40 && channel(i + 2) > 215;
        }
        return count;
    };
    const int before = textPixels();
    session_->Keys("ctrl+a");
    session_->Type("WWWWWWWWWWWW");
    EXPECT_TRUE(WaitFor([&] { return textPixels() > 2 * before + 50; }))
        << "the box still shows the old keyword: " << textPixels() << " pixels of its text, "
        << before << " before";
    EXPECT_EQ(site_->HangUps(), 0u) << "the load ended before the box changed";
    EXPECT_EQ(site_->Searches().size(), 1u);
    session_->Keys("Escape");
    EXPECT_TRUE(site_->AwaitHangUps(1)) << "Esc did not stop the load";
    CloseAndConfirm();
}

// Enter five times while the page loads, then Esc: nothing is left to load. The next search,
// given after Esc, is the next the site is asked for.
TEST_P(InputDuringALoad, EscDropsEveryCommandThatWouldStartAnotherLoad) {
    ASSERT_NO_FATAL_FAILURE(Start(GetParam(), SilverNeverComes));
    SearchFor("Slow");
    session_->Keys("Return Return Return Return Return Escape");
    Click(kKeywordX, kKeywordY);
    session_->Keys("ctrl+a");
    session_->Type("Done");
    session_->Keys("Return");
    ASSERT_TRUE(WaitFor([&] {
        const auto searches = site_->Searches();
        return !searches.empty() && searches.back().keyword == "Done";
    })) << "the search after Esc did not come; searches: "
        << Listed(site_->Searches());
    const std::vector<SiteSearch> searches = site_->Searches();
    for (std::size_t i = 0; i + 1 < searches.size(); ++i) {
        EXPECT_EQ(searches[i], (SiteSearch{"Slow", 1})) << Listed(searches);
    }
    EXPECT_TRUE(site_->AwaitHangUps(searches.size() - 1)) << Listed(searches);
    CloseAndConfirm();
}

// Three clicks on "下一页" while page 1 loads: page 4 is loaded, once, and the page number is 4
// (the next click asks for page 5).
TEST_P(InputDuringALoad, PageButtonsLoadOnlyTheLastPageAskedFor) {
    ASSERT_NO_FATAL_FAILURE(
        Start(GetParam(), [](const SiteSearch& search) -> std::optional<std::string> {
            if (search.page < 4) {
                return std::nullopt;
            }
            return ResultPage(HitsOf(search, 3));
        }));
    SearchFor("Gold");
    const std::string searching = ListPicture();
    for (int click = 0; click < 3; ++click) {
        Click(kNextX, kButtonY);
    }
    ASSERT_TRUE(WaitFor([&] {
        const auto searches = site_->Searches();
        return searches.back() == SiteSearch{"Gold", 4};
    })) << Listed(site_->Searches());
    ASSERT_TRUE(RowsArrived(searching)) << "page 4 did not come";
    EXPECT_EQ(ListedHashes(3), HashesOf({"Gold", 4}));
    const std::size_t asked = site_->Searches().size();
    EXPECT_EQ(site_->HangUps(), asked - 1) << Listed(site_->Searches());
    Click(kNextX, kButtonY);
    ASSERT_TRUE(site_->AwaitSearches(asked + 1));
    EXPECT_EQ(site_->Searches().back(), (SiteSearch{"Gold", 5})) << Listed(site_->Searches());
    CloseAndConfirm();
}

INSTANTIATE_TEST_SUITE_P(Platforms, InputDuringALoad,
                         ::testing::Values(Platform::X11, Platform::Wayland),
                         [](const ::testing::TestParamInfo<Platform>& platform) {
                             return std::string(PlatformName(platform.param));
                         });

}  // namespace
}  // namespace varnel::test
