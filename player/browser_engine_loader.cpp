#include "player/browser_engine_loader.h"

#include <QtCore/private/qcoreapplication_p.h>
#include <QtGui/private/qopenglcontext_p.h>
#include <QCoreApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QStringList>

#include <memory>

// QCoreApplicationPrivate::attribs and qt_gl_set_global_share_context are Qt's private API, which
// may change in any minor version: a Qt whose minor version they have not been tried with stops
// the build here until they have been.
static_assert(QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0),
              "player/browser_engine_loader.cpp uses Qt's private QCoreApplicationPrivate::attribs "
              "and qt_gl_set_global_share_context, tried with Qt 6.4 only: check them against this "
              "Qt version's qcoreapplication_p.h and qopenglcontext_p.h, then widen this range");

namespace varnel {

namespace {

using EngineEntry = BrowserEngine* (*)();

std::unique_ptr<QOpenGLContext>& OwnShareContext() {
    static std::unique_ptr<QOpenGLContext> context;
    return context;
}

// Runs as the application object goes, while the platform the context was made on still exists.
void DropShareContext() {
    if (QOpenGLContext::globalShareContext() == OwnShareContext().get()) {
        qt_gl_set_global_share_context(nullptr);
    }
    OwnShareContext().reset();
}

// The engine shares its OpenGL contexts with Qt's through the global share context, which Qt
// makes with the application object only when told to beforehand. Made here instead, as Qt would
// have made it, so that the program's start does without it (it loads a software renderer). The
// attribute tells Qt's widgets that sharing is on; they read it when they set up OpenGL for a
// window. It is set as QCoreApplication::setAttribute sets it, without the warning that call
// gives once the application object exists.
void ShareOpenGLContexts() {
    if (QOpenGLContext::globalShareContext() == nullptr) {
        auto context = std::make_unique<QOpenGLContext>();
        context->setFormat(QSurfaceFormat::defaultFormat());
        context->create();
        qt_gl_set_global_share_context(context.get());
        OwnShareContext() = std::move(context);
        qAddPostRoutine(DropShareContext);
    }
    QCoreApplicationPrivate::attribs |= 1U << Qt::AA_ShareOpenGLContexts;
}

QStringList ModuleCandidates() {
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral(VARNEL_BROWSER_ENGINE_MODULE);
    return {programDir + u'/' + name,
            programDir + QStringLiteral("/" VARNEL_BROWSER_ENGINE_INSTALL_DIR "/") + name};
}

BrowserEngine* LoadModule() {
    // Never unloaded: the engine's threads and its profile live until the process ends.
    static QLibrary library;
    QStringList errors;
    for (const QString& candidate : ModuleCandidates()) {
        library.setFileName(candidate);
        if (library.load()) {
            if (auto entry = reinterpret_cast<EngineEntry>(library.resolve(kBrowserEngineEntry))) {
                return entry();
            }
            library.unload();
        }
        errors << library.errorString();
    }
    qWarning("the web engine module could not be loaded: %s", qPrintable(errors.join(u"; ")));
    return nullptr;
}

}  // namespace

BrowserEngine* LoadBrowserEngine() {
    static BrowserEngine* const engine = [] {
        ShareOpenGLContexts();
        return LoadModule();
    }();
    return engine;
}

}  // namespace varnel
