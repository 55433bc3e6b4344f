// The reference of the start benchmark: the least Qt Widgets program that shows a window, of the
// main window's size, with a line of text in it.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("minimal window"));
    window.setWindowTitle(QStringLiteral("minimal window"));
    window.resize(460, 310);
    window.show();
    return QApplication::exec();
}
