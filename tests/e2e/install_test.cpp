// The installed program: `cmake --install` into a fresh prefix, then the program started as the
// desktop entry says (its Exec in its Path), where it must find its skin.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "installed_program.h"

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

class Installed : public InstalledProgram {
  protected:
    void SetUp() override {
        prefix_ = fs::temp_directory_path() / ("varnel-e2e-install-" + std::to_string(getpid()));
        fs::remove_all(prefix_);
        InstalledProgram::SetUp();
    }
    void TearDown() override {
        InstalledProgram::TearDown();
        fs::remove_all(prefix_);
    }

    fs::path prefix_;
};

TEST_F(Installed, DesktopEntryStartsTheProgramWhereItFindsItsSkin) {
    const CommandResult install = RunCommand("cmake --install " + Quoted(VARNEL_BINARY_DIR) +
                                             " --prefix " + Quoted(prefix_.string()));
    ASSERT_EQ(install.exitCode, 0) << install.output;
    StartFromDesktopEntry("/", prefix_);
}

}  // namespace
}  // namespace varnel::test
