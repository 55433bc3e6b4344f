#include "ui/gbk_text.h"

#include <string_view>

#include "text/charset.h"

namespace varnel::ui::detail {

// The system's own converter, so that a text crosses this boundary exactly as every other part
// converts it: a character GBK lacks becomes "?", never a GB18030 four-byte sequence that the
// rest of the system would read as invalid bytes.
QString FromGbk(const std::string& text) {
    return QString::fromStdU16String(GbkToUtf16(text));
}

std::string ToGbk(const QString& text) {
    return Utf16ToGbk(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<std::size_t>(text.size())));
}

}  // namespace varnel::ui::detail
