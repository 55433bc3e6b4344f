#pragma once

// Helpers for the player tests: bounded waits, scripted steps that run inside whatever message
// loop is running, and the toolkit's message box.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/event_wait.h"

class QWidget;

namespace varnel::test {

// Runs `action` from the event loop, soon, in whichever loop is running then.
void Later(std::function<void()> action);

// Steps, each run once its condition holds, one after the other, from a timer that keeps ticking
// inside nested message loops; an action may itself run a nested loop. A step that does not come
// due within kPatience ends the test program with a message naming it: a loop that nobody ends
// can not be left any other way.
class Script {
  public:
    struct Step {
        std::string name;
        std::function<bool()> due;
        std::function<void()> action;
    };

    explicit Script(std::vector<Step> steps);
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    bool Finished() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The open message box, or nullptr.
QWidget* OpenMessageBox();
// Clicks button 1 (rightmost) or 2 of the open message box; false without one.
bool ClickMessageBoxButton(int button);
// Presses Esc in the open message box; false without one.
bool PressEscInMessageBox();
// The open message box's text, title and button captions, as UTF-8.
std::string MessageBoxText();
std::string MessageBoxTitle();
std::string MessageBoxButtonCaption(int button);
// The number of the button that holds the focus in the open message box, 0 for none.
int MessageBoxFocusedButton();

}  // namespace varnel::test
