// Measures the time from choosing play (OpenPlayer) to the player page's load finishing, against
// the loopback page server: the first opening of the run, then later openings. Not a test; run
//   player_open_measure [later openings]
// and it prints one line per opening, in milliseconds.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "player/play_selection.h"
#include "player/player_window.h"
#include "player/web_view.h"
#include "tests/player/page_server.h"
#include "ui/qt_bridge.h"
#include "ui/toolkit.h"

namespace varnel::test {
namespace {

// Takes the view's loadFinished signal by name: this program loads the web engine as the player
// does, without linking it.
class LoadWatch : public QObject {
    Q_OBJECT
  public:
    explicit LoadWatch(std::function<void(bool)> finished) : finished_(std::move(finished)) {}

    void Watch(QWidget* view) {
        connect(view, SIGNAL(loadFinished(bool)), this, SLOT(Finished(bool)));
    }

  private slots:
    void Finished(bool ok) { finished_(ok); }

  private:
    std::function<void(bool)> finished_;
};

// Confirms the close question as soon as it is asked.
void AnswerYesWhenAsked(QTimer& poll) {
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (QWidget* box = ui::ActiveToolkitMessageBox()) {
            if (auto* yes = box->findChild<QAbstractButton*>("varnelMessageBoxButton2")) {
                yes->click();
            }
        }
    });
    poll.start(5);
}

// One opening: OpenPlayer until loadFinished, then the player is closed. -1 when the page
// did not load.
double OpenOnce(PlayerWindow& player, const PlaySelection& selection) {
    QElapsedTimer clock;
    double loadedAfterMs = -1;
    LoadWatch loaded([&](bool ok) {
        loadedAfterMs = ok ? clock.nsecsElapsed() / 1e6 : -1;
        QTimer::singleShot(0, [&] { ui::RequestWindowClose(player.HostWindow()); });
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* view = player.Browser().View()) {
            watch.stop();
            loaded.Watch(view);
        }
    });
    watch.start(0);
    clock.start();
    player.OpenPlayer(selection);
    return loadedAfterMs;
}

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
    using namespace varnel;
    using namespace varnel::test;
    const int laterOpenings = argc > 1 ? std::atoi(argv[1]) : 5;
    ui::InitToolkit();
    InitWebViewModule();
    {
        PageServer server;
        PlaySelection selection;
        PlayerWindow player;
        player.siteAddress = server.Address();
        QTimer answering;
        AnswerYesWhenAsked(answering);
        for (int opening = 0; opening <= laterOpenings; ++opening) {
            selection.name = "run " + std::to_string(opening);
            selection.magnetLink = "magnet:?xt=urn:btih:RUN" + std::to_string(opening);
            std::printf("%s %.1f\n", opening == 0 ? "first" : "later", OpenOnce(player, selection));
        }
    }
    ui::ShutdownToolkit();
    return 0;
}

#include "measure_player_open.moc"
#include "ui/windows.h"
