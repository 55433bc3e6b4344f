#pragma once

// The user's mouse and keys through the window system's path: each event goes to the widget's
// top-level QWindow, as the platform delivers it, so that modal blocking, shortcuts and the
// toolkit's input hold (ui/detail/input_hold.h) apply as they do to real input.

#include <QPoint>
#include <QString>

class QWidget;

namespace varnel::test {

// Buttons: 1 left, 2 right. A position of (-1, -1) is the widget's centre; positions are the
// widget's own.
// The modifiers are held during the click.
void ClickAt(QWidget* widget, QPoint position = QPoint(-1, -1), int button = 1,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void PressAt(QWidget* widget, QPoint position, int button,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void ReleaseAt(QWidget* widget, QPoint position, int button,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A left click on the caption of a list's column (from 1), in the middle of its header section.
void ClickColumnCaption(QWidget* list, int column);
// A key pressed and released in the widget's window, with the modifiers held.
void KeyTo(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Each character of the text as a key of its own, in the widget's window.
void TypeInto(QWidget* window, const QString& text);

}  // namespace varnel::test
