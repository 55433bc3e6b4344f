/*
 * Drives the control functions of ui/ on real Qt widgets and checks text, input, looks and
 * handles. The fixture opens a host window for each test and waits for its end afterwards. Texts
 * enter and leave as GBK, written with G(), while ControlWidget leads from a handle to the widget,
 * whose own text, geometry and font are compared in Qt terms. Input is sent as synthetic events,
 * and colours are mostly judged from the pixels of a grabbed image. A QApplication must exist
 * before the first test, because Qt widgets cannot be created without one.
 */
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/test_support.h"
#include "ui/controls.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

// Internal to ui/: the colour a label shows, which no public call reads back.
#include "ui/detail/label_widget.h"

namespace varnel::test {
namespace {

using namespace ui;

class ControlsTest : public testing::Test {
  protected:
    void SetUp() override {
        window_ = CreateHostWindow({}, "controls", 100, 100, 460, 310, Show::Now);
        ApplyWindowSkin(window_, {}, 22);
    }
    void TearDown() override {
        // This only asks for the close, so the wait below is needed to keep the old window from
        // living on into the next test.
        RequestWindowClose(window_);
        WaitUntil([this] { return !IsWindowAlive(window_); });
    }

    WindowHandle window_;
};

// Each text must lie wholly within GBK, or it would read back with question marks. The list
// includes traditional characters, an empty text, and leading and repeated blanks, which must not
// be trimmed or merged.
const char* const kTexts[] = {"搜索内容：", "当前页数：无",
                              "體育 輯",    "",
                              "ASCII only", " 官方网站： http://127.0.0.1:8808    版本号:1.1"};

TEST_F(ControlsTest, LabelTextsRoundTripAsGbk) {
    for (const char* utf8 : kTexts) {
        const Label label = CreateLabel(window_, 10, 40, 200, 20, G(utf8), 0xC8FFFFFF);
        ASSERT_TRUE(label);
        EXPECT_EQ(GetLabelText(label), G(utf8));
        // A second text shows that the getter follows changes and does not just return what the
        // label was created with.
        SetLabelText(label, G("第2页"));
        EXPECT_EQ(GetLabelText(label), G("第2页"));
    }
}

TEST_F(ControlsTest, EditTextsRoundTripAsGbk) {
    const EditBox edit = CreateEditBox(window_, 70, 40, 180, 24, 0xFE0088FF);
    ASSERT_TRUE(edit);
    EXPECT_EQ(GetEditText(edit), "");
    for (const char* utf8 : kTexts) {
        SetEditText(edit, G(utf8));
        EXPECT_EQ(GetEditText(edit), G(utf8));
        // Looks at the widget as well, because a setter and a getter with the same conversion
        // mistake would still agree with each other.
        EXPECT_EQ(qobject_cast<QLineEdit*>(ControlWidget(edit))->text(), QString::fromUtf8(utf8));
    }
}

TEST_F(ControlsTest, TextsEndAtTheirFirstZeroByte) {
    // The explicit length of 5 keeps the zero byte and "cd" in the string. Without it the string
    // would end at "ab" before the label saw it.
    const Label label = CreateLabel(window_, 10, 40, 200, 20, std::string("ab\0cd", 5), 0);
    EXPECT_EQ(GetLabelText(label), "ab");
    const EditBox edit = CreateEditBox(window_, 70, 40, 180, 24, 0);
    SetEditText(edit, G("电影") + std::string(1, '\0') + "x");
    EXPECT_EQ(GetEditText(edit), G("电影"));
}

TEST_F(ControlsTest, CharactersGbkLacksReadBackAsQuestionMarks) {
    const EditBox edit = CreateEditBox(window_, 70, 40, 180, 24, 0);
    // Set on the widget directly, since a GBK argument to SetEditText could not carry the emoji.
    // The emoji takes two UTF-16 units in the QString but must come back as one question mark.
    qobject_cast<QLineEdit*>(ControlWidget(edit))->setText(QString::fromUtf8("a😀b€"));
    // The euro sign is in code page 936 (0x80); the emoji is not.
    EXPECT_EQ(GetEditText(edit), "a?b\x80");
}

TEST_F(ControlsTest, TypedTextReadsBackAsGbk) {
    const EditBox edit = CreateEditBox(window_, 70, 40, 180, 24, 0xFE0088FF);
    QWidget* widget = ControlWidget(edit);
    widget->setFocus();
    // Chinese arrives from the input method, the rest from the keyboard.
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf8("电影"));
    // sendEvent delivers before it returns, so the composed text is in place when the keys follow.
    QApplication::sendEvent(widget, &composed);
    QTest::keyClicks(widget, " abc");
    EXPECT_EQ(GetEditText(edit), G("电影 abc"));
}

TEST_F(ControlsTest, EnterInAnEditBoxFiresTheReturnEvent) {
    const EditBox edit = CreateEditBox(window_, 70, 40, 180, 24, 0xFE0088FF);
    int returns = 0;
    SetControlEventHandler(edit, kReturnEvent, [&] { ++returns; });
    QWidget* widget = ControlWidget(edit);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_A);
    EXPECT_EQ(returns, 0);
    QTest::keyClick(widget, Qt::Key_Return);
    // Qt reports the main Return key and the Enter key of the number pad as different keys. Both
    // have to fire the event, hence the count of 2.
    QTest::keyClick(widget, Qt::Key_Enter);
    EXPECT_EQ(returns, 2);
}

