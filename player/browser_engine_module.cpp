// The web engine module: Qt WebEngine behind the BrowserEngine interface. It runs with an
// off-the-record profile and loads only the page it is pointed at and what that page loads
// itself: no new windows, no downloads, no permissions.

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QUrl>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "player/browser_engine.h"

namespace varnel {

namespace {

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

// A view whose context menu holds what a player needs: going back and forward in the page's
// history, reloading, and copying the selected text. The engine's own menu would offer saving
// the page and showing its source besides. The actions are the page's, which keep their state
// (nothing to go back to, a load running) and take their texts from Qt's translations.
class PlayerView : public QWebEngineView {
  public:
    using QWebEngineView::QWebEngineView;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QWebEnginePage* page = this->page();
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(page->action(QWebEnginePage::Back));
        menu->addAction(page->action(QWebEnginePage::Forward));
        menu->addAction(page->action(QWebEnginePage::Reload));
        menu->addSeparator();
        QAction* copy = page->action(QWebEnginePage::Copy);
        const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
        copy->setEnabled(request != nullptr && !request->selectedText().isEmpty());
        menu->addAction(copy);
        menu->popup(event->globalPos());
    }
};

class WebEngine final : public BrowserEngine {
  public:
    QWidget* CreateView(QWidget* parent) override {
        auto* view = new PlayerView(parent);
        view->setPage(new RestrictedPage(BrowserProfile(), view));
        return view;
    }

    void Load(QWidget* view, const QUrl& url) override {
        if (auto* engineView = qobject_cast<QWebEngineView*>(view)) {
            engineView->setUrl(url);
        }
    }

    void LoadAsNewDocument(QWidget* view, const QUrl& url) override {
        auto* engineView = qobject_cast<QWebEngineView*>(view);
        if (engineView == nullptr) {
            return;
        }
        QWebEnginePage* previous = engineView->page();
        engineView->setPage(new RestrictedPage(BrowserProfile(), engineView));
        previous->deleteLater();
        engineView->setUrl(url);
    }
};

}  // namespace

}  // namespace varnel

extern "C" Q_DECL_EXPORT varnel::BrowserEngine* VarnelBrowserEngine() {
    static varnel::WebEngine engine;
    return &engine;
}
