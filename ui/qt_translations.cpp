#include "ui/detail/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>

namespace varnel::ui::detail {
namespace {

// The catalogs of the Qt modules whose texts the windows show: Qt Widgets' (qtbase) and Qt
// WebEngine's. Loading one maps its file rather than reading it.
constexpr const char* kCatalogs[] = {"qtbase_zh_CN", "qtwebengine_zh_CN"};

}  // namespace

std::vector<std::unique_ptr<QTranslator>> InstallQtTranslations() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    std::vector<std::unique_ptr<QTranslator>> installed;
    for (const char* catalog : kCatalogs) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QString::fromLatin1(catalog), folder) &&
            QCoreApplication::installTranslator(translator.get())) {
            installed.push_back(std::move(translator));
        }
    }
    return installed;
}

}  // namespace varnel::ui::detail
