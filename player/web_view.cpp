#include "player/web_view.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFrame>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "text/charset.h"
#include "ui/qt_bridge.h"

namespace varnel {

namespace {

int NextControlId = 500;

// Everything the engine would fetch on its own behalf rather than the page's: updates, sync,
// pings, background requests.
constexpr const char* kChromiumFlags =
    "--disable-background-networking --disable-component-update --disable-sync --no-first-run "
    "--no-pings";

constexpr int kClientEdgeWidth = 2;

// A page that opens no windows and is granted no permission.
class RestrictedPage : public QWebEnginePage {
  public:
    RestrictedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
    }

  protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

void RestrictSettings(QWebEngineSettings* settings) {
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    // magnet: and other foreign schemes would otherwise be handed to whatever program the
    // desktop has registered for them.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

// One profile for every browser of the run, made on first use: off the record, so nothing is
// written to disk, and it refuses every download.
QWebEngineProfile* BrowserProfile() {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->setSpellCheckEnabled(false);
        QObject::connect(profile, &QWebEngineProfile::downloadRequested,
                         [](QWebEngineDownloadRequest* download) { download->cancel(); });
        RestrictSettings(profile->settings());
    }
    return profile;
}

QUrl AddressUrl(const std::string& address) {
    return QUrl(QString::fromStdString(GbkToUtf8(address)), QUrl::TolerantMode);
}

}  // namespace

void InitWebViewModule() {
    NextControlId = 500;
    if (geteuid() == 0) {
        // The engine's sandbox refuses to start as root.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    } else {
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kChromiumFlags);
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
}

struct WebView::State {
    QPointer<QFrame> window;
    QPointer<QWebEngineView> view;
    QMetaObject::Connection windowGone;
    ui::WindowHandle parent;
    int childId = 0;

    // The toolkit deletes a destroyed window's widgets only when its loop next runs; a browser
    // in a window that is already destroyed is gone all the same.
    void DropIfParentDestroyed() {
        if (window && parent && !ui::IsWindowAlive(parent)) {
            delete window.data();
        }
    }

    void ReleaseWindow() {
        QObject::disconnect(windowGone);
        window = nullptr;
        view = nullptr;
        parent = {};
        childId = 0;
    }
};

WebView::WebView() : state_(std::make_unique<State>()) {}

WebView::~WebView() {
    QPointer<QFrame> window = state_->window;
    state_->ReleaseWindow();
    if (window && QCoreApplication::instance()) {
        delete window.data();
    }
}

bool WebView::CreateBrowser(ui::WindowHandle parent, const std::optional<std::string>& address,
                            int x, int y, int width, int height, std::uint32_t extraStyle,
                            std::uint32_t extendedStyle) {
    state_->DropIfParentDestroyed();
    const bool created = CreateBrowser(ui::WindowWidget(parent), address, x, y, width, height,
                                       extraStyle, extendedStyle);
    if (created) {
        state_->parent = parent;
    }
    return created;
}

bool WebView::CreateBrowser(QWidget* parent, const std::optional<std::string>& address, int x,
                            int y, int width, int height, std::uint32_t /*extraStyle*/,
                            std::uint32_t extendedStyle) {
    const int childId = ++NextControlId;
    if (HoldsWindow() || parent == nullptr) {
        return false;
    }
    auto* window = new QFrame(parent);
    if ((extendedStyle & kClientEdge) != 0) {
        window->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        window->setLineWidth(kClientEdgeWidth);
    }
    window->setGeometry(x, y, width, height);

    auto* view = new QWebEngineView(window);
    view->setPage(new RestrictedPage(BrowserProfile(), view));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    state_->window = window;
    state_->view = view;
    state_->childId = childId;
    state_->windowGone = QObject::connect(window, &QObject::destroyed,
                                          [state = state_.get()] { state->ReleaseWindow(); });
    window->show();

    if (address) {
        view->setUrl(AddressUrl(*address));
    }
    return true;
}

void WebView::Navigate(const std::string& address) {
    QWebEngineView* view = state_->view;
    if (view == nullptr) {
        return;
    }
    // A fresh page, so that an address differing from the current one in its fragment alone is
    // loaded as a new document too, rather than only scrolled to: the player page reads its
    // fragment when it loads.
    QWebEnginePage* previous = view->page();
    view->setPage(new RestrictedPage(BrowserProfile(), view));
    previous->deleteLater();
    view->setUrl(AddressUrl(address));
}

bool WebView::HoldsWindow() const {
    return state_->window != nullptr;
}

int WebView::ChildId() const {
    return state_->childId;
}

QWidget* WebView::Window() const {
    return state_->window;
}

QWebEngineView* WebView::View() const {
    return state_->view;
}

}  // namespace varnel
