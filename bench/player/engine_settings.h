#pragma once

// The settings the player gives the web engine, for the programs its first opening is measured
// against: no sandbox when the process runs as root, and the same command-line flags. Set before
// the application object is made.

#include <unistd.h>

#include <QtGlobal>

namespace varnel::test {

inline void SetEngineSettingsAsThePlayerDoes() {
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--disable-background-networking --disable-component-update --disable-sync "
            "--no-first-run --no-pings");
}

}  // namespace varnel::test
