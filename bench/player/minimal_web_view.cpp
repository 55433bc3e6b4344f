// The reference of the player benchmark: the least Qt WebEngine program that shows a
// QWebEngineView loading the player's page from the tests' page server. Prints
// "first <ms>" from making the view to its load finishing (-1 when the load failed), then ends.
// The engine gets the settings the player gives it (no sandbox as root, the same flags).

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>

#include <cstdio>

#include "bench/player/engine_settings.h"
#include "tests/player/page_server.h"

int main(int argc, char** argv) {
    varnel::test::SetEngineSettingsAsThePlayerDoes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const varnel::test::PageServer server;
    QElapsedTimer clock;
    clock.start();
    QWebEngineView view;
    view.resize(540, 416);
    QObject::connect(&view, &QWebEngineView::loadFinished, [&clock](bool ok) {
        std::printf("first %.1f\n", ok ? static_cast<double>(clock.nsecsElapsed()) / 1e6 : -1.0);
        std::fflush(stdout);
        QApplication::quit();
    });
    view.show();
    view.setUrl(QUrl(QString::fromStdString(server.Address() +
                                            "/okapi.php#!url=magnet%3A%3Fxt%3Durn%3Abtih%3ARUN0")));
    return QApplication::exec();
}
