#pragma once

// The desktop's handler for magnet links, in a temporary XDG folder of its own: a desktop entry
// for x-scheme-handler/magnet that starts tests/support/record_magnet.py, made the default in a
// mimeapps.list. What it received is read back start by start. Without a handler the same folders
// stand empty, so that no handler of the machine's answers either.
//
// The XDG variables (XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CONFIG_HOME, XDG_CONFIG_DIRS) point at the
// folder while the object lives, for this process and the programs it starts. GIO reads them once
// per process: set them before the first hand-off of the process.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnel::test {

enum class MagnetHandler { Recording, None };

class DesktopMagnetHandler {
  public:
    explicit DesktopMagnetHandler(MagnetHandler handler = MagnetHandler::Recording);
    ~DesktopMagnetHandler();
    DesktopMagnetHandler(const DesktopMagnetHandler&) = delete;
    DesktopMagnetHandler& operator=(const DesktopMagnetHandler&) = delete;

    // The URIs of each start of the handler so far, in the order of the starts.
    std::vector<std::vector<std::string>> Received() const;
    // The URIs of the `count`-th start (from 1) once it has come; nothing after the time, which
    // is long enough for the desktop to start the handler on a loaded machine.
    std::optional<std::vector<std::string>> AwaitStart(
        std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(30)) const;

  private:
    std::filesystem::path folder_;
    std::filesystem::path records_;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
};

}  // namespace varnel::test
