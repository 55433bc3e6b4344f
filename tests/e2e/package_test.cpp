// The Debian package, made by CPack from the build tree as `--target package` makes it: its name,
// its files, its dependencies and versions read with dpkg-deb, the verdicts of the desktop's
// validators and of lintian, and the program started from the package unpacked into a temporary
// folder, as its desktop entry says.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installed_program.h"

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

// The package, made once for the whole test program and removed at its end.
struct MadePackage {
    fs::path folder;  // where CPack writes it
    fs::path file;    // the .deb
    fs::path root;    // the package unpacked
    std::string log;  // what making and unpacking it printed
    bool made = false;

    MadePackage() {
        folder = fs::temp_directory_path() / ("varnel-e2e-package-" + std::to_string(getpid()));
        fs::remove_all(folder);
        const CommandResult cpack =
            RunCommand("cpack -G DEB --config " + Quoted(VARNEL_BINARY_DIR "/CPackConfig.cmake") +
                       " -B " + Quoted(folder.string()));
        log = cpack.output;
        if (!fs::is_directory(folder)) {
            return;
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".deb") {
                file = entry.path();
            }
        }
        if (cpack.exitCode != 0 || file.empty()) {
            return;
        }
        root = folder / "root";
        const CommandResult unpack =
            RunCommand("dpkg-deb -x " + Quoted(file.string()) + " " + Quoted(root.string()));
        log += unpack.output;
        made = unpack.exitCode == 0;
    }
    ~MadePackage() { fs::remove_all(folder); }
    MadePackage(const MadePackage&) = delete;
    MadePackage& operator=(const MadePackage&) = delete;

    // A field of the package's control file.
    std::string Field(const std::string& name) const {
        return Shell("dpkg-deb -f " + Quoted(file.string()) + " " + name);
    }
};

const MadePackage& ThePackage() {
    static const MadePackage package;
    return package;
}

class Package : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(package_.made) << package_.log; }

    const MadePackage& package_ = ThePackage();
};

TEST_F(Package, IsNamedForItsNameVersionAndArchitecture) {
    const std::string architecture = Shell("dpkg --print-architecture");
    EXPECT_EQ(package_.file.filename(), "varnelbt_" VARNEL_VERSION "_" + architecture + ".deb");
    EXPECT_EQ(package_.Field("Package"), "varnelbt");
    EXPECT_EQ(package_.Field("Version"), VARNEL_VERSION);
    EXPECT_EQ(package_.Field("Architecture"), architecture);
}

TEST_F(Package, HoldsTheInstallationUnderUsrAndNothingOfTheDemoSite) {
    for (const std::string& file : InstalledFiles()) {
        EXPECT_TRUE(fs::is_regular_file(package_.root / "usr" / file)) << file;
    }
    for (const auto& entry : fs::recursive_directory_iterator(package_.root)) {
        const std::string path = fs::relative(entry.path(), package_.root).string();
        EXPECT_EQ(path.rfind("usr", 0), 0u) << path;
        EXPECT_EQ(path.find("demo"), std::string::npos) << path;
        EXPECT_NE(entry.path().extension(), ".py") << path;
    }
}

