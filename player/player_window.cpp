/*
 * Opens the player window, fits it into the work area and embeds a browser showing the page for
 * the chosen link. OpenPlayer either builds a new window and blocks in its own message loop, or,
 * while the last window is alive, hands the new title and address to Retarget and returns.
 * PlayerMessageHandler ends that loop when the window is destroyed.
 */
#include "player/player_window.h"

#include <algorithm>
#include <utility>

#include "player/confirm_close.h"
#include "text/charset.h"
#include "text/url_codec.h"
#include "ui/desktop.h"
#include "ui/message_loop.h"
#include "ui/windows.h"

namespace varnel {

namespace {

constexpr int kWindowX = 50;
constexpr int kWindowY = 50;
constexpr int kWindowWidth = 560;
constexpr int kWindowHeight = 466;
constexpr int kBrowserX = 10;
constexpr int kBrowserY = 36;
// The browser leaves this much of the window's width and height to its frame.
constexpr int kBrowserFrameWidth = 20;
constexpr int kBrowserFrameHeight = 50;
constexpr int kCaptionFlags = ui::kCaptionTitle | ui::kCaptionClose | ui::kCaptionMinimise;
constexpr ui::WindowEffect kWindowEffect = ui::WindowEffect::Drop;

// The start and length of a window along one side of the area: as wanted where it fits.
std::pair<int, int> FitInto(int start, int length, int areaStart, int areaLength) {
    // Taken first because the clamp below needs an upper bound no smaller than its lower one. A
    // length of 560 in an area of 500 starting at 0 gives {0, 500}.
    if (length >= areaLength) {
        return {areaStart, areaLength};
    }
    // The last start that still fits is the upper bound: for length 560 in an area of 600 from 0
    // that is 40, so a wanted start of 50 becomes 40.
    return {std::clamp(start, areaStart, areaStart + areaLength - length), length};
}

}  // namespace

ui::ScreenArea PlayerPlace(const ui::ScreenArea& workArea) {
    const ui::ScreenArea wanted{kWindowX, kWindowY, kWindowWidth, kWindowHeight};
    if (workArea.width <= 0 || workArea.height <= 0) {
        return wanted;
    }
    const auto [x, width] = FitInto(wanted.x, wanted.width, workArea.x, workArea.width);
    const auto [y, height] = FitInto(wanted.y, wanted.height, workArea.y, workArea.height);
    return ui::ScreenArea{x, y, width, height};
}

std::string PlayerPageAddress(std::string_view siteAddress, const std::string& magnetLink) {
    // The link sits behind "#", in the fragment, so moving to another link changes nothing else in
    // the address; Navigate therefore has to load a new document.
    return std::string(siteAddress) + "/okapi.php#!url=" + LinkEncode(magnetLink);
}

std::int32_t PlayerMessageHandler(ui::WindowHandle window, std::uint32_t message,
                                  std::uintptr_t /*wParam*/, std::intptr_t /*lParam*/) {
    return HandleClosingMessage(window, message, Gbk("你真的要关闭播放器吗？"));
}

PlayerWindow::PlayerWindow() = default;

PlayerWindow::~PlayerWindow() = default;

void PlayerWindow::OpenPlayer(const PlaySelection& selection) {
    const std::string title = Gbk("正在播放：") + selection.name;
    const std::string address = PlayerPageAddress(siteAddress, selection.magnetLink);
    // hostWindow_ keeps its old handle after the window is gone, so only this liveness check tells
    // an open player from a closed one.
    if (ui::IsWindowAlive(hostWindow_)) {
        Retarget(title, address);
        return;
    }
    // On Wayland the compositor places the window; its size is the program's there too.
    const ui::ScreenArea place = PlayerPlace(ui::GetWorkArea());
    hostWindow_ =
        ui::CreateHostWindow({}, title, place.x, place.y, place.width, place.height, ui::Show::Now);
    ui::ApplyWindowSkin(hostWindow_, ui::ReadWholeFile(ui::kSkinPicturePath), kCaptionFlags);
    // One web view serves every opening: CreateBrowser first drops a browser left in a destroyed
    // window, and refuses while it still holds one. At full size the browser is 540 by 416.
    webView_.CreateBrowser(hostWindow_, address, kBrowserX, kBrowserY,
                           place.width - kBrowserFrameWidth, place.height - kBrowserFrameHeight);
    ui::ShowWindowAnimated(hostWindow_, kWindowEffect);
    ui::SetCloseAnimation(hostWindow_, kWindowEffect);
    ui::SetWindowMessageHandler(hostWindow_, PlayerMessageHandler);
    ui::RunMessageLoop();
}

void PlayerWindow::Retarget(const std::string& title, const std::string& address) {
    ui::SetWindowTitle(hostWindow_, title);
    ui::BringWindowToFront(hostWindow_);
    webView_.Navigate(address);
}

}  // namespace varnel
