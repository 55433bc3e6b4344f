#pragma once

// What a real torrent client reads from a magnet URI: libtorrent's parse_magnet_uri, run in
// Debian's python3 (tests/support/read_magnet.py) with the URI as its one argument.

#include <ostream>
#include <string>
#include <vector>

namespace varnel::test {

struct MagnetFields {
    std::string infoHash;  // v1, 40 lower-case hex digits
    std::string name;      // UTF-8
    std::vector<std::string> trackers;
    std::string error;  // the parser's or the run's complaint; empty when it read the URI

    friend bool operator==(const MagnetFields&, const MagnetFields&) = default;
    friend std::ostream& operator<<(std::ostream& out, const MagnetFields& fields) {
        out << "{hash " << fields.infoHash << ", name \"" << fields.name << "\", trackers [";
        for (const std::string& tracker : fields.trackers) {
            out << ' ' << tracker;
        }
        return out << " ], error \"" << fields.error << "\"}";
    }
};

MagnetFields ReadThroughLibtorrent(const std::string& uri);

}  // namespace varnel::test
