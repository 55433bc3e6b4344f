#pragma once

// Steps a test takes on the toolkit's thread while the program waits for a page of a SiteServer.
// The site holds its answer until the last step has run, so that every step is taken inside the
// load however slow the machine is, and a step that waits for something (a timer's ticks, say)
// waits for as long as it needs.

#include <QTimer>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "tests/support/site_server.h"

namespace varnel::test {

struct LoadStep {
    std::function<void()> action;
    // The step is taken once this holds.
    std::function<bool()> due = [] { return true; };
};

// From its making on, the site holds the next request it gets; once it has it, the steps are
// taken one after the other from the event loop, each at least a tick after the one before and
// once it is due, and then the site answers. No step is taken after the object has gone.
class DuringTheNextLoad {
  public:
    DuringTheNextLoad(SiteServer& site, std::vector<LoadStep> steps)
        : site_(site), steps_(std::move(steps)), loadRequest_(site.RequestCount() + 1) {
        site_.HoldAnswers();
        ticker_.setInterval(10);
        QObject::connect(&ticker_, &QTimer::timeout, &ticker_, [this] { Tick(); });
        ticker_.start();
    }
    ~DuringTheNextLoad() { site_.ReleaseAnswers(); }
    DuringTheNextLoad(const DuringTheNextLoad&) = delete;
    DuringTheNextLoad& operator=(const DuringTheNextLoad&) = delete;

  private:
    void Tick() {
        if (site_.RequestCount() < loadRequest_ || !steps_[next_].due()) {
            return;
        }
        steps_[next_++].action();
        if (next_ == steps_.size()) {
            ticker_.stop();
            site_.ReleaseAnswers();
        }
    }

    SiteServer& site_;
    std::vector<LoadStep> steps_;
    int loadRequest_;
    std::size_t next_ = 0;
    QTimer ticker_;
};

}  // namespace varnel::test
