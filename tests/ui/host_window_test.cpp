/*
 * Drives real host windows through their handles and checks the Qt widgets behind them: placement,
 * fixed size, skin and caption painting, closing, dragging, ownership and dead handles. Windows
 * made through the fixture are remembered and closed after each test, even where the test left a
 * handler that refuses to close. User and window system actions are imitated with QTest events,
 * clicks on caption buttons and injected geometry changes. Many results arrive through the event
 * loop, so the tests poll for them, and where nothing should happen they let events run for a
 * while before checking.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include "tests/ui/test_support.h"
#include "ui/controls.h"
#include "ui/detail/host_window.h"
#include "ui/detail/skin_painter.h"
#include "ui/list_view.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

using namespace ui;

// Reads the skin from the source tree, whose path is compiled in. A file that cannot be opened
// gives an empty buffer, which a window accepts and answers with its plain background, so a test
// that depends on the real picture has to check for emptiness first.
ByteBuffer SkinBytes() {
    QFile file(QStringLiteral(VARNEL_SOURCE_DIR "/res/0.png"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    return ByteBuffer(bytes.begin(), bytes.end());
}

class HostWindowTest : public testing::Test {
  protected:
    // The handler is removed before the close request because a test may end with one that answers
    // 0, which would keep its window open. The RecordedWindow that some tests use is a local of
    // the test body and has already ended by now.
    void TearDown() override {
        for (WindowHandle window : windows_) {
            if (IsWindowAlive(window)) {
                SetWindowMessageHandler(window, nullptr);
                RequestWindowClose(window);
            }
        }
        // Closing may finish later, for example after a closing effect, so the next test starts
        // only once the windows are gone or the wait gives up.
        WaitUntil([this] {
            for (WindowHandle window : windows_) {
                if (IsWindowAlive(window)) {
                    return false;
                }
            }
            return true;
        });
    }

    // An empty x and y leave the placement to the toolkit, which centres the window. The window
    // has no owner, and its handle is recorded so that TearDown can close it.
    WindowHandle Make(std::optional<int> x, std::optional<int> y, int width, int height,
                      Show show = Show::Now, const std::string& title = "title") {
        const WindowHandle window = CreateHostWindow({}, title, x, y, width, height, show);
        windows_.push_back(window);
        return window;
    }

    // May hold handles of windows that a test has already closed; TearDown asks whether each is
    // alive before using it.
    std::vector<WindowHandle> windows_;
};

TEST_F(HostWindowTest, WithoutPositionCentredInTheWorkArea) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        int width, height;
    };
    // The odd size pins down the rounding: in a work area 1920 wide, a width of 321 leaves 1599,
    // and the integer division puts the window at 799 from the area's left edge.
    for (const Case& size : {Case{460, 310}, Case{560, 466}, Case{321, 151}}) {
        const WindowHandle window = Make({}, {}, size.width, size.height);
        QWidget* widget = WindowWidget(window);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->size(), QSize(size.width, size.height));
        EXPECT_EQ(widget->x(), area.x() + (area.width() - size.width) / 2);
        EXPECT_EQ(widget->y(), area.y() + (area.height() - size.height) / 2);
    }
}

// A resize by the window manager (Alt+right-drag, a resize request of another program) reaches
// the window as a geometry change from the window system.
TEST_F(HostWindowTest, KeepsItsSizeAgainstAResizeByTheWindowSystem) {
    const WindowHandle window = Make(40, 40, 460, 310);
    ApplyWindowSkin(window, SkinBytes(), kCaptionTitle | kCaptionClose | kCaptionMinimise);
    QWidget* widget = WindowWidget(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    EXPECT_EQ(widget->minimumSize(), QSize(460, 310)) << "what the window manager is told";
    EXPECT_EQ(widget->maximumSize(), QSize(460, 310));

    // Synchronous delivery makes the new size reach the widget before the call returns, so the
    // next line can see it before the window has had a chance to undo it.
    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
        widget->windowHandle(), QRect(widget->pos(), QSize(610, 470)));
    // Without this check the test would also pass if the forced size had never arrived.
    EXPECT_EQ(widget->size(), QSize(610, 470)) << "the request did not arrive";
    // The widget and its native window hold separate sizes, and both have to come back.
    EXPECT_TRUE(WaitUntil([&] {
        return widget->size() == QSize(460, 310) &&
               widget->windowHandle()->geometry().size() == QSize(460, 310);
    })) << widget->size().width()
        << " x " << widget->size().height();
}

// The window lets its decoded skin picture go once it has painted, and reads it again from the
// file's bytes when it paints anew: a new size (here one the window system forces, which the
// window undoes) paints the same pixels as the first paint.
TEST_F(HostWindowTest, PaintsItsSkinTheSameAfterLettingThePictureGo) {
    const WindowHandle window = Make(40, 40, 460, 310);
    ApplyWindowSkin(window, SkinBytes(), kCaptionTitle | kCaptionClose | kCaptionMinimise);
    QWidget* widget = WindowWidget(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    // Gives the window time to paint and drop its decoded picture, so that later grabs have to
    // decode it again.
    ProcessEventsFor(50);
    const QImage first = widget->grab().toImage();

    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
        widget->windowHandle(), QRect(widget->pos(), QSize(610, 470)));
    // Taken before events run again, while the window still has the forced size; the size check
    // below confirms that.
    const QImage stretched = widget->grab().toImage();
    ASSERT_TRUE(WaitUntil([&] { return widget->size() == QSize(460, 310); }));
    ProcessEventsFor(50);
    const QImage again = widget->grab().toImage();

    EXPECT_EQ(stretched.size(), QSize(610, 470));
    EXPECT_EQ(again, first);
    // The skin's corner, drawn unscaled at both sizes.
    EXPECT_EQ(stretched.copy(0, 0, 16, 76), first.copy(0, 0, 16, 76));
}

// What a label with automatic contrast reads under itself on the plain background: the mean
// luminance of the pixels that the whole background paints under its area, inside the window.
TEST_F(HostWindowTest, PlainBackgroundLuminanceIsThatOfTheWholeBackgroundUnderTheArea) {
    detail::HostWindow* host = detail::FindHostWindow(Make(0, 0, 460, 310));
    ASSERT_NE(host, nullptr);
    QImage whole(460, 310, QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the pixels are read from the image.
        QPainter painter(&whole);
        detail::PaintPlainBackground(painter, whole.rect());
    }
    // Works out the expected value by brute force. The area is clipped to the window first, so
    // {420, 290, 80, 60} counts only columns 420 to 459 and rows 290 to 309, a mean over 40 x 20 =
    // 800 pixels. QRect's right() and bottom() are the last pixel inside, hence the <= in the
    // loops.
    const auto meanUnder = [&whole](const QRect& area) {
        const QRect inside = area.intersected(whole.rect());
        double sum = 0.0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QRgb pixel = whole.pixel(x, y);
                // The weights add up to 1, so the result stays in the range 0 to 255.
                sum += 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel);
            }
        }
        return sum / (static_cast<double>(inside.width()) * inside.height());
    };
    const QRect areas[] = {
        {2, 276, 456, 20},   // the footer
        {0, 0, 120, 40},     // over the caption's shade and its edge
        {300, 25, 50, 285},  // down to the bottom edge
        {420, 290, 80, 60},  // partly outside the window
    };
    for (const QRect& area : areas) {
        // The comparison allows only a few units in the last place, so the window's own
        // calculation must agree with the full mean and not just come near it.
        EXPECT_DOUBLE_EQ(host->backgroundLuminance(area), meanUnder(area))
            << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    }
    // With no pixel inside the window the answer is 0. The helper above is not used here, as it
    // would divide zero by zero.
    EXPECT_EQ(host->backgroundLuminance(QRect(600, 400, 10, 10)), 0.0) << "outside the window";
}

TEST_F(HostWindowTest, GivenPositionIsKept) {
    const WindowHandle window = Make(50, 50, 560, 466);
    QWidget* widget = WindowWidget(window);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), QRect(50, 50, 560, 466));
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(widget->isWindow());
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(HostWindowTest, ShownLaterWithAnEffectEndsOpaqueAtItsPlace) {
    // The numbers are cast straight to WindowEffect. Whatever effect a number selects, the window
    // has to end fully opaque at its own place.
    for (const int effect : {0, 1, 2, 7, 99}) {
        const WindowHandle window = Make(100, 80, 300, 200, Show::Later);
        QWidget* widget = WindowWidget(window);
        EXPECT_FALSE(widget->isVisible());
        ShowWindowAnimated(window, static_cast<WindowEffect>(effect));
        // The window counts as visible as soon as the effect starts, not when it ends.
        EXPECT_TRUE(widget->isVisible()) << effect;
        EXPECT_TRUE(WaitUntil([&] { return widget->windowOpacity() == 1.0; })) << effect;
        // Opacity can reach 1 before the last move is done, so the position is checked a little
        // later.
        ProcessEventsFor(50);
        EXPECT_EQ(widget->pos(), QPoint(100, 80)) << effect;
    }
}

TEST_F(HostWindowTest, TitleRoundTripsAsGbk) {
    const WindowHandle window = Make({}, {}, 300, 200, Show::Now, G("VarnelBT搜索器"));
    // The title is read back twice: through the toolkit in the form it was given, and from Qt as
    // Unicode. A conversion that was wrong in the same way in both directions would pass the first
    // check and fail the second.
    EXPECT_EQ(GetWindowTitle(window), G("VarnelBT搜索器"));
    EXPECT_EQ(WindowWidget(window)->windowTitle(), QString::fromUtf8("VarnelBT搜索器"));
    SetWindowTitle(window, G("正在播放：體育"));
    EXPECT_EQ(GetWindowTitle(window), G("正在播放：體育"));
    EXPECT_EQ(FindWindowByTitle(G("正在播放：體育")), window);
}

TEST_F(HostWindowTest, CloseDroppedByZeroConfirmedByGoOn) {
    RecordedWindow window{Make({}, {}, 300, 200)};
    // An answer of 0 drops the close request, while kMessageGoOn lets it proceed to destruction.
    window.closeAnswer = 0;
    RecordMessages(window);
    RequestWindowClose(window.handle);
    ASSERT_TRUE(WaitUntil([&] { return !window.messages.empty(); }));
    // Long enough for a delayed or animated close to show itself, if the refusal had not been
    // respected.
    ProcessEventsFor(300);
    EXPECT_TRUE(IsWindowAlive(window.handle));
    EXPECT_TRUE(WindowWidget(window.handle)->isVisible());
    EXPECT_EQ(window.messages, (std::vector<std::uint32_t>{kMessageClose}));

    window.closeAnswer = kMessageGoOn;
    SetCloseAnimation(window.handle, WindowEffect::Rise);
    RequestWindowClose(window.handle);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowAlive(window.handle); }));
    // The record still holds the refused request, so two close messages come before the single
    // destroy message.
    EXPECT_EQ(window.messages,
              (std::vector<std::uint32_t>{kMessageClose, kMessageClose, kMessageDestroy}));
    EXPECT_EQ(WindowWidget(window.handle), nullptr);
}

TEST_F(HostWindowTest, WithoutHandlerACloseRequestDestroys) {
    const WindowHandle window = Make({}, {}, 300, 200);
    // QPointer becomes null when the widget is deleted. That may happen after the handle is dead,
    // so the handle is checked at once and the widget is waited for.
    QPointer<QWidget> widget = WindowWidget(window);
    RequestWindowClose(window);
    EXPECT_FALSE(IsWindowAlive(window));
    EXPECT_TRUE(WaitUntil([&] { return widget.isNull(); }));
}

TEST_F(HostWindowTest, TheWindowSystemsCloseAsksTheHandler) {
    RecordedWindow window{Make({}, {}, 300, 200)};
    window.closeAnswer = 0;
    RecordMessages(window);
    // Closing through Qt must take the same path as RequestWindowClose. This half closes the
    // widget and the second half closes its native window, so both entrances are covered.
    WindowWidget(window.handle)->close();
    ASSERT_TRUE(WaitUntil([&] { return !window.messages.empty(); }));
    ProcessEventsFor(50);
    EXPECT_EQ(window.messages, (std::vector<std::uint32_t>{kMessageClose}));
    EXPECT_TRUE(IsWindowAlive(window.handle));
    // A refused close must not hide the window either.
    EXPECT_TRUE(WindowWidget(window.handle)->isVisible());

    window.closeAnswer = kMessageGoOn;
    WindowWidget(window.handle)->windowHandle()->close();
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowAlive(window.handle); }));
    EXPECT_EQ(window.messages.back(), kMessageDestroy);
}

TEST_F(HostWindowTest, AltF4AsksTheHandler) {
    RecordedWindow window{Make({}, {}, 300, 200)};
    window.closeAnswer = 0;
    RecordMessages(window);
    const EditBox edit = CreateEditBox(window.handle, 10, 40, 100, 24, 0xFF000000);
    QWidget* widget = WindowWidget(window.handle);
    widget->activateWindow();
    // With the focus in a child control, the shortcut has to work although the key press is not
    // aimed at the window itself.
    ControlWidget(edit)->setFocus();
    QTest::keyClick(widget->windowHandle(), Qt::Key_F4, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return !window.messages.empty(); }));
    ProcessEventsFor(20);
    // Exactly one message: the key must not ask the handler twice, once through the edit box and
    // once through the window.
    EXPECT_EQ(window.messages, (std::vector<std::uint32_t>{kMessageClose}));
    EXPECT_TRUE(IsWindowAlive(window.handle));
}

TEST_F(HostWindowTest, CaptionButtonsFollowTheFlags) {
    const WindowHandle window = Make({}, {}, 460, 310);
    ApplyWindowSkin(window, SkinBytes(), kCaptionTitle | kCaptionClose | kCaptionMinimise);
    QWidget* widget = WindowWidget(window);
    auto* close = widget->findChild<QAbstractButton*>("varnelCaptionClose");
    auto* minimise = widget->findChild<QAbstractButton*>("varnelCaptionMinimise");
    ASSERT_NE(close, nullptr);
    ASSERT_NE(minimise, nullptr);
    EXPECT_EQ(widget->findChild<QAbstractButton*>("varnelCaptionMaximise"), nullptr);
    // Top right, close rightmost, minimise to its left, both inside the caption band.
    EXPECT_GT(close->x(), minimise->x());
    // right() is the last column inside the button, so at a width of 460 it may be at most 459.
    EXPECT_LE(close->geometry().right(), widget->width() - 1);
    EXPECT_GT(close->x(), widget->width() - 40);
    EXPECT_LE(close->geometry().bottom(), 30);

    // Applying a skin again changes the set of caption buttons. The pointers are looked up anew
    // afterwards, since the earlier buttons may have been replaced.
    ApplyWindowSkin(
        window, SkinBytes(),
        kCaptionIcon | kCaptionTitle | kCaptionClose | kCaptionMaximise | kCaptionMinimise);
    auto* maximise = widget->findChild<QAbstractButton*>("varnelCaptionMaximise");
    ASSERT_NE(maximise, nullptr);
    minimise = widget->findChild<QAbstractButton*>("varnelCaptionMinimise");
    close = widget->findChild<QAbstractButton*>("varnelCaptionClose");
    EXPECT_GT(close->x(), maximise->x());
    EXPECT_GT(maximise->x(), minimise->x());
}

TEST_F(HostWindowTest, CaptionShowsTitleAndIconByTheFlags) {
    const WindowHandle window = Make({}, {}, 460, 310, Show::Now, G("VarnelBT搜索器"));
    QWidget* widget = WindowWidget(window);
    // Applies the skin with the given flags and returns a picture of the left 200 x 30 pixels of
    // the caption. The same window and title are used each time, so the flags are the only thing
    // that changes between pictures.
    const auto caption = [&](int flags) {
        ApplyWindowSkin(window, SkinBytes(), flags);
        return widget->grab(QRect(0, 0, 200, 30)).toImage();
    };
    // Stops at the first differing pixel. The area has to lie inside both images.
    const auto differ = [](const QImage& a, const QImage& b, const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    return true;
                }
            }
        }
        return false;
    };
    const QImage bare = caption(0);
    const QImage titled = caption(kCaptionTitle);
    const QImage withIcon = caption(kCaptionIcon | kCaptionTitle);
    const QRect titleArea(10, 5, 100, 20);
    const QRect iconArea(8, 6, 18, 18);
    EXPECT_TRUE(differ(bare, titled, titleArea)) << "the title is drawn";
    // Columns 150 to 199 lie beyond the end of this title, so the flag must leave them as they
    // were.
    EXPECT_FALSE(differ(bare, titled, QRect(150, 0, 50, 30))) << "nothing else";
    EXPECT_TRUE(differ(titled, withIcon, iconArea)) << "the icon is drawn";
}

TEST_F(HostWindowTest, CaptionMaximiseButtonToggles) {
    const WindowHandle window = Make(100, 100, 460, 310);
    ApplyWindowSkin(window, SkinBytes(), kCaptionClose | kCaptionMaximise);
    QWidget* widget = WindowWidget(window);
    auto* maximise = widget->findChild<QAbstractButton*>("varnelCaptionMaximise");
    ClickAt(maximise);
    EXPECT_TRUE(WaitUntil([&] { return widget->isMaximized(); }));
    // At a width of 460 the button's last column would be 455, leaving four columns free at the
    // edge. The same gap has to hold at the maximised width.
    EXPECT_EQ(widget->findChild<QAbstractButton*>("varnelCaptionClose")->geometry().right(),
              widget->width() - 5)
        << "the caption buttons follow the window's width";
    ClickAt(maximise);
    EXPECT_TRUE(WaitUntil([&] { return !widget->isMaximized(); }));
}

TEST_F(HostWindowTest, CaptionCloseButtonSendsTheCloseRequest) {
    RecordedWindow window{Make({}, {}, 460, 310)};
    ApplyWindowSkin(window.handle, SkinBytes(), 22);
    // Refusing first shows that the button sends a request and does not destroy the window itself.
    window.closeAnswer = 0;
    RecordMessages(window);
    QWidget* widget = WindowWidget(window.handle);
    auto* close = widget->findChild<QAbstractButton*>("varnelCaptionClose");
    ClickAt(close);
    ASSERT_TRUE(WaitUntil([&] { return !window.messages.empty(); }));
    ProcessEventsFor(20);
    EXPECT_EQ(window.messages, (std::vector<std::uint32_t>{kMessageClose}));
    EXPECT_TRUE(IsWindowAlive(window.handle));

    window.closeAnswer = kMessageGoOn;
    // The refused window keeps its button, so the same pointer can be clicked again.
    ClickAt(close);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowAlive(window.handle); }));
}

TEST_F(HostWindowTest, CaptionMinimiseButtonMinimises) {
    const WindowHandle window = Make({}, {}, 460, 310);
    ApplyWindowSkin(window, SkinBytes(), 22);
    QWidget* widget = WindowWidget(window);
    ClickAt(widget->findChild<QAbstractButton*>("varnelCaptionMinimise"));
    EXPECT_TRUE(WaitUntil([&] { return widget->isMinimized(); }));
    // Bringing a window to the front also has to restore it from the minimised state, and the next
    // line expects that without waiting.
    BringWindowToFront(window);
    EXPECT_FALSE(widget->isMinimized());
}

TEST_F(HostWindowTest, DraggedByItsBackground) {
    const WindowHandle window = Make(100, 100, 460, 310);
    ApplyWindowSkin(window, SkinBytes(), 22);
    QWidget* widget = WindowWidget(window);
    QWindow* native = widget->windowHandle();
    // Positions are relative to the window. Moving from (60, 15) to (90, 35) is a step of (30,
    // 20), which takes the window from (100, 100) to (130, 120). The pointer is then at (90 - 30,
    // 35 - 20) = (60, 15) within it, where the button is released.
    QTest::mousePress(native, Qt::LeftButton, {}, QPoint(60, 15));
    QTest::mouseMove(native, QPoint(90, 35));
    // The window has followed the cursor, which is back over the point first pressed.
    QTest::mouseRelease(native, Qt::LeftButton, {}, QPoint(60, 15));
    EXPECT_TRUE(WaitUntil([&] { return widget->pos() == QPoint(130, 120); }))
        << widget->pos().x() << "," << widget->pos().y();
}

TEST_F(HostWindowTest, SkinIsPaintedAsBackground) {
    const ByteBuffer skin = SkinBytes();
    // An empty buffer would lead to the plain background, and the comparison would then fail for a
    // misleading reason.
    ASSERT_FALSE(skin.empty());
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(skin.data(), static_cast<int>(skin.size()), "PNG"));
    const WindowHandle window = Make({}, {}, 560, 466);
    // With no caption flags set, no title, icon or button covers the pixels compared below.
    ApplyWindowSkin(window, skin, 0);
    const QImage shown = WindowWidget(window)->grab().toImage();
    // At its own size the picture is drawn as it is.
    for (const QPoint at : {QPoint(5, 5), QPoint(280, 200), QPoint(100, 450), QPoint(550, 50)}) {
        // QColor::rgb() reports an opaque value, so the picture's alpha channel plays no part in
        // the comparison.
        EXPECT_EQ(shown.pixelColor(at).rgb(), picture.pixelColor(at).rgb())
            << at.x() << "," << at.y();
    }
}

TEST_F(HostWindowTest, EmptyOrBrokenSkinGivesAPlainBackground) {
    // No bytes at all and bytes that do not decode must give the same kind of result.
    for (const ByteBuffer& bytes : {ByteBuffer{}, ToBytes("not a picture")}) {
        const WindowHandle window = Make({}, {}, 460, 310);
        ApplyWindowSkin(window, bytes, 22);
        QWidget* widget = WindowWidget(window);
        ASSERT_NE(widget, nullptr);
        const QImage shown = widget->grab().toImage();
        // Not blank: a coloured gradient, different from corner to corner.
        const QColor top = shown.pixelColor(40, 150);
        const QColor bottom = shown.pixelColor(420, 290);
        EXPECT_NE(top.rgb(), bottom.rgb());
        EXPECT_GT(top.blue(), top.red());
        // The caption buttons depend on the flags and are made even when there is no usable
        // picture.
        EXPECT_NE(widget->findChild<QAbstractButton*>("varnelCaptionClose"), nullptr);
    }
}

TEST_F(HostWindowTest, OwnedWindowGoesWithItsOwner) {
    RecordedWindow owner{Make({}, {}, 400, 300)};
    RecordMessages(owner);
    // Created directly, not through Make, so TearDown does not know this window; it relies on
    // going with its owner.
    RecordedWindow owned{CreateHostWindow(owner.handle, "owned", 10, 10, 200, 100, Show::Now)};
    RecordMessages(owned);
    RequestWindowClose(owner.handle);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowAlive(owner.handle); }));
    EXPECT_FALSE(IsWindowAlive(owned.handle));
    // The owned window is told that it is destroyed but is never asked to close, so its handler
    // cannot hold up the owner.
    EXPECT_EQ(owned.messages, (std::vector<std::uint32_t>{kMessageDestroy}));
}

TEST_F(HostWindowTest, StaleAndEmptyHandlesAreHarmless) {
    const WindowHandle window = Make({}, {}, 300, 200);
    const Label label = CreateLabel(window, 0, 40, 100, 20, "x", 0xFF000000);
    // Without a handler the request destroys the window at once, so the handle is already stale
    // when the loop starts.
    RequestWindowClose(window);
    // Covers a handle that was valid once, an empty one and a number that belongs to no window
    // here.
    for (const WindowHandle stale : {window, WindowHandle{}, WindowHandle{999999}}) {
        EXPECT_FALSE(IsWindowAlive(stale));
        EXPECT_EQ(WindowWidget(stale), nullptr);
        EXPECT_EQ(GetWindowTitle(stale), "");
        // These calls return nothing to check; the test requires only that they come back without
        // harm.
        SetWindowTitle(stale, "t");
        ApplyWindowSkin(stale, {}, 22);
        ShowWindowAnimated(stale, WindowEffect::Drop);
        SetCloseAnimation(stale, WindowEffect::Rise);
        SetWindowMessageHandler(stale, nullptr);
        RequestWindowClose(stale);
        BringWindowToFront(stale);
        // Creating a control in a dead window gives an empty handle, which converts to false.
        EXPECT_FALSE(CreateLabel(stale, 0, 0, 10, 10, "x", 0));
        EXPECT_FALSE(CreateButton(stale, 0, 0, 10, 10, "x"));
        EXPECT_FALSE(CreateEditBox(stale, 0, 0, 10, 10, 0));
        EXPECT_FALSE(CreateListView(stale, 0, 0, 10, 10));
    }
    // The controls of a destroyed window are gone with it.
    EXPECT_EQ(ControlWidget(label), nullptr);
    // The label reads as empty, not as the "x" it was created with.
    EXPECT_EQ(GetLabelText(label), "");
}

}  // namespace
}  // namespace varnel::test
