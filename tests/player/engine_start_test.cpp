// The web engine starts with the first player, not with the program: its own test program, so
// that nothing else has started the engine before. Like the program, it does not link the engine:
// OpenGL context sharing, which the engine needs, is set up only when the engine is loaded.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QOpenGLContext>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "player/play_selection.h"
#include "player/player_window.h"
#include "tests/player/page_server.h"
#include "tests/player/player_test_support.h"
#include "text/charset.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

// The engine's helper processes started by this process. The kernel keeps 15 bytes of a name.
int EngineHelperProcesses() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (line.substr(open + 1, close - open - 1) == "QtWebEngineProc" && parent == getpid()) {
            ++count;
        }
    }
    return count;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The warnings Qt gives while the player runs, kept for the test to read and passed on.
std::vector<std::string> warnings;
QtMessageHandler previousHandler = nullptr;

void KeepWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg) {
        warnings.push_back(message.toStdString());
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

TEST(EngineStartTest, StartsWithFirstPlayerOnlyWithItsSettings) {
    PageServer server;
    PlaySelection selection{"magnet:?xt=urn:btih:START", "start"};
    PlayerWindow player;
    player.siteAddress = server.Address();
    const ui::WindowHandle mainWindow =
        ui::CreateHostWindow({}, Gbk("主窗口"), 700, 50, 300, 200, ui::Show::Now);
    // The program idles a moment with its main window up.
    WaitUntil([] { return false; }, std::chrono::milliseconds(300));

    EXPECT_EQ(EngineHelperProcesses(), 0) << "no engine before the player first opens";
    EXPECT_EQ(Environment("QTWEBENGINE_DISABLE_SANDBOX"), geteuid() == 0 ? "1" : "")
        << "the sandbox is off for root only";
    const std::string flags = Environment("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char* flag :
         {"--disable-background-networking", "--disable-component-update", "--disable-sync"}) {
        EXPECT_NE(flags.find(flag), std::string::npos) << flag;
    }
    EXPECT_EQ(flags.find("--remote-debugging"), std::string::npos);
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr)
        << "no OpenGL context sharing before the player first opens";

    int helpersWhilePlaying = 0;
    Script script({
        {"the page reports its address", [&] { return !server.Reports().empty(); },
         [&] {
             helpersWhilePlaying = EngineHelperProcesses();
             ui::RequestWindowClose(player.HostWindow());
         }},
        {"the close is asked", [] { return OpenMessageBox() != nullptr; },
         [] { ASSERT_TRUE(ClickMessageBoxButton(2)); }},
    });
    previousHandler = qInstallMessageHandler(KeepWarning);
    player.OpenPlayer(selection);
    qInstallMessageHandler(previousHandler);

    EXPECT_TRUE(script.Finished());
    EXPECT_GT(helpersWhilePlaying, 0);
    EXPECT_NE(QOpenGLContext::globalShareContext(), nullptr);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    for (const std::string& warning : warnings) {
        EXPECT_EQ(warning.find("AA_ShareOpenGLContexts"), std::string::npos) << warning;
    }
    ui::RequestWindowClose(mainWindow);
}

}  // namespace
}  // namespace varnel::test
