// The web view on the real web engine: the browser child window, its navigation, its teardown
// with the parent window, the one-browser rule, what the engine refuses a page, and the page's
// context menu.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "player/web_view.h"
#include "tests/player/page_server.h"
#include "tests/player/player_test_support.h"
#include "tests/support/window_input.h"
#include "text/charset.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

// Reaches the engine's own calls, such as page() and url(). Gives nullptr when there is no view,
// or when it is of another type.
QWebEngineView* EngineView(const WebView& webView) {
    return qobject_cast<QWebEngineView*>(webView.View());
}

// Keeps a list of the host windows a test opens and closes them at its end. A WebView declared
// inside a test body is already destroyed by then, while one held as a fixture member still exists
// during TearDown.
class WebViewTest : public testing::Test {
  protected:
    // Each test starts with the counter as the program does.
    void SetUp() override { InitWebViewModule(); }

    void TearDown() override {
        std::vector<QPointer<QWidget>> widgets;
        for (const ui::WindowHandle window : windows_) {
            // Looked up before the close is requested; the QPointer turns null by itself when the
            // widget is deleted, which is what the wait below watches for.
            widgets.emplace_back(ui::WindowWidget(window));
            ui::RequestWindowClose(window);
        }
        // Deleted later by the toolkit, with the views they hold.
        WaitUntil([&widgets] {
            // A window that the test has closed and whose widget is gone counts as done.
            return std::all_of(widgets.begin(), widgets.end(),
                               [](const QPointer<QWidget>& widget) { return widget.isNull(); });
        });
    }

    // Each call opens another window, and tests rely on that to offer a second parent while the
    // first still lives.
    ui::WindowHandle NewHostWindow() {
        windows_.push_back(ui::CreateHostWindow({}, Gbk("宿主"), 40, 40, 600, 480, ui::Show::Now));
        return windows_.back();
    }

    std::string PageAddress(const std::string& hash) const {
        return server_.Address() + "/okapi.php" + hash;
    }

    // `count` is the total since the test began, not the number of new reports. Reports beyond it
    // also satisfy the wait, so tests that care compare the whole list afterwards.
    bool ReportArrives(std::size_t count) {
        return WaitUntil([&] { return server_.Reports().size() >= count; });
    }

    PageServer server_;
    std::vector<ui::WindowHandle> windows_;
};

// Width and height are either both set or both empty; empty stands for the call that leaves them
// to the defaults.
struct PlacementCase {
    const char* name;
    std::optional<int> width, height;
    std::uint32_t extendedStyle;
    QRect expectedRect;
    bool sunken;
};

void PrintTo(const PlacementCase& placement, std::ostream* out) {
    *out << placement.name;
}

class WebViewPlacementTest : public WebViewTest,
                             public testing::WithParamInterface<PlacementCase> {};

// Checks the geometry directly after CreateBrowser, without waiting, and then waits for the page's
// report as proof that the address was loaded too.
TEST_P(WebViewPlacementTest, MakesChildWindowAtItsRectangleAndLoadsTheAddress) {
    const PlacementCase& placement = GetParam();
    const ui::WindowHandle host = NewHostWindow();
    WebView webView;
    const std::string address = PageAddress("#!url=placed");
    // The short call passes neither size nor style. The first case therefore tests the defaults,
    // 400 x 300 with a sunken edge, and its own style value is not handed over.
    const bool created = placement.width
                             ? webView.CreateBrowser(host, address, 10, 36, *placement.width,
                                                     *placement.height, 0, placement.extendedStyle)
                             : webView.CreateBrowser(host, address, 10, 36);

    ASSERT_TRUE(created);
    EXPECT_TRUE(webView.HoldsWindow());
    EXPECT_EQ(webView.ChildId(), 501);
    ASSERT_NE(webView.Window(), nullptr);
    // The browser's window has to be a child of the host's widget, so its rectangle is relative to
    // the host and not to the screen.
    EXPECT_EQ(webView.Window()->parentWidget(), ui::WindowWidget(host));
    EXPECT_EQ(webView.Window()->geometry(), placement.expectedRect);
    EXPECT_TRUE(webView.Window()->isVisible());
    const auto* frame = qobject_cast<QFrame*>(webView.Window());
    ASSERT_NE(frame, nullptr);
    // An edge counts only if it is sunken and has a width, as a shadow on a frame of width 0 shows
    // nothing.
    EXPECT_EQ(frame->frameShadow() == QFrame::Sunken && frame->frameWidth() > 0, placement.sunken);
    ASSERT_NE(EngineView(webView), nullptr);
    // contentsRect() is the frame less its border, so the view fills the inside and leaves the
    // edge uncovered. Without a border it is the whole frame.
    EXPECT_EQ(webView.View()->geometry(), frame->contentsRect());

    ASSERT_TRUE(ReportArrives(1));
    EXPECT_EQ(server_.Reports().front(), "#!url=placed");
}

