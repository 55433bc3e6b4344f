#pragma once

// The toolkit's boundary between the system's GBK texts and Qt's Unicode strings.

#include <QString>

#include <string>

namespace varnel::ui::detail {

QString FromGbk(const std::string& text);
std::string ToGbk(const QString& text);

}  // namespace varnel::ui::detail
