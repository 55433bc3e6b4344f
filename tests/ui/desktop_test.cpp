/*
 * Checks the toolkit's clipboard, pointer note, busy cursor and default font by calling the
 * toolkit and then reading Qt's own state back. The note tests first show a host window and place
 * the pointer inside it, because the note is positioned from the pointer and belongs to that
 * window. They finish by closing the window and waiting until its handle is dead. Text goes in
 * through G and is compared either in that form or as a Unicode QString.
 */
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "tests/ui/test_support.h"
#include "ui/qt_bridge.h"
#include "ui/toolkit.h"

namespace varnel::test {
namespace {

using namespace ui;

TEST(Clipboard, HoldsTheTextAsPlainUnicodeTextOnly) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of this object, so it is not deleted here. It carries HTML as
    // well as text, so a call that replaced the text alone would be caught below.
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

    // Setting new contents may free the mime data that now points to, so the clipboard is read
    // afresh from here on.
    EXPECT_TRUE(SetClipboardPlainText(""));
    EXPECT_EQ(clipboard->text(), QString());
}

// Finds the note by its object name. The search covers hidden widgets too, so nullptr means that
// the note no longer exists, not merely that it is out of sight.
QWidget* PointerNoteWidget() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == QStringLiteral("varnelPointerNote")) {
            return widget;
        }
    }
    return nullptr;
}

TEST(PointerNote, ShowsBesideThePointerWithoutTheFocusReplacesAndGoesByItself) {
    const WindowHandle window = CreateHostWindow({}, "note", 200, 200, 300, 200, Show::Now);
    BringWindowToFront(window);
    QWidget* host = WindowWidget(window);
    QCursor::setPos(host->mapToGlobal(QPoint(40, 50)));
    EXPECT_EQ(GetPointerNoteText(), "");

    ShowPointerNote(window, G("已复制 3 个下载地址"));
    EXPECT_EQ(GetPointerNoteText(), G("已复制 3 个下载地址"));
    QWidget* note = PointerNoteWidget();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    // Both parts must be positive, which puts the note to the lower right of the pointer. An
    // offset of (12, 20) has length 32 and passes; (30, 30) makes 60 and fails.
    const QPoint offset = note->geometry().topLeft() - QCursor::pos();
    EXPECT_GT(offset.x(), 0);
    EXPECT_GT(offset.y(), 0);
    EXPECT_LT(offset.manhattanLength(), 60) << "beside the pointer";
    EXPECT_FALSE(note->isActiveWindow());
    EXPECT_FALSE(note->hasFocus());
    // Shown over its window, which the window system places it by (on Wayland a note without its
    // window is a window of its own).
    ASSERT_NE(note->windowHandle(), nullptr);
    EXPECT_EQ(note->windowHandle()->transientParent(), host->windowHandle());

    ShowPointerNote(window, G("已复制 1 个下载地址"));
    EXPECT_EQ(GetPointerNoteText(), G("已复制 1 个下载地址"));
    EXPECT_EQ(PointerNoteWidget(), note) << "one note, replaced";
    EXPECT_TRUE(WaitUntil([] { return GetPointerNoteText().empty(); }, std::chrono::seconds(4)));
    // The same widget is still there after its time has run out: it is hidden, not deleted.
    EXPECT_FALSE(note->isVisible());

    ShowPointerNote(window, G("已复制 2 个下载地址"));
    // Empty text dismisses the note at once, so the checks that follow do not wait.
    ShowPointerNote(window, "");
    EXPECT_EQ(GetPointerNoteText(), "");
    EXPECT_FALSE(note->isVisible());

    RequestWindowClose(window);
    WaitUntil([window] { return !IsWindowAlive(window); });
    EXPECT_TRUE(WaitUntil([] { return PointerNoteWidget() == nullptr; })) << "it goes with it";
}

// The note answers a menu command, chosen with a key or a click whose release comes after it; its
// window is titled with its text, for the window system and its assistive tools.
TEST(PointerNote, StaysThroughTheReleaseThatChoseTheCommand) {
    const WindowHandle window = CreateHostWindow({}, "note", 100, 100, 300, 200, Show::Now);
    QWidget* widget = WindowWidget(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    QCursor::setPos(widget->mapToGlobal(QPoint(50, 60)));

    ShowPointerNote(window, G("没有可以打开磁力链接的程序"));
    QWidget* note = PointerNoteWidget();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->windowTitle(), QString::fromUtf8("没有可以打开磁力链接的程序"));
    // Only the releases are sent, since the matching presses came before the note was shown.
    QTest::keyRelease(widget, Qt::Key_Return);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(50, 60));
    QApplication::processEvents();
    EXPECT_EQ(GetPointerNoteText(), G("没有可以打开磁力链接的程序"))
        << "the release of the key or button took it away";

    ShowPointerNote(window, "");
    RequestWindowClose(window);
    WaitUntil([&] { return !IsWindowAlive(window); });
}

// The pointer with a busy sign, not the wait cursor: the windows take input while it shows.
TEST(BusyCursor, ShowsTheBusyCursorForItsLifetime) {
    // Without this starting point the last check could not tell a cursor left behind by BusyCursor
    // from one set earlier.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        const BusyCursor busy;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        {
            // Qt keeps override cursors on a stack, so the end of the inner object must remove
            // just its own entry and leave the outer one in force.
            const BusyCursor nested;
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        }
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Toolkit, DefaultFontIsCjkCapable) {
    const QFont font = QApplication::font();
    // pixelSize() gives -1 for a font sized in points, so this also requires the size to be set in
    // pixels.
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_TRUE(QFontMetrics(font).inFont(QChar(0x641C)));  // 搜
}

}  // namespace
}  // namespace varnel::test
