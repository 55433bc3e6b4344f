#pragma once

#include <QTranslator>

#include <memory>
#include <vector>

namespace varnel::ui::detail {

// Qt's own texts (the edit box's menu, the web view's menu) in the program's language,
// Simplified Chinese: Qt's catalogs for it from Qt's translations folder, installed on the
// application, which must exist. A catalog that is not installed is left out, and Qt's texts
// stay English. The translators stay in use as long as they live.
std::vector<std::unique_ptr<QTranslator>> InstallQtTranslations();

}  // namespace varnel::ui::detail
