// The main window as it stands after start: geometry, texts, looks and states of every control.

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/settings.h"
#include "tests/support/main_window_fixture.h"
#include "ui/qt_bridge.h"

// Internal to ui/: the window's closing effect, the labels' effects and the list's grid, which no
// public call reads back.
#include "ui/controls.h"
#include "ui/detail/host_window.h"
#include "ui/detail/label_widget.h"
#include "ui/detail/list_view.h"
#include "ui/list_view.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

using ui::detail::LabelWidget;
using ui::detail::ListViewWidget;

// Runs `check` on the main window once it has opened, then closes it.
void WithMainWindow(const std::function<void(const MainWindow&)>& check) {
    // Fresh objects for each call, so no test sees a search or selection made by another.
    MainWindowObjects objects;
    RunMainWindow(objects, [&] {
        QWidget* host = Widget(objects.window.handle);
        // A fatal failure here returns from the lambda only; `check` is then not run, but the test
        // is still marked as failed.
        ASSERT_NE(host, nullptr);
        WaitUntil([host] { return host->windowOpacity() == 1.0; });
        check(objects.window);
    });
}

QRect InWindow(const QWidget* control) {
    // mapTo goes through all parents up to the window, so a control nested in another widget is
    // still measured from the window's corner, where pos() would give its place within the parent.
    return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

TEST(MainWindowLayout, EveryControlStandsAtItsPlaceWithItsSize) {
    WithMainWindow([](const MainWindow& window) {
        // Rectangles are x, y, width, height in window coordinates. Some share space: captionLabel
        // reaches x 110 although keywordEdit starts at 70, and pageLabel shares its area with the
        // right part of footerLabel. The three buttons run from 258 to 452, with gaps of 8 and
        // then 6 pixels.
        const struct {
            const char* name;
            ui::ControlHandle control;
            QRect geometry;
        } placements[] = {
            {"captionLabel", window.captionLabel, QRect(10, 40, 100, 20)},
            {"keywordEdit", window.keywordEdit, QRect(70, 40, 180, 24)},
            {"searchButton", window.searchButton, QRect(258, 40, 60, 26)},
            {"previousPageButton", window.previousPageButton, QRect(326, 40, 60, 26)},
            {"nextPageButton", window.nextPageButton, QRect(392, 40, 60, 26)},
            {"resultList", window.resultList, QRect(4, 70, 452, 204)},
            {"footerLabel", window.footerLabel, QRect(2, 276, 460, 20)},
            {"pageLabel", window.pageLabel, QRect(370, 276, 100, 20)},
        };
        QWidget* host = Widget(window.handle);
        for (const auto& placement : placements) {
            // Names the control in a failure message, as every row of the table runs through the
            // same lines.
            SCOPED_TRACE(placement.name);
            QWidget* control = Widget(placement.control);
            ASSERT_NE(control, nullptr);
            // The geometry check below means something only if the control belongs to this window,
            // because InWindow measures from whichever window the control is in.
            EXPECT_EQ(control->window(), host);
            EXPECT_TRUE(control->isVisible());
            EXPECT_EQ(InWindow(control), placement.geometry);
        }
    });
}

TEST(MainWindowLayout, WindowIsCentredTitledAndHasCloseAndMinimiseButtonsOnly) {
    WithMainWindow([](const MainWindow& window) {
        QWidget* host = Widget(window.handle);
        EXPECT_EQ(host->size(), QSize(460, 310));
        EXPECT_TRUE(host->isVisible());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The available area leaves out space reserved by the system, such as a task bar. One
        // pixel of difference, both axes added together, is allowed for integer halving: on an
        // area 1921 wide, the left edge is (1921 - 460) / 2 = 730 and the centre 730 + 229 = 959,
        // against 960 for the area.
        EXPECT_LE((host->geometry().center() - area.center()).manhattanLength(), 1);
        EXPECT_EQ(ui::GetWindowTitle(window.handle), "VarnelBT\xCB\xD1\xCB\xF7\xC6\xF7");
        EXPECT_NE(host->findChild<QAbstractButton*>("varnelCaptionClose"), nullptr);
        EXPECT_NE(host->findChild<QAbstractButton*>("varnelCaptionMinimise"), nullptr);
        // findChild searches all descendants by object name and returns null when there is none,
        // so this proves that no such button was created, not merely that it is hidden.
        EXPECT_EQ(host->findChild<QAbstractButton*>("varnelCaptionMaximise"), nullptr);
    });
}

TEST(MainWindowLayout, TextsAtStartAreTheProgramsGbkTexts) {
    WithMainWindow([](const MainWindow& window) {
        EXPECT_EQ(ui::GetLabelText(window.captionLabel),
                  "\xCB\xD1\xCB\xF7\xC4\xDA\xC8\xDD\xA3\xBA");
        EXPECT_EQ(ui::GetLabelText(window.pageLabel),
                  "\xB5\xB1\xC7\xB0\xD2\xB3\xCA\xFD\xA3\xBA\xCE\xDE");
        // The site address comes from the program's own constant, so changing it there needs no
        // change here. The version at the end is written out and has to be kept in step by hand.
        // The std::string in the middle is what lets + join the pieces.
        EXPECT_EQ(ui::GetLabelText(window.footerLabel),
                  " \xB9\xD9\xB7\xBD\xCD\xF8\xD5\xBE\xA3\xBA " + std::string(ProductSiteAddress) +
                      "    \xB0\xE6\xB1\xBE\xBA\xC5:1.1");
        EXPECT_EQ(ui::GetEditText(window.keywordEdit), "");
        const struct {
            ui::Button button;
            const char* caption;
        } buttons[] = {{window.searchButton, "\xCB\xD1\xCB\xF7"},
                       {window.previousPageButton, "\xC9\xCF\xD2\xBB\xD2\xB3"},
                       {window.nextPageButton, "\xCF\xC2\xD2\xBB\xD2\xB3"}};
        for (const auto& [button, caption] : buttons) {
            // The caption is read from the Qt widget itself, which holds Unicode text, hence the
            // conversion of the expected bytes before comparing.
            const auto* widget = qobject_cast<QAbstractButton*>(Widget(button));
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->text(), Unicode(caption));
        }
    });
}