INSTANTIATE_TEST_SUITE_P(
    Placements, WebViewPlacementTest,
    testing::Values(
        PlacementCase{"DefaultSizeAndEdge", {}, {}, kClientEdge, QRect(10, 36, 400, 300), true},
        PlacementCase{"PlayerSize", 540, 416, kClientEdge, QRect(10, 36, 540, 416), true},
        PlacementCase{"NoClientEdge", 540, 416, 0, QRect(10, 36, 540, 416), false}),
    [](const testing::TestParamInfo<PlacementCase>& param) {
        return std::string(param.param.name);
    });

// That nothing loads can not be waited for, so a second browser with an address serves as the
// clock: once its report is in, the idle one has had the same time to load something.
TEST_F(WebViewTest, WithoutAddressNavigatesNowhere) {
    WebView idle;
    ASSERT_TRUE(idle.CreateBrowser(NewHostWindow(), std::nullopt, 10, 36));
    WebView reference;
    ASSERT_TRUE(reference.CreateBrowser(NewHostWindow(), PageAddress("#reference"), 10, 36));

    ASSERT_TRUE(ReportArrives(1));
    EXPECT_TRUE(idle.HoldsWindow());
    EXPECT_TRUE(EngineView(idle)->url().isEmpty());
    EXPECT_EQ(server_.Reports(), std::vector<std::string>{"#reference"})
        << "only the browser given an address loaded the page";
}

// Follows the counter through three attempts: 501 is created, 502 is used up by the refusal, and
// 503 is created after the first window was closed. In between, the refused call must change
// neither the view nor the number held.
TEST_F(WebViewTest, RefusesSecondBrowserWhileFirstLivesAndCountsEveryAttempt) {
    const ui::WindowHandle first = NewHostWindow();
    WebView webView;
    ASSERT_TRUE(webView.CreateBrowser(first, PageAddress("#first"), 10, 36));
    const QPointer<QWebEngineView> firstView = EngineView(webView);
    ASSERT_TRUE(ReportArrives(1));

    // Offered a window of its own, so the refusal comes from the browser still held and not from a
    // parent that is taken.
    EXPECT_FALSE(webView.CreateBrowser(NewHostWindow(), PageAddress("#refused"), 10, 36));
    EXPECT_EQ(webView.ChildId(), 501) << "the refused attempt leaves the browser held as it was";
    EXPECT_EQ(EngineView(webView), firstView.data());

    ui::RequestWindowClose(first);
    // Waits for the browser to notice the loss of its parent; after that, number and view have to
    // read as if none had been created.
    ASSERT_TRUE(WaitUntil([&] { return !webView.HoldsWindow(); }));
    EXPECT_TRUE(firstView.isNull()) << "the view goes with its parent window";
    EXPECT_EQ(webView.ChildId(), 0);
    EXPECT_EQ(webView.View(), nullptr);

    ASSERT_TRUE(webView.CreateBrowser(NewHostWindow(), PageAddress("#again"), 10, 36));
    EXPECT_EQ(webView.ChildId(), 503) << "the refused attempt took 502";
    ASSERT_TRUE(ReportArrives(2));
    // "#refused" is missing from the list because that address must not reach the server at all.
    EXPECT_EQ(server_.Reports(), (std::vector<std::string>{"#first", "#again"}));
}