TEST_F(ControlsTest, ButtonCaptionAndClickOnRelease) {
    const Button button = CreateButton(window_, 258, 40, 60, 26, G("搜索"));
    auto* widget = qobject_cast<QPushButton*>(ControlWidget(button));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->text(), QString::fromUtf8("搜索"));
    // The position and size given at creation must arrive unchanged.
    EXPECT_EQ(widget->geometry(), QRect(258, 40, 60, 26));
    int clicks = 0;
    SetControlEventHandler(button, kClickEvent, [&] { ++clicks; });

    PressAt(widget, widget->rect().center(), 1);
    EXPECT_EQ(clicks, 0) << "not on the press";
    ReleaseAt(widget, widget->rect().center(), 1);
    EXPECT_EQ(clicks, 1);

    // Pressed on the button, released away from it: no click.
    PressAt(widget, widget->rect().center(), 1);
    // The point is relative to the button, which is 60 by 26, so it lies well outside on the left
    // and below.
    ReleaseAt(widget, QPoint(-100, 100), 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, DisabledControlsTakeNoInputAndLookFaded) {
    const Button button = CreateButton(window_, 326, 40, 60, 26, G("上一页"));
    const EditBox edit = CreateEditBox(window_, 70, 40, 180, 24, 0xFE0088FF);
    int clicks = 0;
    SetControlEventHandler(button, kClickEvent, [&] { ++clicks; });
    QWidget* widget = ControlWidget(button);
    // Taken before the button is disabled, as the reference for the comparison further down.
    const QImage enabledLook = widget->grab().toImage();

    // Buttons and edit boxes both convert to ControlHandle, so the same two functions serve either
    // kind.
    for (const ControlHandle control : {ControlHandle(button), ControlHandle(edit)}) {
        EXPECT_FALSE(IsControlDisabled(control));
        SetControlDisabled(control, true);
        EXPECT_TRUE(IsControlDisabled(control));
    }
    ClickAt(widget);
    EXPECT_EQ(clicks, 0);
    QWidget* editWidget = ControlWidget(edit);
    QTest::keyClicks(editWidget, "abc");
    EXPECT_EQ(GetEditText(edit), "");
    // Any difference in the picture passes: the test asks that the disabled state can be seen, not
    // how it is drawn.
    EXPECT_NE(widget->grab().toImage(), enabledLook);

    SetControlDisabled(button, false);
    EXPECT_FALSE(IsControlDisabled(button));
    // Clicked again after enabling: the handler set before the control was disabled must still be
    // in place, and the click made in between must not be delivered late.
    ClickAt(widget);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, AHandlerMayReplaceItself) {
    const Button button = CreateButton(window_, 10, 40, 60, 26, "b");
    std::string log;
    SetControlEventHandler(button, kClickEvent, [&] {
        log += "first ";
        // Replaces the handler while it is still running, so the caller has to keep the old
        // function alive until it returns. The new one must wait for the next click, otherwise the
        // log would show "second" after a single click.
        SetControlEventHandler(button, kClickEvent, [&] { log += "second "; });
    });
    QWidget* widget = ControlWidget(button);
    ClickAt(widget);
    ClickAt(widget);
    EXPECT_EQ(log, "first second ");
}

