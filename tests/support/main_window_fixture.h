#pragma once

// Runs the real main window on Qt's offscreen platform: BuildMainWindow with the program's
// objects, a test body inside its message loop, and helpers to find and answer the toolkit's
// message box.

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "player/play_selection.h"
#include "player/player_window.h"
#include "search/search_state.h"
#include "tests/support/event_wait.h"
#include "ui/handles.h"

namespace varnel::test {

using namespace std::chrono_literals;

// The objects the program hands to BuildMainWindow, made fresh for each test.
struct MainWindowObjects {
    MainWindow window;
    PlaySelection selection;
    PlayerWindow player;
    SearchState search;
};

// Builds the main window and runs `body` inside its message loop once the window is shown.
// When the body leaves the window open, it is closed (confirmed) so the loop ends; a loop that
// does not end within `loopTimeout` fails the test.
void RunMainWindow(MainWindowObjects& objects, const std::function<void()>& body,
                   std::chrono::milliseconds loopTimeout = 1min);

// What a message box showed when it was found.
struct ShownBox {
    QString title;
    QString text;
    std::vector<QString> buttonsLeftToRight;
    QString focusedButton;
    bool hasQuestionIcon = false;
    QRect frame;  // screen geometry
};

enum class Answer { Yes, No, Escape, CloseButton };

// Arms a watcher that waits for the toolkit's message box, records what it shows and answers
// it. Answered when the returned value holds the record.
std::shared_ptr<std::optional<ShownBox>> AnswerNextBox(Answer answer);

// Asks the window to close (as the caption's close button does) and answers the question.
std::optional<ShownBox> RequestCloseAndAnswer(const MainWindow& window, Answer answer);

QWidget* Widget(ui::ControlHandle control);
QWidget* Widget(ui::WindowHandle window);
QString Unicode(const std::string& gbk);

}  // namespace varnel::test
