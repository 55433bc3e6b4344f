#include "ui/gbk_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace varnel::ui::detail {

QString FromGbk(const std::string& text) {
    QStringDecoder decoder("GB18030");
    return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

std::string ToGbk(const QString& text) {
    QStringEncoder encoder("GB18030");
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace varnel::ui::detail
