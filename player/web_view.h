#pragma once

// An embedded web browser as a child window of a toolkit host window. The web engine is loaded
// and started with the first browser made, not before (player/browser_engine.h); it runs with an
// off-the-record profile and loads only the page it is pointed at and what that page loads itself:
// no new windows, no downloads, no permissions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/handles.h"

class QWidget;

namespace varnel {

// The extended style that draws a sunken edge around the browser.
inline constexpr std::uint32_t kClientEdge = 0x200;

// Start-up step, once, after ui::InitToolkit and before any window: sets the child identifier
// counter to 500 and prepares the web engine's process settings without starting the engine.
void InitWebViewModule();

class WebView {
  public:
    WebView();
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    // Makes the browser child window at (x, y) of `parent` and navigates it to `address` when one
    // is given. False when this web view still holds a browser or the parent is gone; the child
    // identifier counter advances in every case. The browser is destroyed with its parent.
    // Of the style bits only the client edge (a sunken frame) means anything to this browser.
    bool CreateBrowser(ui::WindowHandle parent, const std::optional<std::string>& address, int x,
                       int y, int width = 400, int height = 300, std::uint32_t extraStyle = 0,
                       std::uint32_t extendedStyle = kClientEdge);
    bool CreateBrowser(QWidget* parent, const std::optional<std::string>& address, int x, int y,
                       int width = 400, int height = 300, std::uint32_t extraStyle = 0,
                       std::uint32_t extendedStyle = kClientEdge);

    // Loads `address` (GBK) as a new document, also when it differs from the current address in
    // its fragment only. Does nothing without a browser.
    void Navigate(const std::string& address);

    bool HoldsWindow() const;
    // The child identifier of the browser held; 0 when none.
    int ChildId() const;
    // The browser's child window (the framed host of the view) and the view, a QWebEngineView;
    // nullptr when none. A child window without a view when the web engine could not be loaded.
    QWidget* Window() const;
    QWidget* View() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace varnel
