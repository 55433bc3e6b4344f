#pragma once

#include <QFont>
#include <QString>

#include "ui/handles.h"

namespace varnel::ui::detail {

inline constexpr int kDefaultFontPixels = 12;

// Picks the default family: the first CJK-capable family installed.
void ChooseDefaultFontFamily();
// The font for a requested family (empty or not installed: the default family) and pixel size
// (0: the default size).
QFont ToolkitFont(const QString& family, int pixelSize = 0, FontStyle style = FontStyle::Regular);

}  // namespace varnel::ui::detail
