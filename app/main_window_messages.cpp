/*
 * Supplies the wording of the main window's closing question and leaves the handling of messages
 * to HandleClosingMessage, returning its result.
 */
#include "app/main_window_messages.h"

#include "player/confirm_close.h"
#include "text/charset.h"
#include "ui/handles.h"

namespace varnel {

std::string MainCloseQuestion() {
    return Gbk("老衲写的这么辛苦,你真的要\r\n退出程序吗?");
}

std::int32_t MainWindowMessageHandler(ui::WindowHandle window, std::uint32_t message,
                                      std::uintptr_t /*wParam*/, std::intptr_t /*lParam*/) {
    // The question is built for every message, whether or not it is asked.
    return HandleClosingMessage(window, message, MainCloseQuestion());
}

}  // namespace varnel
