/*
 * Puts a question between a window's close request and its closing, and ends the running message
 * loop once the window is destroyed. HandleClosingMessage sorts the messages and returns
 * ConfirmClose's answer unchanged to the toolkit; nothing is kept between calls.
 */
#include "player/confirm_close.h"

#include "text/charset.h"
#include "ui/message_box.h"
#include "ui/message_loop.h"

namespace varnel {

namespace {

// "手贱了" is button 1, answering kBoxAnswerCancel; "是的" is button 2, answering kBoxAnswerOk.
constexpr int kYesButton = 2;

}  // namespace

std::int32_t ConfirmClose(ui::WindowHandle owner, const std::string& question) {
    ui::MessageBoxOptions box;
    box.owner = owner;
    box.text = question;
    box.buttonSet = ui::ButtonSet::OkCancel;
    box.icon = ui::BoxIcon::Question;
    // Captions go by position: the first labels button 1, which answers Cancel, so swapping them
    // would reverse what the user's choice means.
    box.captions = {Gbk("手贱了"), Gbk("是的")};
    box.focusedButton = kYesButton;
    box.centreOnOwner = true;
    box.openEffect = ui::WindowEffect::Drop;
    box.closeEffect = ui::WindowEffect::Fade;
    return ui::ShowToolkitMessageBox(box) == ui::kBoxAnswerOk ? ui::kMessageGoOn : 0;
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
