#pragma once

// Helpers of the ui tests: GBK texts from UTF-8 source text, waiting on the event loop, acting
// on a message box once it has opened, and real input through the window system's path
// (tests/support/window_input.h).

#include <QObject>
#include <QPoint>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/event_wait.h"
#include "tests/support/window_input.h"
#include "ui/handles.h"

class QWidget;

namespace varnel::test {

// GBK bytes of a UTF-8 source text.
std::string G(const char* utf8);

// Processes events for `ms` milliseconds, and at least once. Only for letting what should not
// happen show itself: what should happen is waited for with WaitUntil.
void ProcessEventsFor(int ms);

// Runs `action` on the message box once it is open and its opening effect has ended. Polls from
// a timer, so it works from inside the box's own loop.
void WhenMessageBoxOpens(std::function<void(QWidget* box)> action);

// Counts the paint events that reach a widget while it lives.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* watched);
    int count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A window with a message handler that records what it receives.
struct RecordedWindow {
    explicit RecordedWindow(ui::WindowHandle window) : handle(window) {}
    ui::WindowHandle handle;
    std::vector<std::uint32_t> messages;
    std::int32_t closeAnswer = ui::kMessageGoOn;
};
void RecordMessages(RecordedWindow& window);

}  // namespace varnel::test
