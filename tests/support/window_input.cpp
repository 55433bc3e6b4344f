/*
 * Turns widget positions, key codes and text into QTest events on the widget's top-level QWindow,
 * with clicks, caption clicks included, built from the same press and release.
 */
#include "tests/support/window_input.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

namespace varnel::test {
namespace {

Qt::MouseButton ButtonOf(int button) {
    return button == 2 ? Qt::RightButton : Qt::LeftButton;
}

// The centre is taken before mapping: a 240 by 26 widget at (10, 40) in its window gives (119,
// 12), then (129, 52).
QPoint InWindow(QWidget* widget, QPoint position) {
    if (position == QPoint(-1, -1)) {
        position = widget->rect().center();
    }
    return widget->mapTo(widget->window(), position);
}

// Null until the top-level widget has a native window, so show it first.
QWindow* WindowOf(QWidget* widget) {
    return widget->window()->windowHandle();
}

}  // namespace

void PressAt(QWidget* widget, QPoint position, int button, Qt::KeyboardModifiers modifiers) {
    QTest::mousePress(WindowOf(widget), ButtonOf(button), modifiers, InWindow(widget, position));
}

void ReleaseAt(QWidget* widget, QPoint position, int button, Qt::KeyboardModifiers modifiers) {
    QTest::mouseRelease(WindowOf(widget), ButtonOf(button), modifiers, InWindow(widget, position));
}

void ClickAt(QWidget* widget, QPoint position, int button, Qt::KeyboardModifiers modifiers) {
    PressAt(widget, position, button, modifiers);
    ReleaseAt(widget, position, button, modifiers);
}

void ClickColumnCaption(QWidget* list, int column) {
    auto* view = qobject_cast<QTreeView*>(list);
    if (view == nullptr) {
        return;
    }
    QHeaderView* header = view->header();
    // Columns count from 1, header sections from 0; a section starting at 100 and 60 wide gives x
    // = 130.
    const int x = header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2;
    ClickAt(header->viewport(), QPoint(x, header->height() / 2), 1);
}

void KeyTo(QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(WindowOf(window), static_cast<Qt::Key>(key), modifiers);
}

void TypeInto(QWidget* window, const QString& text) {
    for (const QChar character : text) {
        // The character travels as the event's text, without a key code; a surrogate pair goes as
        // two keys.
        QTest::sendKeyEvent(QTest::Click, WindowOf(window), Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    }
}

}  // namespace varnel::test
