#pragma once

// The toolkit's modal message box.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/handles.h"

namespace varnel::ui {

// What the box answers: the clicked button's value, or kBoxAnswerCancel when it was closed
// without a button.
inline constexpr std::int32_t kBoxAnswerOk = 0;
inline constexpr std::int32_t kBoxAnswerCancel = 1;

// The box's buttons, button 1 first; button 1 stands rightmost.
enum class ButtonSet : int {
    Ok = 0,        // "确定" answering kBoxAnswerOk
    OkCancel = 1,  // "取消" answering kBoxAnswerCancel, then "确定" answering kBoxAnswerOk
};

enum class BoxIcon : int { None = 0, Question = 32 };

struct MessageBoxOptions {
    WindowHandle owner;
    std::string text;
    ButtonSet buttonSet = ButtonSet::Ok;
    BoxIcon icon = BoxIcon::None;
    std::vector<std::string> captions;  // replace the set's captions by position, button 1 first
    int focusedButton = 0;              // 1-based, 0 for the default
    bool centreOnOwner = true;
    WindowEffect openEffect = WindowEffect::Drop;
    WindowEffect closeEffect = WindowEffect::Fade;
    std::optional<std::string> title;  // default "提示："
    bool beep = true;
};
// Modal: until it closes, no mouse or keyboard input reaches the other windows. Returns the
// clicked button's value, kBoxAnswerCancel when closed otherwise (Esc, its close button).
std::int32_t ShowToolkitMessageBox(const MessageBoxOptions& options);

}  // namespace varnel::ui
