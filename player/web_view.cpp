#include "player/web_view.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFrame>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include "player/browser_engine_loader.h"
#include "text/charset.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel {

namespace {

int NextControlId = 500;

// Everything the engine would fetch on its own behalf rather than the page's: updates, sync,
// pings, background requests.
constexpr const char* kChromiumFlags =
    "--disable-background-networking --disable-component-update --disable-sync --no-first-run "
    "--no-pings";

constexpr int kClientEdgeWidth = 2;

// The engine's view, filling `window`; nullptr, and an empty framed area, when the engine could
// not be loaded.
QWidget* AddView(QFrame* window) {
    BrowserEngine* engine = LoadBrowserEngine();
    if (engine == nullptr) {
        return nullptr;
    }
    QWidget* view = engine->CreateView(window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return view;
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
    QPointer<QWidget> view;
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

    state_->window = window;
    state_->view = AddView(window);
    state_->childId = childId;
    state_->windowGone = QObject::connect(window, &QObject::destroyed,
                                          [state = state_.get()] { state->ReleaseWindow(); });
    window->show();

    if (address && state_->view) {
        LoadBrowserEngine()->Load(state_->view, AddressUrl(*address));
    }
    return true;
}

void WebView::Navigate(const std::string& address) {
    if (state_->view == nullptr) {
        return;
    }
    // The player page reads its fragment when it loads.
    LoadBrowserEngine()->LoadAsNewDocument(state_->view, AddressUrl(address));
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

QWidget* WebView::View() const {
    return state_->view;
}

}  // namespace varnel