// The colour the label's text is painted in: the most saturated/extreme pixel over its glyphs.
QColor TextColourOf(QWidget* label, bool darkest) {
    const QImage image = label->grab().toImage();
    // The search starts from the corner pixel, which is also the answer when no pixel is more
    // extreme. Only lightness decides, from 0 for black to 255 for white. Smoothed glyph edges
    // blend with the background, so callers compare with a threshold and not with an exact colour.
    QColor best = image.pixelColor(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (darkest ? colour.lightness() < best.lightness()
                        : colour.lightness() > best.lightness()) {
                best = colour;
            }
        }
    }
    return best;
}

const LabelOptions kBoldAutoContrast{.style = FontStyle::Bold, .autoContrast = true};

TEST_F(ControlsTest, AutoContrastFollowsTheBackground) {
    // The plain background is dark: the text turns white whatever its own colour.
    const Label onDark =
        CreateLabel(window_, 2, 276, 200, 20, "WWWW", 0xD2000000, kBoldAutoContrast);
    EXPECT_GT(TextColourOf(ControlWidget(onDark), false).lightness(), 200);

    // A light background: black text.
    const WindowHandle light = CreateHostWindow({}, "light", 0, 0, 200, 100, Show::Now);
    // ApplyWindowSkin takes the bytes of an image file, so the white picture is first written as
    // PNG into memory.
    QImage white(64, 64, QImage::Format_RGB32);
    white.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    white.save(&buffer, "PNG");
    ApplyWindowSkin(light, ByteBuffer(png.begin(), png.end()), 0);
    const Label onLight =
        CreateLabel(light, 10, 40, 150, 20, "WWWW", 0xD2FFFFFF, kBoldAutoContrast);
    EXPECT_LT(TextColourOf(ControlWidget(onLight), true).lightness(), 60);
    // TearDown closes only window_, so this second window has to be closed here. The checks above
    // use EXPECT, which lets the test get this far even when one fails.
    RequestWindowClose(light);
}

TEST_F(ControlsTest, FooterOnTheProgramsSkinTurnsWhite) {
    // Built from the source directory, so the test does not depend on the directory it is started
    // in.
    QFile file(QStringLiteral(VARNEL_SOURCE_DIR "/res/0.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    ApplyWindowSkin(window_, ByteBuffer(png.begin(), png.end()), 22);
    const Label footer =
        CreateLabel(window_, 2, 276, 460, 20, G(" 官方网站："), 0xD2000000, kBoldAutoContrast);
    const auto* widget = qobject_cast<detail::LabelWidget*>(ControlWidget(footer));
    ASSERT_NE(widget, nullptr);
    // Reads the chosen colour from the widget, which allows an exact comparison that pixels would
    // not. The label was created with 0xD2000000: the black turns to white and the alpha D2 stays.
    EXPECT_EQ(widget->shownColour().rgba(), 0xD2FFFFFFu);
    // Over the light panel the same label would turn black, alpha kept.
    const Label onPanel =
        CreateLabel(window_, 20, 120, 200, 20, "x", 0xD2FFFFFF, {.autoContrast = true});
    EXPECT_EQ(qobject_cast<detail::LabelWidget*>(ControlWidget(onPanel))->shownColour().rgba(),
              0xD2000000u);
}

TEST_F(ControlsTest, TextEffectDrawsAGlowInTheEffectColour) {
    const auto redAround = [](QWidget* label) {
        const QImage image = label->grab().toImage();
        int reddish = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                // Counts a pixel when its red exceeds its blue by more than 30. White text on a
                // neutral ground has about equal parts of both, and the plain label below confirms
                // that it yields no such pixel.
                reddish += colour.red() > colour.blue() + 30 ? 1 : 0;
            }
        }
        return reddish;
    };
    const LabelOptions bold{.fontFamily = G("微软雅黑"), .style = FontStyle::Bold};
    const Label plain = CreateLabel(window_, 10, 40, 100, 20, G("搜索内容："), 0xC8FFFFFF, bold);
    EXPECT_EQ(redAround(ControlWidget(plain)), 0);
    // Indexed by the number behind the effect, so the enum values used here must stay below 5. The
    // last check reads entries 3 and 4.
    int tinted[5] = {};
    for (const LabelEffect effect : {LabelEffect::Glow, LabelEffect::Shadow}) {
        LabelOptions options = bold;
        options.effect = effect;
        // Red in the colour part, so the effect stands out from the white text when the pixels are
        // counted.
        options.effectColour = 0xC0FF0000;
        const Label glowing =
            CreateLabel(window_, 10, 70, 100, 20, G("搜索内容："), 0xC8FFFFFF, options);
        const int number = static_cast<int>(effect);
        tinted[number] = redAround(ControlWidget(glowing));
        EXPECT_GT(tinted[number], 10) << number;
    }
    EXPECT_GT(tinted[3], tinted[4]) << "effect 3 is the more blurred, spreading wider";
}

