/*
 * Checks the toolkit's message box from the outside: its look and default texts, its place, its
 * answers, its hold on other windows' input and its part in a close handler. Showing a box blocks
 * the caller until the box is answered, so the fixture's Show first arms a poll timer through
 * WhenMessageBoxOpens and then shows the box; the inspect callback runs from the box's own loop
 * and has to end it. Widgets are found by object name. Across the cases two answers occur: 0 for
 * the last button, 1 for the first of two buttons and for a box that goes without a button.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/test_support.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

using namespace ui;

// Object names number the buttons from 1. A number with no button gives null, which the look test
// uses to show that an OkCancel box has no third one.
QPushButton* BoxButton(QWidget* box, int number) {
    return box->findChild<QPushButton*>(QStringLiteral("varnelMessageBoxButton%1").arg(number));
}

// Gives each test its own skinned owner window, 460 by 310 at (200, 150), and takes it down again
// before the next test starts.
class MessageBoxTest : public testing::Test {
  protected:
    void SetUp() override {
        owner_ = CreateHostWindow({}, G("VarnelBT搜索器"), 200, 150, 460, 310, Show::Now);
        ApplyWindowSkin(owner_, {}, 22);
    }
    void TearDown() override {
        // The handler goes first: a test may have left one that answers 0 to a close, which keeps
        // the window, or that refers to the test's locals, which are gone by now. The wait lets
        // the close finish so that no owner is left over for the next test.
        SetWindowMessageHandler(owner_, nullptr);
        RequestWindowClose(owner_);
        WaitUntil([this] { return !IsWindowAlive(owner_); });
    }

    // The confirmation the program asks before a window closes.
    MessageBoxOptions Confirmation() const {
        MessageBoxOptions options;
        options.owner = owner_;
        options.text = G("老衲写的这么辛苦,你真的要\r\n退出程序吗?");
        options.buttonSet = ButtonSet::OkCancel;
        options.icon = BoxIcon::Question;
        // Captions follow the button numbers, so button 1 reads 手贱了 and answers 1, and button 2
        // reads 是的 and answers 0.
        options.captions = {G("手贱了"), G("是的")};
        options.focusedButton = 2;
        options.beep = false;
        return options;
    }

    // Shows the box; `inspect` runs on it once it is open and must close it.
    std::int32_t Show(const MessageBoxOptions& options, std::function<void(QWidget*)> inspect) {
        // Fails the test if the box never opened; the checks inside `inspect` would otherwise be
        // skipped unnoticed.
        bool inspected = false;
        // Armed before the box is shown, because ShowToolkitMessageBox returns only once the box
        // has gone. An `inspect` that leaves the box open keeps that call from returning.
        WhenMessageBoxOpens([&inspected, inspect = std::move(inspect)](QWidget* box) {
            inspected = true;
            inspect(box);
        });
        const std::int32_t answer = ShowToolkitMessageBox(options);
        EXPECT_TRUE(inspected);
        return answer;
    }

    WindowHandle owner_;
};

TEST_F(MessageBoxTest, LooksAsTheConfirmationAsks) {
    Show(Confirmation(), [](QWidget* box) {
        // Confirmation sets no title, so this is the default one, read as Unicode through Qt and
        // as GBK through GetWindowTitle.
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("提示："));
        EXPECT_EQ(GetWindowTitle(WindowOfWidget(box)), G("提示："));
        auto* text = box->findChild<QLabel*>("varnelMessageBoxText");
        ASSERT_NE(text, nullptr);
        // The option holds GBK bytes with \r\n between the lines; the label holds Unicode text
        // with a bare \n.
        EXPECT_EQ(text->text(), QString::fromUtf8("老衲写的这么辛苦,你真的要\n退出程序吗?"));
        EXPECT_NE(box->findChild<QLabel*>("varnelMessageBoxIcon"), nullptr);
        QPushButton* one = BoxButton(box, 1);
        QPushButton* two = BoxButton(box, 2);
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(BoxButton(box, 3), nullptr);
        EXPECT_EQ(one->text(), QString::fromUtf8("手贱了"));
        EXPECT_EQ(two->text(), QString::fromUtf8("是的"));
        EXPECT_GT(one->x(), two->x()) << "button 1 stands rightmost";
        EXPECT_EQ(box->focusWidget(), two);
        EXPECT_GE(box->width(), 320);
        EXPECT_GE(box->height(), 150);
        EXPECT_NE(box->findChild<QAbstractButton*>("varnelCaptionClose"), nullptr);
        EXPECT_TRUE(box->isModal());
        RequestWindowClose(WindowOfWidget(box));
    });
}

TEST_F(MessageBoxTest, CentredOverTheOwner) {
    const QRect owner = WindowWidget(owner_)->frameGeometry();
    Show(Confirmation(), [owner](QWidget* box) {
        // Centres are whole pixels, so odd and even sizes can differ by rounding; one pixel is
        // allowed on each axis.
        const QPoint offset = box->frameGeometry().center() - owner.center();
        EXPECT_LE(std::abs(offset.x()), 1);
        EXPECT_LE(std::abs(offset.y()), 1);
        RequestWindowClose(WindowOfWidget(box));
    });
}

TEST_F(MessageBoxTest, KeptOnTheScreenWhenItsOwnerIsNot) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Only the owner's lower right 160 by 60 pixels reach the screen, and its centre lies 70 left
    // of and 95 above the screen's corner. A box of 320 by 150 centred there would start about 230
    // left of and 170 above that corner, so plain centring fails the check.
    const WindowHandle corner = CreateHostWindow({}, "corner", screen.left() - 300,
                                                 screen.top() - 250, 460, 310, Show::Now);
    MessageBoxOptions options = Confirmation();
    options.owner = corner;
    Show(options, [screen](QWidget* box) {
        EXPECT_TRUE(screen.contains(box->frameGeometry()));
        KeyTo(box, Qt::Key_Escape);
    });
    RequestWindowClose(corner);
}

// Closing the owner from inside the box's loop has to end that loop too, with the answer of a box
// closed without a button. The QPointer turns null when the box widget is deleted, which may come
// after the call has returned, hence the wait at the end.
TEST_F(MessageBoxTest, GoesWithItsOwner) {
    const WindowHandle owner = CreateHostWindow({}, "owner", 100, 100, 460, 310, Show::Now);
    MessageBoxOptions options = Confirmation();
    options.owner = owner;
    QPointer<QWidget> shown;
    const std::int32_t answer = Show(options, [&shown, owner](QWidget* box) {
        shown = box;
        RequestWindowClose(owner);  // no handler: the owner goes at once, its box with it
    });
    EXPECT_EQ(answer, 1);
    EXPECT_FALSE(IsWindowAlive(owner));
    EXPECT_EQ(ActiveToolkitMessageBox(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return shown.isNull(); }));
}

// The box's text in UTF-8; empty for no box.
std::string TextOf(QWidget* box) {
    auto* text = box != nullptr ? box->findChild<QLabel*>("varnelMessageBoxText") : nullptr;
    return text != nullptr ? text->text().toStdString() : std::string();
}

// The open message box that shows `text`, whichever ActiveToolkitMessageBox finds.
QWidget* BoxShowing(const std::string& text) {
    // ActiveToolkitMessageBox is what the two-box test checks, so this goes through the top-level
    // windows itself and tells the boxes apart by their text.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("varnelMessageBox") && TextOf(window) == text) {
            return window;
        }
    }
    return nullptr;
}

// The second box runs its loop nested in the first one's, so it has to be answered first: Escape
// on it gives 1, control returns into the first box's callback, and the first box is then the one
// found. Clicking its button 2 gives 0, so the two answers cannot be mixed up.
TEST_F(MessageBoxTest, OfTwoOpenBoxesTheNewestIsTheOneFound) {
    MessageBoxOptions first = Confirmation();
    first.text = G("第一个");
    MessageBoxOptions second = Confirmation();
    second.text = G("第二个");
    std::string foundWithBothOpen;
    std::string foundAfterTheSecond;
    std::int32_t secondAnswer = -1;
    const std::int32_t firstAnswer = Show(first, [&](QWidget* box) {
        // A second box, opened while the first one's loop runs.
        test::WhenMessageBoxOpens([&](QWidget* found) {
            foundWithBothOpen = TextOf(found);
            // Picked by its text rather than through `found`, so that a wrong lookup ends in a
            // failed comparison and not in a second box that stays open.
            test::KeyTo(BoxShowing("第二个"), Qt::Key_Escape);
        });
        secondAnswer = ShowToolkitMessageBox(second);
        foundAfterTheSecond = TextOf(ActiveToolkitMessageBox());
        test::ClickAt(BoxButton(box, 2));
    });
    EXPECT_EQ(foundWithBothOpen, "第二个");
    EXPECT_EQ(foundAfterTheSecond, "第一个");
    EXPECT_EQ(secondAnswer, 1);
    EXPECT_EQ(firstAnswer, 0);
    EXPECT_EQ(ActiveToolkitMessageBox(), nullptr);
}

TEST_F(MessageBoxTest, AnswersByButtonPosition) {
    struct Case {
        ButtonSet buttonSet;
        int button;
        std::int32_t expected;
    };
    // In these cases the answer is the number of buttons minus the position: 2 - 1 = 1 and 2 - 2 =
    // 0 for OkCancel, 1 - 1 = 0 for Ok.
    for (const Case c : {Case{ButtonSet::OkCancel, 1, 1}, Case{ButtonSet::OkCancel, 2, 0},
                         Case{ButtonSet::Ok, 1, 0}}) {
        MessageBoxOptions options = Confirmation();
        options.buttonSet = c.buttonSet;
        const std::int32_t answer = Show(options, [c](QWidget* box) {
            QPushButton* button = BoxButton(box, c.button);
            ASSERT_NE(button, nullptr);
            ClickAt(button);
        });
        EXPECT_EQ(answer, c.expected) << static_cast<int>(c.buttonSet) << "/" << c.button;
    }
}

TEST_F(MessageBoxTest, ClosedWithoutAButtonAnswersOne) {
    // Three different routes: a key, the caption's close button and the close of the native
    // window. The answer is the same as that of button 1 in an OkCancel box, so a confirmation
    // dismissed this way counts as not confirmed.
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* box) { KeyTo(box, Qt::Key_Escape); },
        [](QWidget* box) { ClickAt(box->findChild<QAbstractButton*>("varnelCaptionClose")); },
        [](QWidget* box) { box->windowHandle()->close(); },
    };
    for (const auto& way : ways) {
        EXPECT_EQ(Show(Confirmation(), way), 1);
    }
}

TEST_F(MessageBoxTest, EnterAndSpaceAnswerTheFocusedButton) {
    // Confirmation puts the focus on button 2, so 0 shows that this button was pressed; an ending
    // without a button would give 1.
    for (const int key : {Qt::Key_Return, Qt::Key_Space}) {
        EXPECT_EQ(Show(Confirmation(), [key](QWidget* box) { KeyTo(box, key); }), 0);
    }
}

TEST_F(MessageBoxTest, DefaultsTitleAndCaptions) {
    // Built from scratch rather than from Confirmation, to leave title, captions, icon and
    // focusedButton at their defaults: the focus then falls on button 1 and there is no icon
    // label.
    MessageBoxOptions options;
    options.owner = owner_;
    options.text = G("一行");
    options.buttonSet = ButtonSet::OkCancel;
    options.beep = false;
    Show(options, [](QWidget* box) {
        EXPECT_EQ(BoxButton(box, 1)->text(), QString::fromUtf8("取消"));
        EXPECT_EQ(BoxButton(box, 2)->text(), QString::fromUtf8("确定"));
        EXPECT_EQ(box->focusWidget(), BoxButton(box, 1));
        EXPECT_EQ(box->findChild<QLabel*>("varnelMessageBoxIcon"), nullptr);
        KeyTo(box, Qt::Key_Escape);
    });
    options.title = G("标题");
    // One caption for two buttons: it replaces the text of button 1, and button 2 keeps its
    // default.
    options.captions = {G("只换一个")};
    Show(options, [](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("标题"));
        EXPECT_EQ(BoxButton(box, 1)->text(), QString::fromUtf8("只换一个"));
        EXPECT_EQ(BoxButton(box, 2)->text(), QString::fromUtf8("确定"));
        KeyTo(box, Qt::Key_Escape);
    });
}

TEST_F(MessageBoxTest, GrowsWithItsText) {
    QSize small;
    Show(Confirmation(), [&small](QWidget* box) {
        small = box->size();
        KeyTo(box, Qt::Key_Escape);
    });
    // The short text leaves the box at the lower bounds that the look test checks. The second text
    // has a longer first line and six lines in all, so both width and height have to grow.
    EXPECT_EQ(small, QSize(320, 150));
    MessageBoxOptions options = Confirmation();
    options.text = G("很长的一行文字，很长的一行文字，很长的一行文字，很长的一行文字") +
                   "\r\n2\r\n3\r\n4\r\n5\r\n6";
    Show(options, [small](QWidget* box) {
        EXPECT_GT(box->width(), small.width());
        EXPECT_GT(box->height(), small.height());
        auto* text = box->findChild<QLabel*>("varnelMessageBoxText");
        // A label lower than its size hint would cut lines off even in a box that has grown.
        EXPECT_GE(text->height(), text->sizeHint().height());
        KeyTo(box, Qt::Key_Escape);
    });
}

TEST_F(MessageBoxTest, OtherWindowsTakeNoInputWhileItIsOpen) {
    const Button button = CreateButton(owner_, 258, 40, 60, 26, G("搜索"));
    const EditBox edit = CreateEditBox(owner_, 70, 40, 180, 24, 0xFE0088FF);
    const WindowHandle other = CreateHostWindow({}, "other", 20, 20, 200, 150, Show::Now);
    ApplyWindowSkin(other, {}, 22);
    int clicks = 0;
    std::vector<std::uint32_t> ownerMessages;
    SetControlEventHandler(button, kClickEvent, [&] { ++clicks; });
    // Notes each message the owner's handler gets, so an empty vector shows that the click on the
    // caption's close button asked for no close.
    SetWindowMessageHandler(
        owner_, [&](WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t) {
            ownerMessages.push_back(message);
            return 0;
        });
    QWidget* ownerWidget = WindowWidget(owner_);
    const QPoint ownerPos = ownerWidget->pos();
    // Painting goes on in the blocked windows.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            // False passes the event on, so counting leaves the owner's painting as it is.
            return false;
        }
    } counter;
    ownerWidget->installEventFilter(&counter);
    int timerTicks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++timerTicks; });
    ticker.start(5);

    Show(Confirmation(), [&](QWidget* box) {
        // Read once the box is open, as the ticker was started before it; only a later tick shows
        // that timers run during the box's loop.
        const int ticksAtOpen = timerTicks;
        ClickAt(ControlWidget(button));
        ClickAt(ownerWidget->findChild<QAbstractButton*>("varnelCaptionClose"));
        ClickAt(WindowWidget(other)->findChild<QAbstractButton*>("varnelCaptionClose"));
        // A drag by (50, 45) that starts near the owner's top edge. The position compared after
        // the box has closed shows that the owner did not follow it.
        QTest::mousePress(ownerWidget->windowHandle(), Qt::LeftButton, {}, QPoint(100, 15));
        QTest::mouseMove(ownerWidget->windowHandle(), QPoint(150, 60));
        QTest::mouseRelease(ownerWidget->windowHandle(), Qt::LeftButton, {}, QPoint(150, 60));
        QTest::keyClick(ownerWidget->windowHandle(), Qt::Key_A);
        // Taken just before the update is asked for, so paints from earlier steps cannot satisfy
        // the wait below.
        const int paintsBefore = counter.paints;
        ownerWidget->update();
        EXPECT_TRUE(WaitUntil([&] { return timerTicks > ticksAtOpen; })) << "other messages go on";
        EXPECT_TRUE(WaitUntil([&] { return counter.paints > paintsBefore; }));
        KeyTo(box, Qt::Key_Escape);
    });
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(ownerMessages.empty());
    EXPECT_TRUE(IsWindowAlive(other));
    EXPECT_EQ(ownerWidget->pos(), ownerPos);
    EXPECT_EQ(GetEditText(edit), "");

    // Once the box has gone, input reaches the windows again.
    ClickAt(ControlWidget(button));
    // The same click on the same button counts now, so it was the open box that held the earlier
    // one back.
    EXPECT_EQ(clicks, 1);
    SetWindowMessageHandler(other, nullptr);
    RequestWindowClose(other);
}

TEST_F(MessageBoxTest, ConfirmingACloseFromTheHandler) {
    // The program's close confirmation: the handler asks, "是的" lets the close go on.
    struct Case {
        int button;
        bool closes;
    };
    // Button 1 answers 1, so the handler returns 0 and the window stays; button 2 answers 0, so
    // the handler returns kMessageGoOn and the close runs on.
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        const WindowHandle window = CreateHostWindow({}, "w", 100, 100, 460, 310, Show::Now);
        ApplyWindowSkin(window, {}, 22);
        SetCloseAnimation(window, WindowEffect::Rise);
        SetWindowMessageHandler(window, [this, c](WindowHandle self, std::uint32_t message,
                                                  std::uintptr_t, std::intptr_t) {
            if (message != kMessageClose) {
                return kMessageGoOn;
            }
            MessageBoxOptions options = Confirmation();
            options.owner = self;
            // Armed inside the handler, since the box opens and is answered while the close
            // message is still being handled.
            WhenMessageBoxOpens([c](QWidget* box) { ClickAt(BoxButton(box, c.button)); });
            return ShowToolkitMessageBox(options) == 0 ? kMessageGoOn : 0;
        });
        ClickAt(WindowWidget(window)->findChild<QAbstractButton*>("varnelCaptionClose"));
        // A window that stays is watched for a second.
        WaitUntil([&] { return !IsWindowAlive(window); },
                  c.closes ? kPatience : std::chrono::seconds(1));
        EXPECT_EQ(IsWindowAlive(window), !c.closes) << c.button;
        if (IsWindowAlive(window)) {
            // With the handler still set, the request would open the box again, and its button 1
            // would refuse the close once more.
            SetWindowMessageHandler(window, nullptr);
            RequestWindowClose(window);
        }
    }
}

TEST_F(MessageBoxTest, TakesTheOwnersSkin) {
    // A single colour makes the skin easy to recognise in the box, and PNG stores it without loss,
    // so the comparison can be exact.
    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(QColor(200, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    ApplyWindowSkin(owner_, ByteBuffer(png.begin(), png.end()), 22);
    Show(Confirmation(), [](QWidget* box) {
        const QImage shown = box->grab().toImage();
        // In a box 150 high this is the pixel at (3, 146), close to the lower left corner, where
        // the skin is expected to show.
        EXPECT_EQ(shown.pixelColor(3, shown.height() - 4), QColor(200, 0, 0));
        KeyTo(box, Qt::Key_Escape);
    });
}

TEST_F(MessageBoxTest, WithoutOwnerCentredOnTheScreen) {
    MessageBoxOptions options = Confirmation();
    options.owner = {};
    Show(options, [](QWidget* box) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Only the horizontal centre is compared, with one pixel left for rounding.
        EXPECT_LE(std::abs(box->frameGeometry().center().x() - screen.center().x()), 1);
        KeyTo(box, Qt::Key_Escape);
    });
}

}  // namespace
}  // namespace varnel::test
