/*
 * Drives the main window from inside its own message loop. RunMainWindow queues the test body
 * before the loop starts, and closes the window afterwards if the body left it open. Message boxes
 * are handled by a polling timer: AnswerNextBox arms it, and once a box is ready it records the
 * box's contents and then presses a button or key. Confirmed closes are remembered by window id in
 * a set for the whole process, which keeps RunMainWindow from asking a closing window again.
 */
#include "tests/support/main_window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "text/charset.h"
#include "ui/message_loop.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

constexpr int kWatchInterval = 10;

// Windows whose close has been confirmed; they are on their way out.
std::set<std::uint32_t>& ConfirmedCloses() {
    static std::set<std::uint32_t> windows;
    return windows;
}

QPushButton* BoxButton(QWidget* box, int number) {
    return box->findChild<QPushButton*>(QStringLiteral("varnelMessageBoxButton%1").arg(number));
}

ShownBox Describe(QWidget* box) {
    ShownBox shown;
    shown.title = box->windowTitle();
    if (const auto* text = box->findChild<QLabel*>(QStringLiteral("varnelMessageBoxText"))) {
        shown.text = text->text();
    }
    shown.hasQuestionIcon =
        box->findChild<QLabel*>(QStringLiteral("varnelMessageBoxIcon")) != nullptr;
    // findChildren does not return the buttons by position, so they are sorted by their x
    // coordinate to get the order seen on screen.
    auto buttons = box->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
    for (const QPushButton* button : buttons) {
        shown.buttonsLeftToRight.push_back(button->text());
        if (button->hasFocus()) {
            shown.focusedButton = button->text();
        }
    }
    shown.frame = box->frameGeometry();
    return shown;
}

// Button 2 is Yes and button 1 is No. Escape goes to the widget with the focus, as a real key
// press would, and to the box itself when nothing has it.
void Give(QWidget* box, Answer answer) {
    switch (answer) {
        case Answer::Yes:
            BoxButton(box, 2)->click();
            break;
        case Answer::No:
            BoxButton(box, 1)->click();
            break;
        case Answer::Escape: {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            break;
        }
        case Answer::CloseButton:
            box->findChild<QAbstractButton*>(QStringLiteral("varnelCaptionClose"))->click();
            break;
    }
}

}  // namespace

std::shared_ptr<std::optional<ShownBox>> AnswerNextBox(Answer answer) {
    // Shared between the caller and the timer's callback, so the record stays valid whichever of
    // them lets go first.
    auto result = std::make_shared<std::optional<ShownBox>>();
    auto* watcher = new QTimer(qApp);
    watcher->setInterval(kWatchInterval);
    QObject::connect(watcher, &QTimer::timeout, watcher, [watcher, result, answer] {
        QWidget* box = ui::ActiveToolkitMessageBox();
        // Answered once the box has opened and given the focus, as a user would see it.
        if (box == nullptr || !box->isVisible() || box->windowOpacity() < 1.0 ||
            QApplication::focusWidget() == nullptr) {
            return;
        }
        *result = Describe(box);
        // Stopped before the answer is given, so that events handled during the click cannot fire
        // the timer again and answer twice. deleteLater puts off the deletion, since the callback
        // still running belongs to this timer.
        watcher->stop();
        watcher->deleteLater();
        // Noted before the click, while the box and its parent can still be asked for the window's
        // id. Any box answered with Yes marks its parent window as closing.
        if (answer == Answer::Yes) {
            ConfirmedCloses().insert(ui::WindowOfWidget(box->parentWidget()).id);
        }
        Give(box, answer);
    });
    watcher->start();
    return result;
}

std::optional<ShownBox> RequestCloseAndAnswer(const MainWindow& window, Answer answer) {
    // The watcher is armed before the close is requested, so it is already running when the box
    // appears.
    const auto shown = AnswerNextBox(answer);
    ui::RequestWindowClose(window.handle);
    // Waits for the box to be gone as well as recorded, so the next call cannot mistake it for a
    // new one.
    WaitUntil([&] { return shown->has_value() && ui::ActiveToolkitMessageBox() == nullptr; });
    return *shown;
}

void RunMainWindow(MainWindowObjects& objects, const std::function<void()>& body,
                   std::chrono::milliseconds loopTimeout) {
    // A zero timer fires only once events are processed, so the body runs inside the loop that
    // BuildMainWindow enters below, not here.
    QTimer::singleShot(0, [&objects, &body] {
        body();
        const ui::WindowHandle window = objects.window.handle;
        // A window whose close was confirmed may still be alive for a moment; asking it again
        // would mean waiting for a second box.
        if (ui::IsWindowAlive(window) && !ConfirmedCloses().contains(window.id)) {
            RequestCloseAndAnswer(objects.window, Answer::Yes);
        }
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The failure is recorded first, then the loop is told to quit so that BuildMainWindow can
    // return and the test run goes on.
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "the main window's message loop did not end";
        ui::PostQuitMessage(0);
    });
    watchdog.start(loopTimeout);
    BuildMainWindow(objects.window, objects.search, objects.selection, objects.player);
}

QWidget* Widget(ui::ControlHandle control) {
    return ui::ControlWidget(control);
}
QWidget* Widget(ui::WindowHandle window) {
    return ui::WindowWidget(window);
}
QString Unicode(const std::string& gbk) {
    return QString::fromStdString(GbkToUtf8(gbk));
}

}  // namespace varnel::test