// No event loop runs between the close request and the second CreateBrowser, so the old widgets
// are still waiting for their deletion. The call has to accept the new browser all the same, on
// the strength of the window being dead.
TEST_F(WebViewTest, BrowserOfDestroyedWindowIsGoneBeforeItsWidgetsAreDeleted) {
    const ui::WindowHandle first = NewHostWindow();
    WebView webView;
    ASSERT_TRUE(webView.CreateBrowser(first, PageAddress("#first"), 10, 36));
    const QPointer<QWebEngineView> firstView = EngineView(webView);
    ASSERT_TRUE(ReportArrives(1));

    // Destroyed at once (no closing effect), its widgets deleted only when a loop runs again.
    ui::RequestWindowClose(first);
    ASSERT_FALSE(ui::IsWindowAlive(first));

    ASSERT_TRUE(webView.CreateBrowser(NewHostWindow(), PageAddress("#second"), 10, 36));
    // Checked before any wait, so the old view must have been deleted by the time CreateBrowser
    // returned.
    EXPECT_TRUE(firstView.isNull());
    EXPECT_EQ(webView.ChildId(), 502);
    ASSERT_TRUE(ReportArrives(2));
    EXPECT_EQ(server_.Reports().back(), "#second");
}

// The inner block ends the WebView's life while its host stays open. The checks follow without a
// wait, so its destructor itself has to delete the browser's window and view, not leave them for a
// later turn of the loop.
TEST_F(WebViewTest, DestroyedWebViewTearsDownItsBrowserAndLeavesTheWindow) {
    const ui::WindowHandle host = NewHostWindow();
    QPointer<QWidget> browserWindow;
    QPointer<QWebEngineView> view;
    {
        WebView webView;
        ASSERT_TRUE(webView.CreateBrowser(host, PageAddress("#exit"), 10, 36));
        // The QPointers live outside the block, so they can tell of the deletion after the WebView
        // is gone.
        browserWindow = webView.Window();
        view = EngineView(webView);
        ASSERT_TRUE(ReportArrives(1));
    }
    EXPECT_TRUE(browserWindow.isNull());
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(ui::IsWindowAlive(host));
}

// Addresses that differ only after the "#" would normally just move within the loaded document.
// The page reports when it loads, so each rise of the count shows a new document, first for a
// changed fragment and then for the very same address.
TEST_F(WebViewTest, NavigateLoadsNewDocumentAlsoForFragmentChange) {
    WebView webView;
    ASSERT_TRUE(webView.CreateBrowser(NewHostWindow(), PageAddress("#!url=one"), 10, 36));
    ASSERT_TRUE(ReportArrives(1));

    webView.Navigate(PageAddress("#!url=two"));
    ASSERT_TRUE(ReportArrives(2));
    webView.Navigate(PageAddress("#!url=two"));
    ASSERT_TRUE(ReportArrives(3));

    EXPECT_EQ(server_.Reports(), (std::vector<std::string>{"#!url=one", "#!url=two", "#!url=two"}));
    EXPECT_EQ(webView.ChildId(), 501);
}

// Lets the page itself ask for a window, for notifications, for its location and for a download,
// and reads the outcome from its reports and from the profile.
TEST_F(WebViewTest, PageGetsNoWindowNoPermissionNoDownload) {
    WebView webView;
    ASSERT_TRUE(webView.CreateBrowser(NewHostWindow(), PageAddress("#refusals"), 10, 36));
    ASSERT_TRUE(ReportArrives(1));
    QWebEnginePage* page = EngineView(webView)->page();
    QWebEngineProfile* profile = page->profile();
    EXPECT_TRUE(profile->isOffTheRecord());

    std::optional<QWebEngineDownloadRequest::DownloadState> downloadState;
    // Slots run in the order they were connected, so this one sees the state after those connected
    // earlier have dealt with the request.
    QObject::connect(
        profile, &QWebEngineProfile::downloadRequested, webView.View(),
        [&](QWebEngineDownloadRequest* download) { downloadState = download->state(); });

    // Each probe posts a line of the form "subject:answer". window.open() returns null when no
    // window is given, and a geolocation error code of 1 means that permission was denied.
    const char* probes = R"(
        const report = (text) => fetch('/okapi-report', {method: 'POST', body: text});
        report('window:' + (window.open('/okapi.php#popup') === null));
        Notification.requestPermission().then((answer) => report('notification:' + answer));
        navigator.geolocation.getCurrentPosition(() => report('geolocation:granted'),
                                                 (error) => report('geolocation:' + error.code));
    )";
    page->runJavaScript(QString::fromUtf8(probes));
    // Four reports: one from loading the page and one from each of the three probes.
    ASSERT_TRUE(ReportArrives(4));
    std::vector<std::string> answers = server_.Reports();
    // The first report is the page's own hash. The others arrive in no fixed order, so they are
    // sorted before being compared.
    answers.erase(answers.begin());
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers,
              (std::vector<std::string>{"geolocation:1", "notification:denied", "window:true"}));

    page->runJavaScript(QStringLiteral("location.href = '/download.bin';"));
    ASSERT_TRUE(WaitUntil([&] { return downloadState.has_value(); }));
    EXPECT_EQ(*downloadState, QWebEngineDownloadRequest::DownloadCancelled);
    EXPECT_FALSE(QDir(profile->downloadPath()).exists(QStringLiteral("download.bin")));
    // Looks through all reports once more at the end, which gave a popup the time of the download
    // to load and report.
    for (const std::string& report : server_.Reports()) {
        EXPECT_NE(report, "#popup") << "no second window loaded the page";
    }
}

