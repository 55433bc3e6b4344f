#pragma once

// The built program started on the X display, with its main window found and the steps of
// closing it.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "desktop.h"

namespace varnel::test {

inline const std::string kMainTitle = "VarnelBT搜索器";
inline const std::string kBoxTitle = "提示：";
inline const std::string kPlayerTitle = "^正在播放：";

// The program's built-in search site and player service, where the demo site runs.
constexpr int kDemoPort = 8808;
inline const std::string kDemoAddress = "http://127.0.0.1:8808";

// Points and areas of the main window: the keyword box, the result list, its first row below
// the list's header.
constexpr int kKeywordX = 70 + 90;
constexpr int kKeywordY = 40 + 12;
inline const Geometry kListArea{4, 70, 452, 204};
constexpr int kFirstRowX = 60;
constexpr int kFirstRowY = 70 + 37;
// The list's rows are 20 px apart.
constexpr int kRowPitch = 20;
// The middle of the list's row (from 1).
constexpr int RowY(int row) {
    return kFirstRowY + (row - 1) * kRowPitch;
}
// The band of the list's first row. The empty list's message and spinner stand in the middle of
// the list, below it: the band changes when rows arrive, not while the list says why it is empty.
inline const Geometry kFirstRowBand{kListArea.x, kFirstRowY - 10, kListArea.width, 20};

// Whether the first row's band, as it was before a search and as it is now, shows rows: a row of
// text changes a good part of it, not a pixel or two of a focus frame.
inline bool RowsArrived(const std::string& bandBefore, const std::string& bandNow) {
    return DifferingBytes(bandBefore, bandNow) > 1000;
}

// The caption's close button: 30 × 24, 3 px from the top and 4 px from the right edge.
constexpr int kCloseFromRight = 4 + 15;
constexpr int kCloseFromTop = 3 + 12;
// The message box's buttons: 76 × 26, 10 px above its bottom, 14 px from its right edge and
// 8 px apart; "手贱了" (button 1) stands rightmost, "是的" left of it.
constexpr int kBoxButtonFromBottom = 10 + 13;
constexpr int kNoFromRight = 14 + 38;
constexpr int kYesFromRight = 14 + 76 + 8 + 38;

// The skin's top-left corner, left of the caption's title and above the result list: the
// toolkit draws the picture's corners unscaled, so there the window shows the picture's pixels.
constexpr Geometry kSkinCorner{0, 0, 8, 70};
// How far a colour channel of the window may be from the picture's (rounding in the painter).
constexpr int kSkinChannelTolerance = 4;

// Whether the process has a file mapped whose name starts with `library` ("libcurl.so").
inline bool MapsLibrary(pid_t pid, const std::string& library) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, library.size(), library) == 0) {
            return true;
        }
    }
    return false;
}

