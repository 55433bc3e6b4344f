#pragma once

// The user's input while the program waits with live windows (ui/live_wait.h).
//
// While a wait runs, the input goes where it is sent, except the input to the controls that the
// wait holds (and to what lies in them): every spontaneous input event for them that reaches one
// of the program's windows (keys while one of them has the focus; presses, double clicks and the
// moves and releases that follow a press on one of them; the wheel and touches over them;
// context-menu requests; an input method's text, which goes to the focus object straight) is
// taken at its QWindow and kept, in order. When the last wait has ended the events go on, one per
// turn of the event loop: pointer events to the QWindow they were sent to, so that Qt routes them
// as it would have (popups, modal boxes, implicit grabs); keys to the widget that had the focus
// when they came. Input for those controls that arrives while any are still waiting is kept
// behind them. A wait that is abandoned drops what is held for its controls: that input was meant
// for what the wait would have brought.
//
// Esc in any window abandons the running waits and stops them (their owners drop what they keep
// for after them), unless a popup is open, which it closes as always; close requests abandon them
// too and are then taken after them, in their place among the input held.

#include "ui/toolkit.h"

class QWidget;

namespace varnel::ui::detail {

// A running wait, as the hold sees it.
class HeldWait {
  public:
    // Stop waiting as soon as possible; the wait is over for its owner.
    virtual void Abandon() = 0;
    // Esc: abandoned, and its owner drops what it keeps for after the wait.
    virtual void Stop() = 0;
    // The control of the wait's own that the widget is or lies in, whose input waits for the
    // end of the wait; nullptr for none.
    virtual QWidget* HeldControlOf(const QWidget& widget) const = 0;

  protected:
    ~HeldWait() = default;
};

// Starts holding the input (at the toolkit's start) and forgets everything held (at its end).
void InstallInputHold();
void RemoveInputHold();

void BeginHolding(HeldWait& wait);
void EndHolding(HeldWait& wait);
// The owner gives the wait up: abandoned, and the input held for it dropped.
void AbandonHeldWait(HeldWait& wait);

// A close request of `window`: while a wait runs, the waits are abandoned and the request is held
// in its place in the input; true then. False when no wait runs: the request goes on now.
bool HoldCloseRequest(WindowHandle window);

}  // namespace varnel::ui::detail
