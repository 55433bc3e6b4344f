#pragma once

// The user's input held while the program waits with live windows (ui/live_wait.h).
//
// While a wait runs, every spontaneous input event that reaches one of the program's windows
// (keys, mouse buttons and moves, the wheel, double clicks, context-menu requests, touch and
// tablet) is taken at its QWindow and kept, in order, and so is an input method's text, which
// goes to the focus object straight. When the last wait has ended the events go back to the
// QWindow they were sent to (the text to the focus object of then), one per turn of the event
// loop, so that Qt routes them as it would have (focus, popups, modal boxes, implicit grabs);
// input that arrives while any are still waiting is kept behind them.
//
// Live during a wait: a press on a host window's skin background or caption buttons and the
// moves and release that follow it (dragging and minimising a window); Esc in any window, which
// abandons the running waits; and close requests, which abandon them too and are then taken in
// their place in the input, after the wait.

#include "ui/toolkit.h"

namespace varnel::ui::detail {

// A running wait, as the hold sees it.
class HeldWait {
  public:
    // Stop waiting as soon as possible; the wait is over for its owner.
    virtual void Abandon() = 0;

  protected:
    ~HeldWait() = default;
};

// Starts holding the input (at the toolkit's start) and forgets everything held (at its end).
void InstallInputHold();
void RemoveInputHold();

void BeginHolding(HeldWait& wait);
void EndHolding(HeldWait& wait);

// A close request of `window`: while a wait runs, the waits are abandoned and the request is held
// in its place in the input; true then. False when no wait runs: the request goes on now.
bool HoldCloseRequest(WindowHandle window);

}  // namespace varnel::ui::detail