// The context menu open on the screen, or nullptr.
QMenu* OpenMenu() {
    // The cast gives nullptr both when no popup is open and when the open one is not a menu.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The defaulted comparison lets whole menus be compared as vectors, in order, with text and state
// together.
struct MenuEntry {
    std::string text;
    bool enabled;
    bool operator==(const MenuEntry&) const = default;
};

void PrintTo(const MenuEntry& entry, std::ostream* out) {
    *out << entry.text << (entry.enabled ? "" : " (disabled)");
}

// Leaves out separators and hidden actions, so a test compares what the user can see.
std::vector<MenuEntry> Entries(const QMenu* menu) {
    std::vector<MenuEntry> entries;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->isVisible()) {
            entries.push_back({action->text().toStdString(), action->isEnabled()});
        }
    }
    return entries;
}

// The complete menu in its fixed order; the flags say which entries are enabled. Since vectors are
// compared, an additional entry fails the test as well.
std::vector<MenuEntry> PlayerMenu(bool back, bool forward, bool reload, bool copy) {
    return {{"后退", back}, {"前进", forward}, {"重新加载", reload}, {"复制", copy}};
}

// The context menu of the player's page, opened with the right button and its entries chosen
// with the left one, through the window system's path.
class WebViewMenuTest : public WebViewTest {
  protected:
    void SetUp() override {
        WebViewTest::SetUp();
        // Created without an address, so that the load can be watched from its beginning once the
        // view is at hand.
        ASSERT_TRUE(webView_.CreateBrowser(NewHostWindow(), std::nullopt, 10, 36, 540, 416));
        view_ = EngineView(webView_);
        ASSERT_NE(view_, nullptr);
        bool loaded = false;
        QObject::connect(view_, &QWebEngineView::loadFinished, [&loaded](bool ok) { loaded = ok; });
        view_->setUrl(QUrl(QString::fromStdString(PageAddress("#!url=one"))));
        ASSERT_TRUE(WaitUntil([&] { return loaded; }));
        ASSERT_TRUE(ReportArrives(1));
        // The engine takes the pointer's input once the page is on screen: its second frame has
        // begun.
        RunScript(
            QStringLiteral("window.shown = false;"
                           "requestAnimationFrame(() => requestAnimationFrame(() => {"
                           "    window.shown = true; })); true"));
        // Asked again and again, because the flag is set by a later frame and not by the script
        // that requested it.
        ASSERT_TRUE(WaitUntil([&] { return RunScript(QStringLiteral("window.shown")).toBool(); }));
    }

    void TearDown() override {
        // A menu left open by a test that stopped midway would otherwise still be the active popup
        // when the next one looks for its own.
        if (QMenu* menu = OpenMenu()) {
            menu->close();
        }
        WebViewTest::TearDown();
    }

    // The menu opened by a right-click at `at` in the view (its centre by default), or nullptr.
    QMenu* RightClick(QPoint at = QPoint(-1, -1)) {
        // The engine's widget that takes the input is the view's focus proxy.
        QWidget* target = view_->focusProxy() != nullptr ? view_->focusProxy() : view_;
        ClickAt(target, at, 2);
        return WaitUntil([] { return OpenMenu() != nullptr; }) ? OpenMenu() : nullptr;
    }

