#pragma once

// The program's files in the desktop's places: its installed data and the user's settings file.

#include <map>
#include <string>
#include <vector>

#include "text/byte_buffer.h"

namespace varnel::ui {

// The folder of the program's installed data, share/varnelbt beside the bin/ that holds the
// program's file (/usr/share/varnelbt for /usr/bin/varnelbt), found from that file wherever the
// installation lies; empty when the program's file cannot be named. Needs no toolkit.
std::string InstalledDataFolder();
// The skin picture as both windows read it: kSkinPicturePath relative to the working directory,
// and where that cannot be read the same path in the installed data folder; empty when neither
// can be read.
ByteBuffer ReadSkinPicture();

// The user's settings file, in the desktop's place for it: varnelbt/varnelbt.conf in
// $XDG_CONFIG_HOME (~/.config when that is unset), an INI file of key=value lines.
std::string UserSettingsFile();
// The keys' values in the user's settings file, as UTF-8 text; a key the file does not hold is
// left out, and so is all of it when there is no file. Needs no toolkit.
std::map<std::string, std::string> ReadUserSettings(const std::vector<std::string>& keys);

}  // namespace varnel::ui
