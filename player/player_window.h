#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "player/play_selection.h"
#include "player/settings.h"
#include "player/web_view.h"
#include "ui/windows.h"

namespace varnel {

// The player page's address for a magnet link (GBK): the site, "/okapi.php#!url=" and the link
// encoded with LinkEncode.
std::string PlayerPageAddress(std::string_view siteAddress, const std::string& magnetLink);

// Where the player window opens and how large: at (50, 50) with 560 × 466, moved into the work
// area where it would reach out of it, and made as small as the area where it is larger (a small
// screen, a large scale factor). An empty area leaves it as it is.
ui::ScreenArea PlayerPlace(const ui::ScreenArea& workArea);

// The player window's message handler: confirms a close request with the player's question, ends
// the player's message loop when the window is destroyed.
std::int32_t PlayerMessageHandler(ui::WindowHandle window, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam);

// The player window with its embedded browser, pointed at the player service's page for the hit
// it is opened on. One instance for the whole run; it shows one window at a time.
class PlayerWindow {
  public:
    PlayerWindow();
    ~PlayerWindow();
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // Opens the player on the selection's link and name and runs its own message loop until that
    // loop ends; the selection is read once, when the call starts. While a player window is open
    // it is retargeted instead: brought to the front with the new title and loaded with the new
    // link, and the call returns at once.
    void OpenPlayer(const PlaySelection& selection);

    // The window made by the latest opening; not cleared when the window is gone.
    ui::WindowHandle HostWindow() const { return hostWindow_; }
    WebView& Browser() { return webView_; }

    // The player service the page address is built on. Tests point it at a loopback server.
    std::string siteAddress{PlayerSiteAddress};

  private:
    void Retarget(const std::string& title, const std::string& address);

    WebView webView_;
    ui::WindowHandle hostWindow_;
};

}  // namespace varnel
