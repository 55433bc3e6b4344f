#pragma once

// Waiting for the network on the GUI thread while the windows stay live, and work on the GUI
// thread in short pieces between which they take their turn (the matching of a large page).
//
// For as long as a LiveWait lasts, the program's logic waits as if it were busy while the windows
// stay live: they paint, timers and window effects run, the player's page goes on, the windows
// can be dragged by their skin, minimised and asked to close, and the user's input goes where it
// is sent. Only the input to the controls the wait is given waits for the end of the wait: then
// it goes on to them, in order, before any input for them that comes after it; when the wait is
// abandoned it is dropped, being meant for what the wait would have brought. Esc in any of the
// program's windows abandons the wait and stops it (its owner hears of it), unless a popup is
// open, which Esc closes; a close request abandons it too and is taken after the wait, in its
// place among the input held. The owner can give the wait up itself.
//
// Sleep() runs a nested event loop that sleeps until a watched socket is ready, the time is up or
// the wait is abandoned: no busy waiting, no second thread. For its first few milliseconds a wait
// sleeps on its sockets alone, so that a load that is over within them does not repaint the
// windows for a state they have already left; the windows lose less than a frame. A quit request
// taken meanwhile waits for the end of the wait, as one taken under the message box does.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/toolkit.h"

namespace varnel::ui {

// A socket as the operating system names it, and what it is ready for.
struct SocketReadiness {
    std::intptr_t socket = -1;
    bool readable = false;  // also an error or a hang-up on the socket
    bool writable = false;
};

class LiveWait {
  public:
    // The input to `heldControls` (and to what lies in them) is held from now on. Needs the
    // toolkit (InitToolkit).
    explicit LiveWait(const std::vector<ControlHandle>& heldControls = {});
    // The input held goes on once control is back in the event loop.
    ~LiveWait();
    LiveWait(const LiveWait&) = delete;
    LiveWait& operator=(const LiveWait&) = delete;

    // Whether the toolkit runs, so that a LiveWait can wait at all.
    static bool Possible();

    // Watches the socket from now on for what is asked, replacing what it was watched for.
    void WatchSocket(std::intptr_t socket, bool forReading, bool forWriting);
    // Stops watching the socket; it may be closed right after.
    void ForgetSocket(std::intptr_t socket);

    // Runs the event loop until a watched socket is ready, `longest` has passed or the wait has
    // been abandoned; the sockets that are ready. A `longest` of zero only looks.
    std::vector<SocketReadiness> Sleep(std::chrono::milliseconds longest);
    // Lets the event loop handle what is pending (paint, timers, window moves; the input held as
    // ever) and returns at once: for work between two of its pieces. Nothing once the wait has
    // been abandoned.
    void TakeTurn();
    // Esc or a close request came, or the owner gave the wait up: it is over for its owner.
    bool Abandoned() const;
    // The owner gives the wait up, as Esc would (but does not stop it): Sleep and TakeTurn return
    // at once from now on, and the input held for its controls is dropped.
    void Abandon();
    // Runs `stopped` when Esc abandons the wait, as soon as it is pressed: for the owner to drop
    // what it keeps for after the wait.
    void OnStop(std::function<void()> stopped);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace varnel::ui