    // Chooses the entry with this text in the open menu with the left button.
    void Choose(QMenu* menu, const std::string& text) {
        for (QAction* action : menu->actions()) {
            if (action->text().toStdString() == text) {
                // The entry's rectangle is in the menu's own coordinates, which is what a click on
                // the menu needs.
                ClickAt(menu, menu->actionGeometry(action).center());
                // Waits until the menu is gone, or the next RightClick could take the old menu for
                // a new one.
                ASSERT_TRUE(WaitUntil([] { return OpenMenu() == nullptr; }));
                return;
            }
        }
        ADD_FAILURE() << "no entry " << text;
    }

    // Comes without the "#": for an address ending in "#!url=two" it is "!url=two".
    std::string Fragment() const { return view_->url().fragment().toStdString(); }

    // Runs `script` in the page and waits for its answer.
    QVariant RunScript(const QString& script) {
        std::optional<QVariant> answer;
        view_->page()->runJavaScript(script, [&answer](const QVariant& value) { answer = value; });
        EXPECT_TRUE(WaitUntil([&] { return answer.has_value(); }));
        // After a failed wait this is an invalid QVariant, which reads as false or as an empty
        // list.
        return answer.value_or(QVariant());
    }

    WebView webView_;
    QPointer<QWebEngineView> view_;
};

TEST_F(WebViewMenuTest, HoldsThePlayersCommandsInChineseAndNothingElse) {
    QMenu* menu = RightClick();
    ASSERT_NE(menu, nullptr) << "no context menu opened";
    // Nothing to go back or forward to yet, nothing selected; no saving, no page source.
    EXPECT_EQ(Entries(menu), PlayerMenu(false, false, true, false));
}

TEST_F(WebViewMenuTest, GoesBackAndForwardInThePagesHistory) {
    // Setting the hash adds a history entry without loading the page, so there is no new report
    // and the test waits for the view's address instead.
    RunScript(QStringLiteral("location.hash = '#!url=two'; location.hash"));
    ASSERT_TRUE(WaitUntil([&] { return Fragment() == "!url=two"; }));

    QMenu* menu = RightClick();
    ASSERT_NE(menu, nullptr);
    // With two entries in the history and the second showing, only back is possible; after going
    // back it is the other way round.
    EXPECT_EQ(Entries(menu), PlayerMenu(true, false, true, false));
    Choose(menu, "后退");
    ASSERT_TRUE(WaitUntil([&] { return Fragment() == "!url=one"; })) << Fragment();

    menu = RightClick();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Entries(menu), PlayerMenu(false, true, true, false));
    Choose(menu, "前进");
    ASSERT_TRUE(WaitUntil([&] { return Fragment() == "!url=two"; })) << Fragment();
}

TEST_F(WebViewMenuTest, ReloadsThePage) {
    QMenu* menu = RightClick();
    ASSERT_NE(menu, nullptr);
    Choose(menu, "重新加载");
    // The first report is from SetUp, so the second can only come from the reload, which has to
    // keep the fragment.
    ASSERT_TRUE(ReportArrives(2)) << "the page loaded again";
    EXPECT_EQ(server_.Reports().back(), "#!url=one");
}

TEST_F(WebViewMenuTest, CopiesTheSelectedText) {
    // A known text beforehand, so that "playing" on the clipboard can only come from the copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Selects the page's word and answers where it stands.
    const QVariantList rect = RunScript(QStringLiteral(R"(
        (() => {
            const range = document.createRange();
            range.selectNodeContents(document.getElementById('state'));
            getSelection().removeAllRanges();
            getSelection().addRange(range);
            const box = range.getBoundingClientRect();
            return [box.left + box.width / 2, box.top + box.height / 2];
        })())"))
                                  .toList();
    // A script that failed gives an empty list, so the size is checked before the two coordinates
    // are read.
    ASSERT_EQ(rect.size(), 2);
    const QPoint word(qRound(rect[0].toDouble()), qRound(rect[1].toDouble()));

    // Clicks in the middle of the selected word, so that the menu opens on the selection.
    QMenu* menu = RightClick(word);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Entries(menu), PlayerMenu(false, false, true, true));
    Choose(menu, "复制");
    EXPECT_TRUE(WaitUntil([] {
        return QGuiApplication::clipboard()->text() == QStringLiteral("playing");
    })) << QGuiApplication::clipboard()->text().toStdString();

    // Without a selection there is nothing to copy.
    RunScript(QStringLiteral("getSelection().removeAllRanges(); true"));
    menu = RightClick();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Entries(menu), PlayerMenu(false, false, true, false));
}

}  // namespace
}  // namespace varnel::test
