// The program's addresses without a rebuild: the search site taken from the user's settings file
// and from the command line, a bad address named on standard error while the program goes on.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The program with a settings folder of its own, and a demo site of the test's on a free port
// (not the program's built-in one).
class Settings : public Program {
  protected:
    void SetUp() override {
        Program::SetUp();
        if (IsSkipped()) {
            return;
        }
        const std::string pid = std::to_string(getpid());
        config_ = fs::temp_directory_path() / ("varnel-e2e-settings-" + pid);
        fs::create_directories(config_ / "varnelbt");
        log_ = fs::temp_directory_path() / ("varnel-e2e-settings-site-" + pid + ".log");
        site_.emplace(std::vector<std::string>{"/usr/bin/env", "python3",
                                               VARNEL_SOURCE_DIR "/tools/demo-site/demo_site.py",
                                               "--port", "0", "--verbose"},
                      VARNEL_SOURCE_DIR, log_.string());
        std::smatch line;
        const std::regex ready("demo site on (http://127\\.0\\.0\\.1:[0-9]+)");
        ASSERT_TRUE(WaitFor([&] {
                        const std::string log = ReadText(log_);
                        if (std::regex_search(log, line, ready)) {
                            address_ = line[1];
                        }
                        return !address_.empty() || !site_->Running();
                    }) &&
                    !address_.empty())
            << "the demo site did not start: " << ReadText(log_);
    }

    void TearDown() override {
        Program::TearDown();
        if (site_) {
            site_->Stop();
        }
        fs::remove(log_);
        fs::remove_all(config_);
    }

    void WriteSettings(const std::string& lines) {
        std::ofstream(config_ / "varnelbt/varnelbt.conf") << lines;
    }

    void StartWith(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {VARNEL_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        StartCommand(command, VARNEL_SOURCE_DIR, {{"XDG_CONFIG_HOME", config_.string()}});
    }

    bool SiteWasAskedFor(const std::string& path) {
        return ReadText(log_).find("\"GET " + path + " HTTP/1.1\"") != std::string::npos;
    }

    fs::path config_;
    fs::path log_;
    std::optional<ChildProcess> site_;
    std::string address_;
};

TEST_F(Settings, TheSettingsFilesSiteIsSearched) {
    WriteSettings("[General]\nsite=" + address_ + "\n");
    StartWith({});
    EXPECT_TRUE(SearchFor("Silver")) << "no rows arrived; " << ProgramState();
    EXPECT_TRUE(SiteWasAskedFor("/?s=%53%69%6C%76%65%72&p=1")) << ReadText(log_);
    EXPECT_EQ(ProgramOutput().find("varnelbt:"), std::string::npos) << ProgramOutput();
    CloseAndConfirm();
}

// The command line comes before the file, whose address is a port that nothing serves.
TEST_F(Settings, TheCommandLinesSiteComesFirst) {
    WriteSettings("[General]\nsite=http://127.0.0.1:9\n");
    StartWith({"--site", address_});
    EXPECT_TRUE(SearchFor("Silver")) << "no rows arrived; " << ProgramState();
    EXPECT_TRUE(SiteWasAskedFor("/?s=%53%69%6C%76%65%72&p=1")) << ReadText(log_);
    CloseAndConfirm();
}

// A bad address on the command line: said, and the file's is searched.
TEST_F(Settings, ABadAddressIsSaidAndTheNextOneSearched) {
    WriteSettings("[General]\nsite=" + address_ + "\n");
    StartWith({"--site=" + address_ + "/search"});
    EXPECT_NE(ProgramOutput().find("varnelbt: --site \"" + address_ +
                                   "/search\" is no search site address"),
              std::string::npos)
        << ProgramOutput();
    EXPECT_TRUE(SearchFor("Silver")) << "no rows arrived; " << ProgramState();
    EXPECT_TRUE(SiteWasAskedFor("/?s=%53%69%6C%76%65%72&p=1")) << ReadText(log_);
    CloseAndConfirm();
}

}  // namespace
}  // namespace varnel::test
