/*
 * Points the desktop's lookup of magnet handlers at a temporary folder and reads back what a
 * recorder script was started with. The constructor saves and replaces the XDG variables, then,
 * when recording, writes a desktop entry and makes it the default for the scheme. Each start is
 * expected to leave a .json file in the records folder; Received parses all of them afresh on
 * every call, and AwaitStart polls Received. The destructor puts the environment back and removes
 * the folder.
 */
#include "tests/support/magnet_handler.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEntryName = "varnel-test-magnet-recorder.desktop";

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path);
    file << text;
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// A file that cannot be opened reads as empty text, which ParseRecord turns into an empty list.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The JSON list of strings that record_magnet.py writes; the URIs hold no quote or backslash
// raw, so an escaped one is read as the character it stands for.
std::vector<std::string> ParseRecord(const std::string& json) {
    std::vector<std::string> uris;
    // Holds a value exactly while the scan is inside a string, so brackets, commas and blanks
    // between strings are skipped. An empty string still gives an entry, while one left open at
    // the end of the text gives none.
    std::optional<std::string> current;
    for (std::size_t at = 0; at < json.size(); ++at) {
        const char c = json[at];
        if (!current) {
            if (c == '"') {
                current.emplace();
            }
        } else if (c == '\\' && at + 1 < json.size()) {
            // Stepping over the escaped character here keeps an escaped quote from ending the
            // string.
            const char escaped = json[++at];
            *current += escaped == 't' ? '\t' : escaped == 'n' ? '\n' : escaped;
        } else if (c == '"') {
            uris.push_back(std::move(*current));
            current.reset();
        } else {
            *current += c;
        }
    }
    return uris;
}

}  // namespace

DesktopMagnetHandler::DesktopMagnetHandler(MagnetHandler handler) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/varnel-magnet-handler-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("no temporary folder");
    }
    folder_ = pattern;
    records_ = folder_ / "received";
    fs::create_directories(records_);
    const std::pair<const char*, fs::path> variables[] = {
        {"XDG_DATA_HOME", folder_ / "data"},
        {"XDG_DATA_DIRS", folder_ / "system-data"},
        {"XDG_CONFIG_HOME", folder_ / "config"},
        {"XDG_CONFIG_DIRS", folder_ / "system-config"},
    };
    for (const auto& [name, path] : variables) {
        fs::create_directories(path);
        const char* old = std::getenv(name);
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // Unset is kept apart from set but empty, so that the destructor can restore either.
        savedEnvironment_.emplace_back(
            name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, path.c_str(), 1);
    }
    if (handler == MagnetHandler::None) {
        return;
    }
    // %U lets one start receive several URIs, each as its own argument after the records folder;
    // this is why Received returns a list for each start.
    WriteFile(folder_ / "data" / "applications" / kEntryName,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Magnet recorder\n"
              // Each argument quoted, as the entry's rules allow for paths with blanks.
              "Exec=\"/usr/bin/python3\" \"" VARNEL_MAGNET_RECORDER_SCRIPT "\" \"" +
                  records_.string() +
                  "\" %U\n"
                  "MimeType=x-scheme-handler/magnet;\n"
                  "NoDisplay=true\n");
    WriteFile(folder_ / "config" / "mimeapps.list",
              std::string("[Default Applications]\nx-scheme-handler/magnet=") + kEntryName + "\n");
}

DesktopMagnetHandler::~DesktopMagnetHandler() {
    for (const auto& [name, value] : savedEnvironment_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    // With an error code the removal does not throw on a file system error, which in a destructor
    // would end the process.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::vector<std::vector<std::string>> DesktopMagnetHandler::Received() const {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(records_)) {
        if (entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    // A directory is iterated in no particular order. Sorting by path gives the order of the
    // starts only as long as the recorder's file names sort that way.
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::string>> starts;
    for (const fs::path& file : files) {
        starts.push_back(ParseRecord(ReadFile(file)));
    }
    return starts;
}

// Looks once before checking the deadline, so a start already recorded is found even with no
// patience left. `count` must be at least 1, since it is turned into an index by subtracting one.
std::optional<std::vector<std::string>> DesktopMagnetHandler::AwaitStart(
    std::size_t count, std::chrono::milliseconds patience) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const auto starts = Received();
        if (starts.size() >= count) {
            return starts[count - 1];
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace varnel::test
