// The real program on an X display: its window, the close confirmation answered with the mouse
// and the keyboard, its exit code, and what it starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace varnel::test {
namespace {

TEST_F(Program, MainWindowIsTheSizeOfItsLayoutAndCentred) {
    Start();
    const Geometry main = WindowGeometry(window_);
    EXPECT_EQ(main.width, 460);
    EXPECT_EQ(main.height, 310);
    // Without a window manager the work area is the whole screen.
    int screenWidth = 0;
    int screenHeight = 0;
    std::istringstream(Shell("xdotool getdisplaygeometry")) >> screenWidth >> screenHeight;
    EXPECT_NEAR(main.x, (screenWidth - 460) / 2, 1);
    EXPECT_NEAR(main.y, (screenHeight - 310) / 2, 1);
    EXPECT_TRUE(WaitForSkin(VARNEL_SOURCE_DIR "/res/0.png"));
    CloseAndConfirm();
}

// A resize request of another client, as a window manager's Alt+right-drag makes one. The window
// manager is told the window's one size; without one the X server resizes the window at once,
// and the program puts its size back.
TEST_F(Program, MainWindowKeepsItsSizeAgainstAResizeRequest) {
    Start();
    const std::string hints = Shell("xprop -id " + window_ + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: 460 by 310"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 460 by 310"), std::string::npos) << hints;

    const auto after = SizeAfterResizeRequest(window_, 610, 470);
    ASSERT_TRUE(after.has_value()) << "the window took no size of its own after 610 × 470";
    EXPECT_EQ(after->width, 460);
    EXPECT_EQ(after->height, 310);
    EXPECT_EQ(WindowGeometry(window_).width, 460);
    EXPECT_TRUE(WaitForSkin(VARNEL_SOURCE_DIR "/res/0.png"));
    CloseAndConfirm();
}

struct Confirmation {
    const char* name;
    const char* keys;  // xdotool key names, or nothing for a click on the button
};

// The close question asked with the caption's close button and answered with the case's keys,
// or with a click on the button that stands `fromRight` pixels from the question's right edge.
class CloseQuestion : public Program, public ::testing::WithParamInterface<Confirmation> {
  protected:
    void AskAndAnswer(int fromRight) {
        ClickCloseButton();
        const std::string box = WaitForBox();
        ASSERT_FALSE(box.empty());
        if (GetParam().keys != nullptr) {
            PressKeys(box, GetParam().keys);
        } else {
            ClickBoxButton(box, fromRight);
        }
    }
};

class ConfirmedClose : public CloseQuestion {};

TEST_P(ConfirmedClose, EndsTheProgramWithExitCodeZero) {
    Start();
    ASSERT_NO_FATAL_FAILURE(AskAndAnswer(kYesFromRight));
    const auto code = program_->WaitForExit(kPatience);
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfirmedClose,
                         ::testing::Values(Confirmation{"Enter", "Return"},
                                           Confirmation{"Space", "space"},
                                           Confirmation{"ClickOnYes", nullptr}),
                         [](const ::testing::TestParamInfo<Confirmation>& answer) {
                             return std::string(answer.param.name);
                         });

class RefusedClose : public CloseQuestion {};

TEST_P(RefusedClose, KeepsTheWindowAndTheProgramRunning) {
    Start();
    const Geometry before = WindowGeometry(window_);
    ASSERT_NO_FATAL_FAILURE(AskAndAnswer(kNoFromRight));
    EXPECT_TRUE(WaitForWindowGone(program_->pid(), kBoxTitle));
    // The main window stays where it was and takes the next click on its close button: had the
    // refusal closed it, no second question would come.
    const auto window = FindWindow(program_->pid(), kMainTitle, 0ms);
    ASSERT_TRUE(window.has_value()) << "the main window is gone";
    const Geometry after = WindowGeometry(*window);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    const std::string again = AskToClose();
    EXPECT_TRUE(program_->Running());
    Confirm(again);
}

INSTANTIATE_TEST_SUITE_P(Answers, RefusedClose,
                         ::testing::Values(Confirmation{"Escape", "Escape"},
                                           Confirmation{"ClickOnNo", nullptr}),
                         [](const ::testing::TestParamInfo<Confirmation>& answer) {
                             return std::string(answer.param.name);
                         });

TEST_F(Program, StartsWithoutItsSkinInADirectoryWithoutRes) {
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("varnel-e2e-no-skin-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    Start(empty.string());
    EXPECT_TRUE(program_->Running());
    EXPECT_FALSE(ShowsSkin(VARNEL_SOURCE_DIR "/res/0.png"));
    CloseAndConfirm();
    std::filesystem::remove_all(empty);
}

// The web engine starts with the player's first browser, not with the program. The program is
// looked at once its close question is open: by then it has run its start and taken a click.
TEST_F(Program, StartsNoWebEngineProcessBeforeThePlayerOpens) {
    Start();
    const std::string box = AskToClose();
    for (const pid_t child : Descendants(program_->pid())) {
        EXPECT_NE(ProcessName(child).rfind("QtWebEngine", 0), 0u)
            << "process " << child << " " << ProcessName(child);
    }
    Confirm(box);
}

// libcurl, with the TLS libraries it brings, comes with the first request, and GIO with the
// first hand-off to the magnet handler; the skin, a PNG picture, is read without Qt's image
// format plugins: a start loads none of them.
TEST_F(Program, StartsWithoutTheNetworkHandOffOrImageFormatLibraries) {
    Start();
    EXPECT_TRUE(WaitForSkin(VARNEL_SOURCE_DIR "/res/0.png"));
    const std::string box = AskToClose();
    for (const char* library : {"libcurl.so", "libssl.so", "libcrypto.so", "libgnutls.so",
                                "libgio-2.0.so", "libqjpeg.so", "libqgif.so", "libqico.so"}) {
        EXPECT_FALSE(MapsLibrary(program_->pid(), library)) << library;
    }
    Confirm(box);
}

}  // namespace
}  // namespace varnel::test
