/*
 * Lets a test act while a message loop holds its thread. A Script's timer ticks inside whichever
 * loop runs, checks the next step's condition and, once it holds, queues the step's action as a
 * single shot of its own. Those actions mostly use the message box functions, which look the open
 * box up anew on each call and find its parts by object name, so no pointer to a box is kept
 * between calls.
 */
#include "tests/player/player_test_support.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "ui/qt_bridge.h"

namespace varnel::test {

namespace {

constexpr int kTickMs = 10;

// Gives nullptr both when no box is open and when the open box has no button of that number, so
// callers need a single check.
QAbstractButton* MessageBoxButton(int button) {
    QWidget* box = OpenMessageBox();
    if (box == nullptr) {
        return nullptr;
    }
    return box->findChild<QAbstractButton*>(QStringLiteral("varnelMessageBoxButton%1").arg(button));
}

}  // namespace

void Later(std::function<void()> action) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(action));
}

// Held on the heap so that the pointer captured by the timer's slot stays valid as long as the
// timer. The queued action has the timer as its context and is dropped with it.
struct Script::State {
    std::vector<Step> steps;
    std::size_t next = 0;
    QElapsedTimer sinceLastStep;
    QTimer timer;
    bool actionPending = false;

    void Tick() {
        if (actionPending) {
            return;
        }
        if (next >= steps.size()) {
            timer.stop();
            return;
        }
        Step& step = steps[next];
        if (step.due()) {
            // Moves on before the action runs: ticks inside a loop nested in that action must
            // already look at the following step.
            ++next;
            sinceLastStep.restart();
            RunSoon(step.action);
        } else if (sinceLastStep.elapsed() > std::chrono::milliseconds(kPatience).count()) {
            std::fprintf(stderr, "step \"%s\" did not come due within the deadline\n",
                         step.name.c_str());
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }

    // Outside the timer's own callback: an action may run a nested loop (a message box, the
    // player), and a timer does not fire again while its callback runs.
    void RunSoon(const std::function<void()>& action) {
        actionPending = true;
        QTimer::singleShot(0, &timer, [this, action] {
            // Cleared before the action, not after it, or ticks in its nested loop would return
            // early and no later step could end that loop.
            actionPending = false;
            action();
        });
    }
};

Script::Script(std::vector<Step> steps) : state_(std::make_unique<State>()) {
    state_->steps = std::move(steps);
    state_->sinceLastStep.start();
    QObject::connect(&state_->timer, &QTimer::timeout, [state = state_.get()] { state->Tick(); });
    state_->timer.start(kTickMs);
}

Script::~Script() = default;

// True as soon as the last step has come due, even if its action is still queued or running.
bool Script::Finished() const {
    return state_->next >= state_->steps.size();
}

QWidget* OpenMessageBox() {
    return ui::ActiveToolkitMessageBox();
}

bool ClickMessageBoxButton(int button) {
    QAbstractButton* target = MessageBoxButton(button);
    if (target == nullptr) {
        return false;
    }
    target->click();
    return true;
}

bool PressEscInMessageBox() {
    QWidget* box = OpenMessageBox();
    if (box == nullptr) {
        return false;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    return true;
}

std::string MessageBoxText() {
    QWidget* box = OpenMessageBox();
    const QLabel* text =
        box != nullptr ? box->findChild<QLabel*>(QStringLiteral("varnelMessageBoxText")) : nullptr;
    return text != nullptr ? text->text().toStdString() : std::string();
}

std::string MessageBoxTitle() {
    QWidget* box = OpenMessageBox();
    return box != nullptr ? box->windowTitle().toStdString() : std::string();
}

std::string MessageBoxButtonCaption(int button) {
    const QAbstractButton* target = MessageBoxButton(button);
    return target != nullptr ? target->text().toStdString() : std::string();
}

int MessageBoxFocusedButton() {
    QWidget* box = OpenMessageBox();
    if (box == nullptr) {
        return 0;
    }
    // Buttons count from 1, which leaves 0 free for no focus.
    for (int button = 1; button <= 2; ++button) {
        if (MessageBoxButton(button) != nullptr && box->focusWidget() == MessageBoxButton(button)) {
            return button;
        }
    }
    return 0;
}

}  // namespace varnel::test
