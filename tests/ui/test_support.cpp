/*
 * Turns test texts into GBK, pumps events for a set time, and hooks into message boxes, paint
 * events and window messages. The hooks are set up before what they wait for happens, and do their
 * work later, when events are processed.
 */
#include "tests/ui/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "text/charset.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
std::string G(const char* utf8) {
    return Gbk(utf8);
}

void ProcessEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    do {  // once at least, however late the thread runs
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(1);
    } while (timer.elapsed() < ms);
}

void WhenMessageBoxOpens(std::function<void(QWidget* box)> action) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action = std::move(action)] {
        QWidget* box = ui::ActiveToolkitMessageBox();
        // Past the opening effect: the window is fully opaque at its final place.
        if (box == nullptr || !box->isVisible() || box->windowOpacity() < 1.0) {
            return;
        }
        // Stopped before the action, which may open another box and run its loop: a further tick
        // there would repeat the action on that box.
        poll->stop();
        poll->deleteLater();
        action(box);
    });
    poll->start();
}

PaintCounter::PaintCounter(QWidget* watched) : QObject(watched) {
    watched->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject*, QEvent* event) {
    count += event->type() == QEvent::Paint;
    return false;
}

void RecordMessages(RecordedWindow& window) {
    // The handler refers to the caller's struct, which has to stay in place while the window can
    // still send messages to it.
    ui::SetWindowMessageHandler(window.handle, [&window](ui::WindowHandle, std::uint32_t message,
                                                         std::uintptr_t, std::intptr_t) {
        window.messages.push_back(message);
        return message == ui::kMessageClose ? window.closeAnswer : ui::kMessageGoOn;
    });
}

}  // namespace varnel::test