inline bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveDisplay()) {
            GTEST_SKIP() << "needs an X display (test.sh runs the tests under xvfb-run)";
        }
    }

    void TearDown() override {
        if (program_) {
            program_->Stop();
            std::filesystem::remove(output_);
        }
    }

    // Starts the built program in the directory and waits for its main window.
    void Start(const std::string& workingDirectory = VARNEL_SOURCE_DIR) {
        StartProgram(VARNEL_PROGRAM, workingDirectory);
    }

    void StartProgram(const std::string& program, const std::string& workingDirectory) {
        output_ = std::filesystem::temp_directory_path() /
                  ("varnel-e2e-program-" + std::to_string(getpid()) + ".log");
        program_.emplace(std::vector<std::string>{program}, workingDirectory, output_.string());
        const auto window = FindWindow(program_->pid(), kMainTitle);
        ASSERT_TRUE(window.has_value())
            << "no window titled " << kMainTitle << "; " << ProgramState();
        window_ = *window;
        ASSERT_TRUE(WaitFor([this] { return EffectOver(window_); }))
            << "the main window's opening effect did not end; " << ProgramState();
    }

    // Whether the program runs, and what it wrote.
    std::string ProgramState() {
        const auto code = program_->WaitForExit(0ms);
        std::ifstream output(output_);
        return (code ? "ended with " + std::to_string(*code) : std::string("running")) +
               ", output:\n" + std::string(std::istreambuf_iterator<char>(output), {});
    }

    // Whether the main window shows the skin picture of that file.
    bool ShowsSkin(const std::string& picture) {
        const std::string shown = CaptureArea(window_, kSkinCorner);
        const std::string expected = PictureArea(picture, kSkinCorner);
        if (expected.empty() || shown.size() != expected.size()) {
            return false;
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const int difference =
                static_cast<unsigned char>(shown[i]) - static_cast<unsigned char>(expected[i]);
            if (std::abs(difference) > kSkinChannelTolerance) {
                return false;
            }
        }
        return true;
    }

    // Whether the main window shows the skin once it has painted itself.
    bool WaitForSkin(const std::string& picture) {
        return WaitFor([&] { return ShowsSkin(picture); });
    }

    void ClickCloseButton() { ClickCloseButtonOf(window_); }

    static void ClickCloseButtonOf(const std::string& window) {
        const Geometry geometry = WindowGeometry(window);
        ClickInWindow(window, geometry.width - kCloseFromRight, kCloseFromTop);
    }

    // The question box, once it is there and its opening effect has ended.
    std::string WaitForBox() {
        const auto box = FindWindow(program_->pid(), kBoxTitle);
        EXPECT_TRUE(box.has_value()) << "no box titled " << kBoxTitle << "; " << ProgramState();
        if (!box) {
            return "";
        }
        EXPECT_TRUE(WaitFor([&] { return EffectOver(*box); }))
            << "the box's opening effect did not end; " << ProgramState();
        return *box;
    }

    void ClickBoxButton(const std::string& box, int fromRight) {
        const Geometry geometry = WindowGeometry(box);
        ClickInWindow(box, geometry.width - fromRight, geometry.height - kBoxButtonFromBottom);
    }

    // A click on the main window's close button; the question it brings.
    std::string AskToClose() {
        ClickCloseButton();
        return WaitForBox();
    }

    // "是的" to the main window's question: the program ends with exit code 0.
    void Confirm(const std::string& box) {
        ASSERT_FALSE(box.empty());
        PressKeys(box, "Return");
        const auto code = program_->WaitForExit(kPatience);
        ASSERT_TRUE(code.has_value()) << "the program did not end after 是的; " << ProgramState();
        EXPECT_EQ(*code, 0);
    }

    void CloseAndConfirm() { Confirm(AskToClose()); }

    // The keyword typed into the keyword box.
    void TypeKeyword(const std::string& keyword) {
        ClickInWindow(window_, kKeywordX, kKeywordY);
        TypeText(window_, keyword);
    }

    std::string FirstRowBand() { return CaptureArea(window_, kFirstRowBand); }

    // Whether rows arrive in the list, whose first row's band was `bandBefore`.
    bool WaitForRows(const std::string& bandBefore) {
        return WaitFor([&] { return RowsArrived(bandBefore, FirstRowBand()); });
    }

    // Searches for the keyword with Enter in the keyword box; whether rows arrive.
    bool SearchFor(const std::string& keyword) {
        TypeKeyword(keyword);
        const std::string before = FirstRowBand();
        PressKeys(window_, "Return");
        return WaitForRows(before);
    }

    // The menu that `open` opens, once it is there: a window of the program's that was not
    // there before.
    template <typename Open>
    std::optional<std::string> OpenMenu(Open open) {
        const std::vector<std::string> before = VisibleWindows(program_->pid());
        open();
        std::optional<std::string> menu;
        WaitFor([&] {
            for (const std::string& window : VisibleWindows(program_->pid())) {
                if (std::find(before.begin(), before.end(), window) == before.end()) {
                    menu = window;
                }
            }
            return menu.has_value();
        });
        return menu;
    }

    // The row menu of the list's row (from 1), opened with a right-click on it.
    std::optional<std::string> OpenRowMenu(int row) {
        return OpenMenu([&] { ClickInWindow(window_, kFirstRowX, RowY(row), 3, {}); });
    }

    // The keys to the open menu (xdotool key names, "Down Return"); whether the menu then
    // closed.
    bool ChooseFromMenu(const std::string& menu, const std::string& keys) {
        PressKeysAsTheyAre(keys);
        return WaitFor([&] {
            const std::vector<std::string> shown = VisibleWindows(program_->pid());
            return std::find(shown.begin(), shown.end(), menu) == shown.end();
        });
    }

    // The player's window once the player has faded it in. The player shows a first window and
    // makes it anew for its browser before it fades in.
    std::optional<std::string> WaitForPlayer() {
        std::optional<std::string> player;
        const bool fadedIn = WaitFor([&] {
            player = FindWindow(program_->pid(), kPlayerTitle, 0ms);
            return player && WindowOpacity(*player) == 1.0;
        });
        return fadedIn ? player : std::nullopt;
    }

    std::optional<ChildProcess> program_;
    std::filesystem::path output_;
    std::string window_;
};

// The program on its built-in site address, which the test serves (the demo site, or a site of
// its own): a build that searches elsewhere is skipped.
class ProgramOnTheDemoAddress : public Program {
  protected:
    void SetUp() override {
        Program::SetUp();
        if (!IsSkipped() && std::string(VARNEL_SEARCH_SITE_ADDRESS) != kDemoAddress) {
            GTEST_SKIP() << "the build searches " << VARNEL_SEARCH_SITE_ADDRESS
                         << ", not the demo site's address";
        }
    }

    // Fails the test when something listens on the site's port already; `serves` says what the
    // test puts there.
    static void AssertPortFree(const std::string& serves) {
        ASSERT_FALSE(PortAnswers(kDemoPort))
            << "port " << kDemoPort << " is taken already (a demo site that run.sh started?): "
            << "this test " << serves << "; stop whatever listens on the port and run the test "
            << "again";
    }
};

}  // namespace varnel::test
