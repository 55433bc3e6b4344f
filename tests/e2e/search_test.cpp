// A search in the real program against the demo site on the program's built-in address: a
// keyword typed into the box, "搜索" pressed (or Enter), and rows arriving in the list.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "program_fixture.h"

namespace varnel::test {
namespace {

constexpr int kSearchX = 258 + 30;
constexpr int kSearchY = 40 + 13;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Bytes that differ between two pictures of the same area.
int DifferingBytes(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return static_cast<int>(std::max(a.size(), b.size()));
    }
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        count += a[i] != b[i];
    }
    return count;
}

class Search : public ProgramOnTheDemoAddress {
  protected:
    void SetUp() override {
        ProgramOnTheDemoAddress::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The test reads the program's request from the log of a demo site of its own.
        AssertPortFree("starts its own demo site there to see the request the program sends");
        if (HasFatalFailure()) {
            return;
        }
        log_ = std::filesystem::temp_directory_path() /
               ("varnel-e2e-demo-" + std::to_string(getpid()) + ".log");
        demoSite_.emplace(
            std::vector<std::string>{"/usr/bin/env", "python3",
                                     VARNEL_SOURCE_DIR "/tools/demo-site/demo_site.py", "--port",
                                     std::to_string(kDemoPort), "--verbose"},
            VARNEL_SOURCE_DIR, log_.string());
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (ReadFile(log_).find("demo site on") == std::string::npos) {
            ASSERT_TRUE(demoSite_->Running()) << ReadFile(log_);
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the demo site is not ready";
            std::this_thread::sleep_for(50ms);
        }
    }

    void TearDown() override {
        ProgramOnTheDemoAddress::TearDown();
        if (demoSite_) {
            demoSite_->Stop();
            std::filesystem::remove(log_);
        }
    }

    void TypeKeyword(const std::string& keyword) {
        ClickInWindow(window_, kKeywordX, kKeywordY);
        TypeText(window_, keyword);
    }

    // Waits until the list area looks different from `before`; how many bytes differ then.
    int WaitForListChange(const std::string& before) {
        int differing = 0;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (differing == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(200ms);
            differing = DifferingBytes(before, CaptureArea(window_, kListArea));
        }
        return differing;
    }

    // Whether the demo site was asked for this path.
    bool SiteWasAskedFor(const std::string& path) {
        return ReadFile(log_).find("\"GET " + path + " HTTP/1.1\"") != std::string::npos;
    }

    std::optional<ChildProcess> demoSite_;
    std::filesystem::path log_;
};

struct Trigger {
    const char* name;
    bool pressEnter;  // Enter in the keyword box instead of a click on "搜索"
};

class SearchFrom : public Search, public ::testing::WithParamInterface<Trigger> {};

TEST_P(SearchFrom, RowsOfTheKeywordArriveInTheList) {
    Start();
    TypeKeyword("Silver");
    const std::string before = CaptureArea(window_, kListArea);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kListArea.width * kListArea.height * 3));
    if (GetParam().pressEnter) {
        PressKeys(window_, "Return");
    } else {
        ClickInWindow(window_, kSearchX, kSearchY);
    }
    // Rows of text cover a good part of the list, not a pixel or two of a focus frame.
    EXPECT_GT(WaitForListChange(before), 3000);
    EXPECT_TRUE(SiteWasAskedFor("/?s=%53%69%6C%76%65%72&p=1")) << ReadFile(log_);
    CloseAndConfirm();
}

INSTANTIATE_TEST_SUITE_P(Triggers, SearchFrom,
                         ::testing::Values(Trigger{"SearchButton", false},
                                           Trigger{"EnterInKeywordBox", true}),
                         [](const ::testing::TestParamInfo<Trigger>& trigger) {
                             return std::string(trigger.param.name);
                         });

}  // namespace
}  // namespace varnel::test