TEST(MainWindowLayout, PageButtonsWaitForTheFirstSearch) {
    WithMainWindow([](const MainWindow& window) {
        EXPECT_TRUE(ui::IsControlDisabled(window.previousPageButton));
        EXPECT_TRUE(ui::IsControlDisabled(window.nextPageButton));
        EXPECT_FALSE(ui::IsControlDisabled(window.searchButton));
        EXPECT_FALSE(ui::IsControlDisabled(window.keywordEdit));
        // The same state is asked of Qt directly, so a control that only the toolkit's own call
        // reports as disabled would still fail.
        EXPECT_FALSE(Widget(window.previousPageButton)->isEnabled());
        EXPECT_FALSE(Widget(window.nextPageButton)->isEnabled());
    });
}

TEST(MainWindowLayout, LabelsAndEditBoxHaveTheirColoursAndFonts) {
    WithMainWindow([](const MainWindow& window) {
        const auto* caption = qobject_cast<LabelWidget*>(Widget(window.captionLabel));
        const auto* page = qobject_cast<LabelWidget*>(Widget(window.pageLabel));
        const auto* footer = qobject_cast<LabelWidget*>(Widget(window.footerLabel));
        ASSERT_TRUE(caption && page && footer);
        // rgba() gives alpha, red, green, blue from the highest byte down: 0xC8FFFFFF is white
        // with alpha 200 of 255.
        EXPECT_EQ(caption->shownColour().rgba(), 0xC8FFFFFFu);
        EXPECT_EQ(page->shownColour().rgba(), 0xC8FFFFFFu);
        // Auto-contrast: white or black after the skin beneath, the alpha kept.
        const QRgb footerColour = footer->shownColour().rgba();
        EXPECT_EQ(qAlpha(footerColour), 0xD2);
        // The mask drops the alpha checked above and leaves only the colour. Either extreme
        // passes, because the choice depends on the skin.
        EXPECT_TRUE((footerColour & 0xFFFFFF) == 0xFFFFFF || (footerColour & 0xFFFFFF) == 0)
            << std::hex << footerColour;
        // Bold, in the toolkit's default size, which a button's caption has too.
        const int defaultSize = Widget(window.searchButton)->font().pixelSize();
        for (const LabelWidget* label : {caption, page, footer}) {
            EXPECT_TRUE(label->font().bold());
            EXPECT_EQ(label->font().pixelSize(), defaultSize);
        }
        // "微软雅黑" where it is installed, else the toolkit's default family.
        const QString yahei = QStringLiteral("微软雅黑");
        // The footer is left out because its family is the reference for the toolkit's default.
        // Which of the two names is right depends on the fonts of the machine running the test.
        for (const LabelWidget* label : {caption, page}) {
            const QString family = label->font().family();
            EXPECT_TRUE(family == yahei || family == footer->font().family())
                << family.toStdString();
        }
        auto* edit = qobject_cast<QLineEdit*>(Widget(window.keywordEdit));
        ASSERT_NE(edit, nullptr);
        // Qt may put off applying style and palette until a widget is first shown; polishing now
        // ensures that the colour read next is the final one.
        edit->ensurePolished();
        EXPECT_EQ(edit->palette().color(QPalette::Text).rgba(), 0xFE0088FFu);
    });
}

