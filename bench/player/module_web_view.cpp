// A floor for the player benchmark: the least program that, like the player, has no web engine
// until its clock starts and then sets up OpenGL context sharing and loads a module that shows a
// QWebEngineView loading the player's page from the tests' page server. Prints
// "share_context <ms>" and "module <ms>" when those steps are done and "first <ms>" when the
// load has finished (-1 when it failed), each from the clock's start, then ends. The engine gets
// the settings the player gives it (no sandbox as root, the same flags).

#include <QtCore/private/qcoreapplication_p.h>
#include <QtGui/private/qopenglcontext_p.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QOpenGLContext>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/player/engine_settings.h"
#include "tests/player/page_server.h"

namespace {

using OpenView = QWidget* (*)(const char* address, void (*finished)(bool ok));

QElapsedTimer sinceStart;

void Report(const char* step, double ms) {
    std::printf("%s %.1f\n", step, ms);
    std::fflush(stdout);
}

double ElapsedMs() {
    return static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
}

void LoadFinished(bool ok) {
    Report("first", ok ? ElapsedMs() : -1.0);
    QApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
    varnel::test::SetEngineSettingsAsThePlayerDoes();
    QApplication app(argc, argv);
    const varnel::test::PageServer server;
    const std::string address =
        server.Address() + "/okapi.php#!url=magnet%3A%3Fxt%3Durn%3Abtih%3ARUN0";
    sinceStart.start();

    // As Qt makes the share context when told to before the application object.
    auto shareContext = std::make_unique<QOpenGLContext>();
    shareContext->setFormat(QSurfaceFormat::defaultFormat());
    shareContext->create();
    qt_gl_set_global_share_context(shareContext.get());
    QCoreApplicationPrivate::attribs |= 1U << Qt::AA_ShareOpenGLContexts;
    Report("share_context", ElapsedMs());

    QLibrary module(QCoreApplication::applicationDirPath() + "/" VARNEL_MODULE_WEB_VIEW_FILE);
    const auto open = reinterpret_cast<OpenView>(module.resolve("OpenModuleWebView"));
    Report("module", ElapsedMs());
    if (open == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(module.errorString()));
        Report("first", -1.0);
        return 1;
    }
    const std::unique_ptr<QWidget> view(open(address.c_str(), LoadFinished));
    const int status = QApplication::exec();
    qt_gl_set_global_share_context(nullptr);
    return status;
}
