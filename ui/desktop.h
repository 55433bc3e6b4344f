#pragma once

// What the toolkit takes from the desktop beside its windows: files, the clipboard and the busy
// cursor.

#include <string>

#include "text/byte_buffer.h"

namespace varnel::ui {

// The skin picture that both windows read anew when they are built, relative to the working
// directory.
inline constexpr const char* kSkinPicturePath = "res/0.png";
// The whole file as bytes; empty when it cannot be read.
ByteBuffer ReadWholeFile(const std::string& path);

// Replaces the clipboard's contents by the text as plain text; false when it could not.
bool SetClipboardPlainText(const std::string& text);

// Shows the busy cursor over the program's windows for its lifetime: the pointer with a busy
// sign, the windows taking input all the same.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace varnel::ui
