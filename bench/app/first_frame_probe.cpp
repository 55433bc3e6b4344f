// Loaded into a Qt Widgets program with LD_PRELOAD by the start benchmark: writes to the file
// descriptor named by VARNEL_REPORT_FD, in CLOCK_MONOTONIC nanoseconds,
//   "frame <ns>"   when the first top-level window has painted its contents and the paint has
//                  been handed to the window system (the event loop's next turn after it);
//   "opaque <ns>"  when that window's opacity has reached 1, at the end of any opening fade.
// The program itself is not changed: the probe hooks in when the application object is made.

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

void Report(const char* what) {
    const char* fd = std::getenv("VARNEL_REPORT_FD");
    if (fd == nullptr) {
        return;
    }
    const std::string line = std::string(what) + " " + std::to_string(MonotonicNs()) + "\n";
    if (write(std::atoi(fd), line.data(), line.size()) < 0) {
        std::perror("first frame probe");
    }
}

class FirstFrameProbe : public QObject {
  public:
    explicit FirstFrameProbe(QObject* parent) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() != QEvent::Paint || widget == nullptr || !widget->isWindow() || window_) {
            return false;
        }
        window_ = widget;
        // Its children paint in the same pass, then the pass is flushed to the window system.
        QTimer::singleShot(0, this, [this] {
            Report("frame");
            WatchOpacity();
        });
        return false;
    }

  private:
    void WatchOpacity() {
        auto* poll = new QTimer(this);
        poll->setTimerType(Qt::PreciseTimer);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            if (!window_ || window_->windowOpacity() >= 1.0) {
                Report("opaque");
                poll->stop();
            }
        });
        poll->start(1);
    }

    QPointer<QWidget> window_;
};

void InstallProbe() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new FirstFrameProbe(app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