// The libraries an ELF file names as needed.
std::vector<std::string> NeededLibraries(const fs::path& file) {
    std::vector<std::string> names;
    const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    const std::string dynamic = Shell("readelf -d " + Quoted(file.string()));
    for (std::sregex_iterator it(dynamic.begin(), dynamic.end(), needed), end; it != end; ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

// Where the system's loader finds a library that the file needs.
std::string LoadedFrom(const fs::path& file, const std::string& library) {
    std::istringstream lines(Shell("ldd " + Quoted(file.string())));
    std::string line;
    const std::string arrow = library + " => ";
    while (std::getline(lines, line)) {
        const auto start = line.find(arrow);
        if (start != std::string::npos) {
            const std::string rest = line.substr(start + arrow.size());
            return rest.substr(0, rest.find(' '));
        }
    }
    return {};
}

// The installed package that holds the file, under its own path or under the path with the
// links resolved (the system's /lib is a link to /usr/lib).
std::string OwningPackage(const std::string& path) {
    const std::string owners =
        Shell("dpkg -S " + Quoted(path) + " " + Quoted(fs::canonical(path).string()) +
              " 2>/dev/null | head -n 1");
    return owners.substr(0, owners.find_first_of(":,"));
}

// The package names of a Depends field: "a (>= 1), b | c" holds a, b and c.
std::set<std::string> DependedOn(const std::string& depends) {
    std::set<std::string> names;
    const std::regex name(R"((?:^|[,|])\s*([a-z0-9][a-z0-9+.-]+))");
    for (std::sregex_iterator it(depends.begin(), depends.end(), name), end; it != end; ++it) {
        names.insert((*it)[1]);
    }
    return names;
}

TEST_F(Package, DependsOnThePackageOfEveryLibraryItsProgramAndModuleLink) {
    const std::set<std::string> depends = DependedOn(package_.Field("Depends"));
    const fs::path binaries[] = {
        package_.root / "usr/bin/varnelbt",
        package_.root / "usr" / VARNEL_BROWSER_ENGINE_INSTALL_DIR / VARNEL_BROWSER_ENGINE_MODULE,
    };
    for (const fs::path& binary : binaries) {
        const auto libraries = NeededLibraries(binary);
        EXPECT_FALSE(libraries.empty()) << binary;
        for (const std::string& library : libraries) {
            const std::string path = LoadedFrom(binary, library);
            ASSERT_FALSE(path.empty()) << library << " of " << binary << " is not found";
            const std::string owner = OwningPackage(path);
            ASSERT_FALSE(owner.empty()) << path;
            EXPECT_TRUE(depends.contains(owner))
                << binary.filename() << " links " << library << " of " << owner
                << ", not in Depends: " << package_.Field("Depends");
        }
    }
}

// Where the system's loader finds a library that a program opens by its SONAME at run time.
std::string FoundByLoader(const std::string& library) {
    const std::string found =
        Shell("ldconfig -p | awk -v name=" + Quoted(library) + " '$1 == name {print $NF; exit}'");
    return found.substr(0, found.find('\n'));
}

// libcurl and GIO are not linked but loaded when first needed (the first request, the first
// hand-off to the magnet handler), out of sight of dpkg-shlibdeps.
TEST_F(Package, DependsOnThePackageOfEveryLibraryItsProgramLoadsWhenFirstNeeded) {
    const std::set<std::string> depends = DependedOn(package_.Field("Depends"));
    for (const std::string library : {"libcurl.so.4", "libgio-2.0.so.0"}) {
        const std::string path = FoundByLoader(library);
        ASSERT_FALSE(path.empty()) << library << " is not found";
        const std::string owner = OwningPackage(path);
        ASSERT_FALSE(owner.empty()) << path;
        EXPECT_TRUE(depends.contains(owner)) << "the program loads " << library << " of " << owner
                                             << ", not in Depends: " << package_.Field("Depends");
    }
    // The page request needs libcurl's newer options; the program refuses an older libcurl.
    EXPECT_NE(package_.Field("Depends").find("libcurl4 (>= " VARNEL_LIBCURL_MINIMUM ")"),
              std::string::npos)
        << package_.Field("Depends");
}

// Qt runs the program on a Wayland session as a Wayland client only with its Wayland platform
// plugin; without it through XWayland, saying it could not find the plugin.
TEST_F(Package, RecommendsTheCjkFontsAndQtsWaylandPlugin) {
    const std::set<std::string> recommends = DependedOn(package_.Field("Recommends"));
    for (const char* package : {"fonts-noto-cjk", "qt6-wayland"}) {
        EXPECT_TRUE(recommends.contains(package))
            << package << " not in Recommends: " << package_.Field("Recommends");
    }
}

TEST_F(Package, ChangelogAndMetainfoNameItsVersionLast) {
    const std::string changelog = Shell(
        "gzip -dc " + Quoted((package_.root / "usr/share/doc/varnelbt/changelog.gz").string()));
    std::smatch entry;
    ASSERT_TRUE(std::regex_search(changelog, entry, std::regex(R"(^varnelbt \(([^)]+)\))")))
        << changelog;
    EXPECT_EQ(entry[1], VARNEL_VERSION);

    const std::string metainfo =
        ReadBytes(package_.root / "usr/share/metainfo/org.varnelbt.searcher.metainfo.xml");
    std::smatch release;
    ASSERT_TRUE(std::regex_search(metainfo, release, std::regex(R"(<release version="([^"]+)\")")))
        << metainfo;
    EXPECT_EQ(release[1], VARNEL_VERSION);
}

struct Validator {
    const char* name;
    std::string (*command)(const MadePackage& package);
};

void PrintTo(const Validator& validator, std::ostream* out) {
    *out << validator.name;
}

class PackageValidator : public Package, public ::testing::WithParamInterface<Validator> {};

// The validator's verdict goes to the test's output as well, for the package's release note.
TEST_P(PackageValidator, PassesThePackage) {
    const std::string command = GetParam().command(package_);
    const CommandResult verdict = RunCommand(command);
    std::cout << "$ " << command << "\n" << verdict.output << "(exit " << verdict.exitCode << ")\n";
    EXPECT_EQ(verdict.exitCode, 0) << verdict.output;
    std::istringstream lines(verdict.output);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Validators, PackageValidator,
    ::testing::Values(
        Validator{
            "DesktopFileValidate",
            [](const MadePackage& package) {
                return "desktop-file-validate " +
                       Quoted((package.root / "usr/share/applications/varnelbt.desktop").string());
            }},
        Validator{"AppstreamcliValidate",
                  [](const MadePackage& package) {
                      return "appstreamcli validate --no-net " +
                             Quoted((package.root /
                                     "usr/share/metainfo/org.varnelbt.searcher.metainfo.xml")
                                        .string());
                  }},
        Validator{"Lintian",
                  [](const MadePackage& package) {
                      return "lintian --fail-on error --display-level '>=pedantic' " +
                             Quoted(package.file.string());
                  }}),
    [](const ::testing::TestParamInfo<Validator>& validator) {
        return std::string(validator.param.name);
    });

class PackagedProgram : public InstalledProgram {
  protected:
    void SetUp() override {
        InstalledProgram::SetUp();
        if (!IsSkipped()) {
            ASSERT_TRUE(package_.made) << package_.log;
        }
    }

    const MadePackage& package_ = ThePackage();
};

TEST_F(PackagedProgram, DesktopEntryStartsTheUnpackedProgramWhereItFindsItsSkin) {
    StartFromDesktopEntry(package_.root, "/usr");
}

}  // namespace
}  // namespace varnel::test
