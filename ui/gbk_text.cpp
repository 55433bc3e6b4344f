#include "ui/detail/gbk_text.h"

#include "text/charset.h"

namespace varnel::ui::detail {

QString FromGbk(const std::string& text) {
    // The system's texts are zero-terminated: whatever follows a zero byte is not part of them.
    return QString::fromStdU16String(GbkToUtf16(UpToFirstZero(text)));
}

std::string ToGbk(const QString& text) {
    return Utf16ToGbk(text.toStdU16String());
}

}  // namespace varnel::ui::detail
