#pragma once

// The web engine's side of the web view, built as a module of its own and loaded with the first
// browser: linking Qt WebEngine into the program would have Qt set up OpenGL context sharing, and
// with it a software renderer, at every start, player or not.

class QUrl;
class QWidget;

namespace varnel {

// What the web view asks of the engine. The module holds one instance for the whole run.
class BrowserEngine {
  public:
    virtual ~BrowserEngine() = default;

    // A new browser view as a child of `parent`, on the run's restricted profile.
    virtual QWidget* CreateView(QWidget* parent) = 0;
    // Loads `url` in `view`, a view made by CreateView.
    virtual void Load(QWidget* view, const QUrl& url) = 0;
    // Loads `url` in `view` on a fresh page, so that an address differing from the current one in
    // its fragment alone is loaded as a new document too, rather than only scrolled to.
    virtual void LoadAsNewDocument(QWidget* view, const QUrl& url) = 0;
};

}  // namespace varnel

// The module's entry point, looked up by this name: the module's engine, which the module owns.
extern "C" varnel::BrowserEngine* VarnelBrowserEngine();
inline constexpr const char* kBrowserEngineEntry = "VarnelBrowserEngine";
