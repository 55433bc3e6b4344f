#pragma once

#include <string>

namespace varnel {

// The hit chosen for playing: filled by the row menu's play command, read by the player.
struct PlaySelection {
    std::string magnetLink;  // GBK
    std::string name;        // GBK
};

}  // namespace varnel
