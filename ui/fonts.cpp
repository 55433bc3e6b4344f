/*
 * Chooses one default font family that can show Simplified Chinese and builds the toolkit's fonts
 * on it. The choice is kept in a function-local static, empty until ChooseDefaultFontFamily has
 * run, so that call belongs before the first ToolkitFont.
 */
#include "ui/detail/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace varnel::ui::detail {
namespace {

QString& DefaultFamily() {
    static QString family;
    return family;
}

}  // namespace

void ChooseDefaultFontFamily() {
    const QStringList wanted = {"Noto Sans CJK SC",    "Noto Sans SC",      "Source Han Sans SC",
                                "WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "Droid Sans Fallback"};
    for (const QString& family : wanted) {
        if (QFontDatabase::hasFamily(family)) {
            DefaultFamily() = family;
            return;
        }
    }
    // Takes just the first family listed; an empty list falls through to the application's font.
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
        DefaultFamily() = family;
        return;
    }
    DefaultFamily() = QGuiApplication::font().family();
}

QFont ToolkitFont(const QString& family, int pixelSize, FontStyle style) {
    const bool installed = !family.isEmpty() && QFontDatabase::hasFamily(family);
    // An empty or uninstalled family gives the default one, so ToolkitFont({}) is enough.
    QFont font(installed ? family : DefaultFamily());
    font.setPixelSize(pixelSize > 0 ? pixelSize : kDefaultFontPixels);
    font.setBold(style == FontStyle::Bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace varnel::ui::detail
