// The module of module_web_view.cpp: the only code that links Qt WebEngine. Opens one
// QWebEngineView at the size of the player's browser and reports its load's end.

#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

using LoadFinished = void (*)(bool ok);

extern "C" Q_DECL_EXPORT QWidget* OpenModuleWebView(const char* address, LoadFinished finished) {
    auto* view = new QWebEngineView;
    view->resize(540, 416);
    QObject::connect(view, &QWebEngineView::loadFinished, [finished](bool ok) { finished(ok); });
    view->show();
    view->setUrl(QUrl(QString::fromUtf8(address)));
    return view;
}
