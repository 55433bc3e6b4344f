#include "player/player_window.h"

#include "player/confirm_close.h"
#include "text/charset.h"
#include "text/url_codec.h"

namespace varnel {

namespace {

constexpr int kWindowX = 50;
constexpr int kWindowY = 50;
constexpr int kWindowWidth = 560;
constexpr int kWindowHeight = 466;
constexpr int kBrowserX = 10;
constexpr int kBrowserY = 36;
constexpr int kBrowserWidth = kWindowWidth - 20;
constexpr int kBrowserHeight = kWindowHeight - 50;
constexpr int kCaptionFlags = ui::kCaptionTitle | ui::kCaptionClose | ui::kCaptionMinimise;
constexpr ui::WindowEffect kWindowEffect = ui::WindowEffect::Drop;

}  // namespace

std::string PlayerPageAddress(std::string_view siteAddress, const std::string& magnetLink) {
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
    if (ui::IsWindowAlive(hostWindow_)) {
        Retarget(title, address);
        return;
    }
    hostWindow_ = ui::CreateHostWindow({}, title, kWindowX, kWindowY, kWindowWidth, kWindowHeight,
                                       ui::Show::Now);
    ui::ApplyWindowSkin(hostWindow_, ui::ReadWholeFile(ui::kSkinPicturePath), kCaptionFlags);
    webView_.CreateBrowser(hostWindow_, address, kBrowserX, kBrowserY, kBrowserWidth,
                           kBrowserHeight);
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
