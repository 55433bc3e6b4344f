#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QMimeData>

#include <gtest/gtest.h>

#include "tests/ui/test_support.h"
#include "ui/toolkit.h"

namespace varnel::test {
namespace {

using namespace ui;

TEST(Clipboard, HoldsTheTextAsPlainUnicodeTextOnly) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* old = new QMimeData;
    old->setHtml(QStringLiteral("<b>old</b>"));
    old->setText(QStringLiteral("old"));
    clipboard->setMimeData(old);

    const std::string magnet = "magnet:?xt=urn:btih:0123456789ABCDEF&dn=" + G("體育 电影");
    EXPECT_TRUE(SetClipboardPlainText(magnet));
    const QMimeData* now = clipboard->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text(), QString::fromUtf8("magnet:?xt=urn:btih:0123456789ABCDEF&dn=體育 电影"));
    EXPECT_FALSE(now->hasHtml()) << "the old contents are replaced";

    EXPECT_TRUE(SetClipboardPlainText(""));
    EXPECT_EQ(clipboard->text(), QString());
}

TEST(BusyCursor, ShowsTheWaitCursorForItsLifetime) {
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        const BusyCursor busy;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            const BusyCursor nested;
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Toolkit, DefaultFontIsCjkCapable) {
    const QFont font = QApplication::font();
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_TRUE(QFontMetrics(font).inFont(QChar(0x641C)));  // 搜
}

}  // namespace
}  // namespace varnel::test
