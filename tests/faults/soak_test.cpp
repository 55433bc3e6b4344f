// A soak through the real main window: 1,000 searches and page changes in a row, driven by mouse
// clicks on its buttons, against the demo site on loopback. The process's anonymous resident
// memory (its heap and anonymous maps) after a warm-up and at the end may differ by at most 5 MB.

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/demo_site.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/process_status.h"
#include "text/charset.h"
#include "ui/controls.h"
#include "ui/list_view.h"

namespace varnel::test {
namespace {

constexpr int kWarmUpActions = 100;
constexpr int kSoakActions = 1000;
constexpr std::size_t kMostGrowth = 5u << 20;
constexpr int kHitsPerDemoPage = 20;
constexpr std::chrono::minutes kLoopTimeout{10};

// AddressSanitizer holds freed memory back in its quarantine, so resident memory says nothing
// there; its leak check at exit takes the place of the bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryIsMeasurable = false;
#else
constexpr bool kMemoryIsMeasurable = true;
#endif
#else
constexpr bool kMemoryIsMeasurable = true;
#endif

// Memory the process holds, after the allocator has handed back what it can. File-backed pages
// are left out: they are library code and fonts paged in the first time a path runs (a load slow
// enough to show the list's busy look pages in its font and painting code, a fast one does not),
// shared with other processes and given back under pressure, so they step up on a loaded machine
// without anything being held.
struct Resident {
    std::size_t anonymous = 0;
    std::size_t fileBacked = 0;
};

Resident ResidentBytes() {
    malloc_trim(0);
    return {StatusBytes("RssAnon"), StatusBytes("RssFile")};
}

double Megabytes(std::size_t bytes) {
    return static_cast<double>(bytes) / 1e6;
}

class Soak {
  public:
    explicit Soak(const MainWindow& window) : window_(window) {}

    // One user action: every tenth a new search (with one of a few keywords), the others a page
    // forward, or back when the previous page button is enabled and it is the turn of one.
    void Act(int step) {
        static const char* const keywords[] = {"Silver", "星河", "1080p", "第2季", "", "Tide 2019"};
        if (step % 10 == 0) {
            ui::SetEditText(window_.keywordEdit, Gbk(keywords[(step / 10) % std::size(keywords)]));
            Click(window_.searchButton);
            ++searches_;
        } else if (step % 3 == 0 && !ui::IsControlDisabled(window_.previousPageButton)) {
            Click(window_.previousPageButton);
        } else {
            Click(window_.nextPageButton);
        }
        const int rows = ui::GetListRowCount(window_.resultList);
        EXPECT_LE(rows, kHitsPerDemoPage);
        rowsSeen_ += rows;
    }

    int Searches() const { return searches_; }
    long RowsSeen() const { return rowsSeen_; }

  private:
    static void Click(ui::Button button) { QTest::mouseClick(Widget(button), Qt::LeftButton); }

    const MainWindow& window_;
    int searches_ = 0;
    long rowsSeen_ = 0;
};

class SoakTest : public ::testing::Test {
  protected:
    // Builds the main window, runs `body` in its message loop, then closes it as a user would.
    void RunMainWindow(const std::function<void()>& body) {
        test::RunMainWindow(objects_, body, kLoopTimeout);
    }

    MainWindowObjects objects_;
};

TEST_F(SoakTest, ThousandSearchesAndPageChangesKeepMemoryFlat) {
    const DemoSite site;
    ASSERT_FALSE(site.address().empty()) << "the demo site did not start";
    objects_.search.siteAddress = site.address();
    Resident warm;
    Resident end;
    long rowsSeen = 0;
    RunMainWindow([&] {
        Soak soak(objects_.window);
        for (int step = 0; step < kWarmUpActions; ++step) {
            soak.Act(step);
        }
        warm = ResidentBytes();
        for (int step = 0; step < kSoakActions; ++step) {
            soak.Act(step);
        }
        end = ResidentBytes();
        rowsSeen = soak.RowsSeen();
    });
    std::printf(
        "soak: %d actions after %d of warm-up; anonymous resident %.1f MB after warm-up, %.1f MB "
        "at the end (file-backed %.1f and %.1f MB), %ld rows shown\n",
        kSoakActions, kWarmUpActions, Megabytes(warm.anonymous), Megabytes(end.anonymous),
        Megabytes(warm.fileBacked), Megabytes(end.fileBacked), rowsSeen);
    RecordProperty("anonymous_rss_after_warm_up_bytes", std::to_string(warm.anonymous));
    RecordProperty("anonymous_rss_at_end_bytes", std::to_string(end.anonymous));
    EXPECT_GT(rowsSeen, 0) << "the searches found nothing: the demo site was not reached";
    if (kMemoryIsMeasurable) {
        EXPECT_LE(end.anonymous, warm.anonymous + kMostGrowth)
            << "anonymous resident memory grew by more than 5 MB";
    }
}

}  // namespace
}  // namespace varnel::test
