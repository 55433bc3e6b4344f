#pragma once

// The stack of running message loops. RunMessageLoop (ui/message_loop.h) pushes a program loop; the
// message box and the popup menu mark their own nested loops with ModalLoopScope.
//
// A quit request ends the innermost program loop running when it is taken. A quit taken while
// a modal loop is innermost, or while the innermost loop is already ending, is held and posted
// again when that loop has ended, so it is never lost and never dismisses a question the user
// has not answered. A quit taken while no loop runs ends the next RunMessageLoop at once.

namespace varnel::ui::detail {

class ModalLoopScope {
  public:
    ModalLoopScope();
    ~ModalLoopScope();
    ModalLoopScope(const ModalLoopScope&) = delete;
    ModalLoopScope& operator=(const ModalLoopScope&) = delete;
};

// Forgets every loop and held quit (the toolkit is shutting down).
void ResetMessageLoops();

}  // namespace varnel::ui::detail
