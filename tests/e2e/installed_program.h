#pragma once

// The program as an installation holds it (`cmake --install` into a prefix, or the Debian
// package unpacked into a folder): the files it must hold, and the program started as its
// desktop entry says.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace varnel::test {

// The files of an installation, relative to its prefix.
inline std::vector<std::string> InstalledFiles() {
    std::vector<std::string> files = {
        "bin/varnelbt",
        VARNEL_BROWSER_ENGINE_INSTALL_DIR "/" VARNEL_BROWSER_ENGINE_MODULE,
        "share/varnelbt/res/0.png",
        "share/applications/varnelbt.desktop",
        "share/icons/hicolor/scalable/apps/varnelbt.svg",
        "share/metainfo/org.varnelbt.searcher.metainfo.xml",
        "share/man/man1/varnelbt.1.gz",
        "share/doc/varnelbt/copyright",
        "share/doc/varnelbt/changelog.gz",
    };
    for (const char* size : {"48", "64", "128", "256"}) {
        files.push_back("share/icons/hicolor/" + std::string(size) + "x" + size +
                        "/apps/varnelbt.png");
    }
    return files;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The key=value lines of a desktop entry.
inline std::map<std::string, std::string> DesktopEntry(const std::filesystem::path& path) {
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

inline std::string Unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// An absolute path of the installed system, mapped into the folder that holds the
// installation's root ("/" for an installation in place).
inline std::filesystem::path InRoot(const std::filesystem::path& root, const std::string& path) {
    return root / std::filesystem::path(path).relative_path();
}

class InstalledProgram : public Program {
  protected:
    // Checks the installation's files in `prefix` (its place inside `root`), then starts the
    // program as the desktop entry says, its Exec in its Path, both mapped into `root`, and
    // checks that its main window shows the skin.
    void StartFromDesktopEntry(const std::filesystem::path& root,
                               const std::filesystem::path& prefix) {
        for (const std::string& file : InstalledFiles()) {
            EXPECT_TRUE(std::filesystem::is_regular_file(InRoot(root, prefix / file))) << file;
        }
        const auto entry =
            DesktopEntry(InRoot(root, prefix / "share/applications/varnelbt.desktop"));
        ASSERT_TRUE(entry.contains("Exec") && entry.contains("Path"));
        EXPECT_EQ(entry.at("Type"), "Application");
        EXPECT_EQ(entry.at("Name"), kMainTitle);
        EXPECT_EQ(entry.at("Icon"), "varnelbt");

        const std::string program = Unquoted(entry.at("Exec"));
        EXPECT_EQ(std::filesystem::path(program).parent_path(), prefix / "bin");
        const std::filesystem::path workingDirectory = InRoot(root, entry.at("Path"));
        EXPECT_EQ(ReadBytes(workingDirectory / "res/0.png"),
                  ReadBytes(VARNEL_SOURCE_DIR "/res/0.png"));

        StartProgram(InRoot(root, program).string(), workingDirectory.string());
        EXPECT_TRUE(program_->Running());
        EXPECT_TRUE(WaitForSkin(VARNEL_SOURCE_DIR "/res/0.png"))
            << "the main window does not show its skin";
        CloseAndConfirm();
    }
};

}  // namespace varnel::test