TEST_F(ControlsTest, MissingFontFamilyFallsBackToTheDefault) {
    const Label missing = CreateLabel(window_, 10, 40, 100, 20, "x", 0xFF000000,
                                      {.fontFamily = G("微软雅黑"), .style = FontStyle::Bold});
    // Created without options, this label shows what the default family is on the machine running
    // the test, so no font name has to be written down here.
    const Label byDefault = CreateLabel(window_, 10, 40, 100, 20, "x", 0xFF000000);
    QWidget* widget = ControlWidget(missing);
    EXPECT_EQ(widget->font().family(), ControlWidget(byDefault)->font().family());
    // No size was given, so this is the default of 12 pixels. Bold must survive the change of
    // family.
    EXPECT_EQ(widget->font().pixelSize(), 12);
    EXPECT_TRUE(widget->font().bold());
    // QFontInfo reports the font really in use, while font() only repeats the request. The test
    // therefore needs an installed font with "CJK" or "Hei" in its name.
    EXPECT_TRUE(QFontInfo(widget->font()).family().contains("CJK") ||
                QFontInfo(widget->font()).family().contains("Hei"))
        << QFontInfo(widget->font()).family().toStdString();
    const Label sized = CreateLabel(window_, 10, 40, 100, 20, "x", 0xFF000000, {.fontSize = 16});
    EXPECT_EQ(ControlWidget(sized)->font().pixelSize(), 16);
}

TEST_F(ControlsTest, StaleControlHandlesAreHarmless) {
    // One handle is empty and the other holds a number that no control here was given.
    for (const ControlHandle stale : {ControlHandle{}, ControlHandle{987654}}) {
        // A bare handle can be wrapped as any kind of control, so the compiler does not catch
        // misuse and the functions must check at run time. Setters then do nothing, and getters
        // answer with an empty text, false or null.
        SetLabelText(Label{stale}, "x");
        EXPECT_EQ(GetLabelText(Label{stale}), "");
        SetEditText(EditBox{stale}, "x");
        EXPECT_EQ(GetEditText(EditBox{stale}), "");
        SetControlDisabled(stale, true);
        // Stays false although the line above asked for true, because there is no control to hold
        // the state.
        EXPECT_FALSE(IsControlDisabled(stale));
        SetControlEventHandler(stale, kClickEvent, [] {});
        EXPECT_EQ(ControlWidget(stale), nullptr);
    }
    // A handle of one kind used as another does nothing either.
    const Button button = CreateButton(window_, 10, 40, 60, 26, "b");
    // This handle is alive, so a check for existence alone would not be enough: the kind of the
    // widget has to be checked too.
    EXPECT_EQ(GetLabelText(Label{button}), "");
    EXPECT_EQ(GetEditText(EditBox{button}), "");
}

}  // namespace
}  // namespace varnel::test
