// The installed program: `cmake --install` into a fresh prefix, then the program started as the
// desktop entry says (its Exec in its Path), where it must find its skin.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "program_fixture.h"

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The key=value lines of the desktop entry.
std::map<std::string, std::string> DesktopEntry(const fs::path& path) {
    std::map<std::string, std::string> entry;
    std::istringstream lines(ReadBytes(path));
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            entry[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return entry;
}

std::string Unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

class Installed : public Program {
  protected:
    void SetUp() override {
        prefix_ = fs::temp_directory_path() / ("varnel-e2e-install-" + std::to_string(getpid()));
        fs::remove_all(prefix_);
        Program::SetUp();
    }
    void TearDown() override {
        Program::TearDown();
        fs::remove_all(prefix_);
    }

    fs::path prefix_;
};

TEST_F(Installed, DesktopEntryStartsTheProgramWhereItFindsItsSkin) {
    const std::string log = Shell("cmake --install " + Quoted(VARNEL_BINARY_DIR) + " --prefix " +
                                  Quoted(prefix_.string()) + " 2>&1; echo \"exit $?\"");
    ASSERT_NE(log.find("exit 0"), std::string::npos) << log;

    const fs::path desktop = prefix_ / "share/applications/varnelbt.desktop";
    ASSERT_TRUE(fs::exists(desktop)) << log;
    const auto entry = DesktopEntry(desktop);
    ASSERT_TRUE(entry.contains("Exec") && entry.contains("Path"));
    EXPECT_EQ(entry.at("Type"), "Application");
    EXPECT_EQ(entry.at("Name"), kMainTitle);
    EXPECT_TRUE(
        fs::exists(prefix_ / "share/icons/hicolor/128x128/apps" / (entry.at("Icon") + ".png")));

    const std::string program = Unquoted(entry.at("Exec"));
    const fs::path workingDirectory = entry.at("Path");
    EXPECT_EQ(fs::path(program).parent_path(), prefix_ / "bin");
    EXPECT_EQ(ReadBytes(workingDirectory / "res/0.png"), ReadBytes(VARNEL_SOURCE_DIR "/res/0.png"));

    StartProgram(program, workingDirectory.string());
    EXPECT_TRUE(program_->Running());
    CloseAndConfirm();
}

}  // namespace
}  // namespace varnel::test
