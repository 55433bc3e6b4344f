#pragma once

// The built program in a desktop session of the test's own (session.h), on the program's
// built-in site address, which the test serves itself (a site of its own, or the demo site): the
// session, the program with its output kept, its main window, and the user's steps on it in the
// main window's own pixels.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "session.h"
#include "session_site.h"

namespace varnel::test {

// How many pixels of a raw RGB picture have this colour, each channel within 2.
inline int CountColour(const std::string& rgb, int red, int green, int blue) {
    int count = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const auto near = [](char channel, int wanted) {
            return std::abs(static_cast<unsigned char>(channel) - wanted) <= 2;
        };
        count += near(rgb[i], red) && near(rgb[i + 1], green) && near(rgb[i + 2], blue);
    }
    return count;
}

// How many bytes of two pictures of the same area differ.
inline int DifferingBytes(const std::string& before, const std::string& now) {
    int differing = 0;
    for (std::size_t i = 0; i < now.size() && i < before.size(); ++i) {
        differing += now[i] != before[i];
    }
    return differing;
}

// The warnings (and worse) that Qt wrote to the program's output, one a line.
inline std::string QtWarningLines(const std::string& output) {
    std::string lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) {
        for (const char* kind : {"qt warning: ", "qt critical: ", "qt fatal: "}) {
            if (line.starts_with(kind)) {
                lines += line + "\n";
            }
        }
    }
    return lines;
}

class ProgramInSession : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(VARNEL_SEARCH_SITE_ADDRESS) != kDemoAddress) {
            GTEST_SKIP() << "the build searches " << VARNEL_SEARCH_SITE_ADDRESS
                         << ", not the demo site's address";
        }
        ASSERT_FALSE(PortAnswers(kDemoPort))
            << "port " << kDemoPort << " is taken already (a demo site that run.sh started?): "
            << "this test serves a site of its own there";
    }

    void TearDown() override {
        program_.reset();
        demoSite_.reset();
        session_.reset();
        std::error_code ignored;
        std::filesystem::remove(output_, ignored);
    }

    // The demo site on the program's port, for a test that searches what it lists.
    void StartDemoSite() {
        demoSite_.emplace(
            std::vector<std::string>{"/usr/bin/env", "python3",
                                     VARNEL_SOURCE_DIR "/tools/demo-site/demo_site.py", "--port",
                                     std::to_string(kDemoPort)},
            VARNEL_SOURCE_DIR);
        ASSERT_TRUE(WaitFor([] { return PortAnswers(kDemoPort); })) << "no demo site";
    }

    // A session of the platform, the program in it and its main window, past its opening.
    void StartProgram(Platform platform, const SessionSize& size = {}) {
        scale_ = size.scale;
        session_ = StartSession(platform, size);
        ASSERT_NE(session_, nullptr);
        output_ = std::filesystem::temp_directory_path() /
                  ("varnel-e2e-session-" + std::to_string(getpid()) + ".log");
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

    // A point or an area of the main window, given in its own pixels, on the screen.
    int ScreenX(int x) const { return main_.x + x * scale_; }
    int ScreenY(int y) const { return main_.y + y * scale_; }
    Geometry InMain(const Geometry& area) const {
        return Geometry{ScreenX(area.x), ScreenY(area.y), area.width * scale_,
                        area.height * scale_};
    }

    void MoveTo(int x, int y) { session_->MoveTo(ScreenX(x), ScreenY(y)); }
    void Click(int x, int y, int button = kLeftButton) {
        ClickOnScreen(ScreenX(x), ScreenY(y), button);
    }
    void ClickOnScreen(int x, int y, int button = kLeftButton) {
        session_->MoveTo(x, y);
        session_->Press(button);
        session_->Release(button);
    }
    void DoubleClick(int x, int y) {
        MoveTo(x, y);
        for (int click = 0; click < 2; ++click) {
            session_->Press(kLeftButton);
            session_->Release(kLeftButton);
        }
    }

    // The caption's close button of the window that stands at `frame` on the screen.
    void ClickCloseButton(const Geometry& frame) {
        ClickOnScreen(frame.x + frame.width - kCloseFromRight * scale_,
                      frame.y + kCloseFromTop * scale_);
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

    // "是的" to the open question with Enter. A compositor may say the question has the keyboard
    // before the question has heard of it: Enter goes again while the question stays.
    void AnswerYes() {
        WaitFor(
            [&] {
                session_->Keys("Return");
                return WaitFor(
                    [&] {
                        return !program_->Running() ||
                               !session_->FindWindow(program_->pid(), kBoxTitle);
                    },
                    5s);
            },
            30s);
    }

    void CloseAndConfirm() {
        ClickCloseButton(main_);
        ASSERT_TRUE(WaitForBox().has_value()) << ProgramState();
        AnswerYes();
        const auto code = program_->WaitForExit(20s);
        ASSERT_TRUE(code.has_value()) << "the program did not end after 是的; " << ProgramState();
        EXPECT_EQ(*code, 0);
    }

    // The info-hashes of the rows listed, in the order shown: every row selected and copied,
    // once the clipboard holds as many as `rows`.
    std::vector<std::string> ListedHashes(std::size_t rows) {
        Click(kFirstRowX, kFirstRowY);
        session_->Keys("ctrl+a ctrl+c");
        std::vector<std::string> hashes;
        WaitFor([&] {
            hashes.clear();
            std::istringstream lines(session_->ClipboardText());
            for (std::string line; std::getline(lines, line);) {
                hashes.push_back(HashOfLink(line));
            }
            return hashes.size() == rows;
        });
        return hashes;
    }

    std::string Output() const {
        std::ifstream file(output_);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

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

}  // namespace varnel::test