TEST(MainWindowLayout, ClosesWithEffectTwo) {
    WithMainWindow([](const MainWindow& window) {
        const auto* host = qobject_cast<ui::detail::HostWindow*>(Widget(window.handle));
        ASSERT_NE(host, nullptr);
        // The effect is compared as a plain number, so reordering the enumeration would make this
        // fail.
        EXPECT_EQ(static_cast<int>(host->closeEffect()), 2);
    });
}

TEST(MainWindowLayout, CaptionAndPageLabelsHaveTextEffectFourTheFooterNone) {
    WithMainWindow([](const MainWindow& window) {
        // The colours are alpha, red, green, blue: both label effects have alpha 0x3C, which is 60
        // of 255, and differ only in green, 0x00 against 0x80.
        struct Case {
            const char* name;
            ui::Label label;
            int effect;
            QRgb effectColour;
            bool autoContrast;
        };
        for (const Case& c : {Case{"captionLabel", window.captionLabel, 4, 0x3CFF0000u, false},
                              Case{"pageLabel", window.pageLabel, 4, 0x3CFF8000u, false},
                              Case{"footerLabel", window.footerLabel, 0, 0, true}}) {
            SCOPED_TRACE(c.name);
            const auto* label = qobject_cast<LabelWidget*>(Widget(c.label));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(static_cast<int>(label->look().effect), c.effect);
            // With effect 0 there is no effect to colour, so the 0 in the footer's row is only a
            // filler and is not compared.
            if (c.effect != 0) {
                EXPECT_EQ(label->look().effectColour.rgba(), c.effectColour);
            }
            EXPECT_EQ(label->look().autoContrast, c.autoContrast);
        }
    });
}

TEST(MainWindowLayout, ListHasNoGridLinesNoRowsAndSevenColumnsTheLastHidden) {
    WithMainWindow([](const MainWindow& window) {
        auto* list = qobject_cast<ListViewWidget*>(Widget(window.resultList));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->gridLines(), 0);
        EXPECT_EQ(ui::GetListRowCount(window.resultList), 0);
        // Rows count from 1, so 0 stands for "nothing selected".
        EXPECT_EQ(ui::GetSelectedListRow(window.resultList), 0);
        // In model order, so entry 0 is the column that the toolkit's calls number 1. The visible
        // widths add up to 136 + 90 + 50 + 70 + 50 + 50 = 446, which fits within the list's 452
        // pixels.
        const struct {
            const char* caption;
            int width;
        } columns[] = {{"\xCE\xC4\xBC\xFE\xC3\xFB", 136},
                       {"\xCC\xED\xBC\xD3\xCA\xB1\xBC\xE4", 90},
                       {"\xCE\xC4\xBC\xFE\xCA\xFD", 50},
                       {"\xCE\xC4\xBC\xFE\xB4\xF3\xD0\xA1", 70},
                       {"\xC8\xC8\xB6\xC8", 50},
                       {"\xCB\xD9\xB6\xC8", 50},
                       {"\xB4\xC5\xC1\xA6\xB5\xD8\xD6\xB7", 0}};
        // Fatal, because the loops below index seven columns in both the table and the header.
        ASSERT_EQ(list->model()->columnCount(), 7);
        for (int i = 0; i < 7; ++i) {
            // Shows the column number counted from 1, as the list calls count it.
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(list->model()->headerData(i, Qt::Horizontal).toString(),
                      Unicode(columns[i].caption));
            EXPECT_EQ(list->header()->sectionSize(i), columns[i].width);
        }
        // Six captions are seen; the magnet link column takes no room.
        int shown = 0;
        for (int i = 0; i < 7; ++i) {
            // Each true adds 1. A column counts as shown only if it has a width and is not flagged
            // hidden, so either way of hiding the last one is accepted here; the width check above
            // still demands 0 for it.
            shown += list->header()->sectionSize(i) > 0 && !list->header()->isSectionHidden(i);
        }
        EXPECT_EQ(shown, 6);
    });
}

TEST(MainWindowLayout, EmptyListTellsHowToSearchBeforeTheFirstSearch) {
    WithMainWindow([](const MainWindow& window) {
        // No search is run beforehand, so this is the text set at start and not one left by a
        // search without results.
        EXPECT_EQ(Unicode(ui::GetListEmptyText(window.resultList)),
                  QStringLiteral("输入关键字，按回车或点击“搜索”"));
    });
}

}  // namespace
}  // namespace varnel::test
