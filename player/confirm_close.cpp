#include "player/confirm_close.h"

#include "text/charset.h"

namespace varnel {

namespace {

constexpr int kTwoButtons = 1;
constexpr std::int32_t kAnswerYes = 0;  // button 2, "是的"
constexpr int kYesButton = 2;
constexpr int kOpenEffect = 7;
constexpr int kCloseEffect = 1;

}  // namespace

std::int32_t ConfirmClose(ui::WindowHandle owner, const std::string& question) {
    ui::MessageBoxOptions box;
    box.owner = owner;
    box.text = question;
    box.buttonSet = kTwoButtons;
    box.icon = ui::kIconQuestion;
    box.captions = {Gbk("手贱了"), Gbk("是的")};
    box.focusedButton = kYesButton;
    box.centreOnOwner = true;
    box.openEffect = kOpenEffect;
    box.closeEffect = kCloseEffect;
    return ui::ShowToolkitMessageBox(box) == kAnswerYes ? ui::kMessageGoOn : 0;
}

std::int32_t HandleClosingMessage(ui::WindowHandle window, std::uint32_t message,
                                  const std::string& question) {
    switch (message) {
        case ui::kMessageDestroy:
            ui::PostQuitMessage(0);
            return ui::kMessageGoOn;
        case ui::kMessageClose:
            return ConfirmClose(window, question);
        default:
            return ui::kMessageGoOn;
    }
}

}  // namespace varnel
