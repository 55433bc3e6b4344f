/*
 * Reads whole files through standard streams, and reaches the clipboard and the cursor through Qt
 * only while an application object exists.
 */
#include "ui/desktop.h"

#include <QApplication>
#include <QClipboard>

#include <fstream>
#include <iterator>

#include "ui/detail/gbk_text.h"

namespace varnel::ui {

ByteBuffer ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that did not open gives the end iterator at once, hence an empty buffer.
    return ByteBuffer(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool SetClipboardPlainText(const std::string& text) {
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    clipboard->setText(detail::FromGbk(text), QClipboard::Clipboard);
    return true;
}

BusyCursor::BusyCursor() {
    if (QCoreApplication::instance() != nullptr) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
}

BusyCursor::~BusyCursor() {
    if (QCoreApplication::instance() != nullptr) {
        // Qt stacks override cursors, so this takes off one entry and nested objects unwind in
        // turn.
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace varnel::ui
