/*
 * Runs nested event loops and hands each quit request to the innermost frame on a shared stack.
 * Requests arrive through Qt's event queue, so a quit is matched to the loop running when it is
 * taken, not when it was posted. Frames must be popped in the reverse order they were pushed.
 */
#include "ui/message_loop.h"

#include "ui/detail/message_loop.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <utility>
#include <vector>

namespace varnel::ui {
namespace detail {
namespace {

struct LoopFrame {
    QEventLoop* loop = nullptr;  // the program loop on RunMessageLoop's stack; null when modal
    bool ending = false;
    std::vector<int> heldQuits;  // exit codes, oldest first
};

struct LoopStack {
    std::vector<LoopFrame> frames;
    // Each counted quit cancels one later RunMessageLoop: after two, the next two calls return at
    // once.
    int quitsWithoutLoop = 0;
};

LoopStack& Loops() {
    static LoopStack stack;
    return stack;
}

void TakeQuit(int exitCode) {
    auto& loops = Loops();
    if (loops.frames.empty()) {
        ++loops.quitsWithoutLoop;
        return;
    }
    LoopFrame& innermost = loops.frames.back();
    // A loop already ending cannot use a second quit, so it is held for the loop outside, as under
    // a modal frame.
    if (innermost.loop == nullptr || innermost.ending) {
        innermost.heldQuits.push_back(exitCode);
        return;
    }
    innermost.ending = true;
    innermost.loop->exit(exitCode);
}

void PushFrame(QEventLoop* loop) {
    LoopFrame frame;
    frame.loop = loop;
    Loops().frames.push_back(std::move(frame));
}

void PopFrame() {
    auto& frames = Loops().frames;
    if (frames.empty()) {
        return;
    }
    // Moved out first because pop_back destroys the frame. Reposting queues the quits, so the
    // enclosing loop takes them after this one has unwound.
    const std::vector<int> held = std::move(frames.back().heldQuits);
    frames.pop_back();
    for (const int exitCode : held) {
        PostQuitMessage(exitCode);
    }
}

}  // namespace

ModalLoopScope::ModalLoopScope() {
    PushFrame(nullptr);
}

ModalLoopScope::~ModalLoopScope() {
    PopFrame();
}

void ResetMessageLoops() {
    Loops() = LoopStack{};
}

}  // namespace detail

void RunMessageLoop() {
    auto& loops = detail::Loops();
    if (loops.quitsWithoutLoop > 0) {
        --loops.quitsWithoutLoop;
        return;
    }
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    QEventLoop loop;
    detail::PushFrame(&loop);
    loop.exec();
    detail::PopFrame();
}

void PostQuitMessage(int exitCode) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        app, [exitCode] { detail::TakeQuit(exitCode); }, Qt::QueuedConnection);
}

}  // namespace varnel::ui
