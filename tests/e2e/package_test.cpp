// The Debian package, made by CPack from the build tree as `--target package` makes it: its name,
// its files, its dependencies and versions read with dpkg-deb, the verdicts of the desktop's
// validators and of lintian, and the program started from the package unpacked into a temporary
// folder, as its desktop entry says.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

TEST_F(Package, HoldsTheInstallationUnderUsrAndTheDemoSite) {
    for (const std::string& file : InstalledFiles()) {
        EXPECT_TRUE(fs::is_regular_file(package_.root / "usr" / file)) << file;
    }
    for (const auto& entry : fs::recursive_directory_iterator(package_.root)) {
        const std::string path = fs::relative(entry.path(), package_.root).string();
        EXPECT_EQ(path.rfind("usr", 0), 0u) << path;
    }
    EXPECT_EQ(ReadBytes(package_.root / "usr/share/varnelbt/demo-site/demo_site.py"),
              ReadBytes(VARNEL_SOURCE_DIR "/tools/demo-site/demo_site.py"));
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

// The labels are Chinese: without a CJK font they are empty boxes. The demo site runs on python3.
// Qt runs the program on a Wayland session as a Wayland client only with its Wayland platform
// plugin. "用下载工具打开" wants a torrent client.
TEST_F(Package, DependsOnACjkFontAndPythonRecommendsQtsWaylandPluginSuggestsATorrentClient) {
    const struct {
        const char* field;
        const char* holds;
    } relations[] = {
        {"Depends", "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei"},
        {"Depends", "python3"},
        {"Recommends", "qt6-wayland"},
        {"Suggests", "transmission-gtk | qbittorrent | deluge"},
    };
    for (const auto& relation : relations) {
        std::set<std::string> held;
        std::istringstream items(package_.Field(relation.field));
        for (std::string item; std::getline(items, item, ',');) {
            held.insert(item.substr(item.find_first_not_of(' ')));
        }
        EXPECT_TRUE(held.contains(relation.holds)) << relation.holds << " not in " << relation.field
                                                   << ": " << package_.Field(relation.field);
    }
}

// The program loads Qt's Chinese translations for Qt's own texts where they are installed.
TEST_F(Package, RecommendsQtsTranslations) {
    EXPECT_TRUE(DependedOn(package_.Field("Recommends")).contains("qt6-translations-l10n"))
        << package_.Field("Recommends");
}

// The manual page names every command of the windows, the options and the settings file.
TEST_F(Package, ManualPageDescribesEveryCommandTheOptionsAndTheSettingsFile) {
    const std::string page = Shell(
        "gzip -dc " + Quoted((package_.root / "usr/share/man/man1/varnelbt.1.gz").string()));
    for (const char* named :
         {"搜索", "上一页", "下一页", "Esc", "Ctrl+A", "Ctrl+C", "double click", "Enter",
          "Shift+F10", "Menu key", "在线播放视频", "复制下载地址", "用下载工具打开", "是的", "手贱了",
          "\\-\\-site", "\\-\\-player", "\\-\\-help", "\\-\\-version",
          "$XDG_CONFIG_HOME/varnelbt/varnelbt.conf", "site=", "player=", "product=",
          "demo_site.py", "res/0.png"}) {
        EXPECT_NE(page.find(named), std::string::npos) << named;
    }
    const CommandResult warnings = RunCommand(
        "LC_ALL=C.UTF-8 MANROFFSEQ= man --warnings -E UTF-8 -l -Tutf8 -Z " +
        Quoted((package_.root / "usr/share/man/man1/varnelbt.1.gz").string()) + " >/dev/null");
    EXPECT_EQ(warnings.exitCode, 0);
    EXPECT_EQ(warnings.output, "");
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

// The package installed with dpkg into an empty root of its own, as on a machine that never had
// it. The root holds none of the libraries it depends on (the system's serve the program), so
// dpkg is told not to look for them there.
struct InstalledPackage {
    fs::path root;
    std::string log;
    bool installed = false;

    explicit InstalledPackage(const MadePackage& package) {
        if (!package.made) {
            return;
        }
        root = package.folder / "installed-root";
        const fs::path database = root / "var/lib/dpkg";
        fs::create_directories(database / "updates");
        fs::create_directories(database / "info");
        std::ofstream(database / "status").flush();
        const CommandResult install =
            RunCommand("dpkg --root=" + Quoted(root.string()) +
                       " --force-depends --force-not-root --log=/dev/null -i " +
                       Quoted(package.file.string()));
        log = install.output;
        const std::string status = Shell("dpkg-query --admindir=" + Quoted(database.string()) +
                                         " -W -f='${Status}' varnelbt");
        installed = install.exitCode == 0 && status == "install ok installed";
        log += "status: " + status;
    }
};

const InstalledPackage& TheInstalledPackage() {
    static const InstalledPackage installed(ThePackage());
    return installed;
}

// The info hashes of the magnet links in the text, in their order.
std::vector<std::string> InfoHashes(const std::string& text) {
    std::vector<std::string> hashes;
    const std::regex hash("urn:btih:([0-9A-Fa-f]{40})");
    for (std::sregex_iterator it(text.begin(), text.end(), hash), end; it != end; ++it) {
        hashes.push_back((*it)[1]);
    }
    return hashes;
}

// The page at the address, as the site sends it.
std::string FetchedPage(const std::string& address) {
    return ShellBytes(
        "python3 -c 'import sys, urllib.request; "
        "sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1], timeout=30).read())' " +
        Quoted(address));
}

// The installed package's program, started as its desktop entry's Exec line says, in a working
// directory of the test's that holds no skin and with a settings folder of its own.
class InstalledPackageProgram : public ProgramOnTheDemoAddress {
  protected:
    void SetUp() override {
        ProgramOnTheDemoAddress::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(package_.made) << package_.log;
        ASSERT_TRUE(installed_.installed) << installed_.log;
        const std::string pid = std::to_string(getpid());
        elsewhere_ = fs::temp_directory_path() / ("varnel-e2e-elsewhere-" + pid);
        config_ = fs::temp_directory_path() / ("varnel-e2e-config-" + pid);
        fs::create_directories(elsewhere_);
        fs::create_directories(config_ / "varnelbt");
    }

    void TearDown() override {
        ProgramOnTheDemoAddress::TearDown();
        fs::remove_all(elsewhere_);
        fs::remove_all(config_);
    }

    // The program that the desktop entry's Exec line names, in the installed root.
    std::string ExecProgram() {
        const auto entry =
            DesktopEntry(installed_.root / "usr/share/applications/varnelbt.desktop");
        EXPECT_TRUE(entry.contains("Exec"));
        const std::string program = entry.contains("Exec") ? Unquoted(entry.at("Exec")) : "";
        EXPECT_EQ(program, "/usr/bin/varnelbt");
        return InRoot(installed_.root, program).string();
    }

    void StartFromExecLine(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> command = {ExecProgram()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ASSERT_FALSE(fs::exists(elsewhere_ / "res/0.png"));
        StartCommand(command, elsewhere_.string(), {{"XDG_CONFIG_HOME", config_.string()}});
    }

    void WriteSettings(const std::string& lines) {
        std::ofstream(config_ / "varnelbt/varnelbt.conf") << lines;
    }

    // The demo sites the program runs.
    std::vector<pid_t> DemoSites() {
        std::vector<pid_t> sites;
        for (const pid_t child : Descendants(program_->pid())) {
            if (ProcessName(child).starts_with("python")) {
                sites.push_back(child);
            }
        }
        return sites;
    }

    const MadePackage& package_ = ThePackage();
    const InstalledPackage& installed_ = TheInstalledPackage();
    fs::path elsewhere_;
    fs::path config_;
};

TEST_F(InstalledPackageProgram, StartedElsewhereItPaintsItsSkinAndListsTheDemoSitesHits) {
    AssertPortFree("is where the installed program starts its demo site");
    if (HasFatalFailure()) {
        return;
    }
    StartFromExecLine();
    EXPECT_TRUE(WaitForSkin(VARNEL_SOURCE_DIR "/res/0.png"))
        << "the main window does not show its skin";
    const std::vector<pid_t> sites = DemoSites();
    ASSERT_EQ(sites.size(), 1u) << ProgramState();

    ASSERT_TRUE(SearchFor("Silver")) << "no rows arrived; " << ProgramState();
    // The rows are the site's page: their links, copied all at once, in the site's order.
    ClickInWindow(window_, kFirstRowX, RowY(1));
    ASSERT_TRUE(SetClipboardText("before"));
    PressKeys(window_, "ctrl+a");
    PressKeys(window_, "ctrl+c");
    std::string copied;
    WaitFor([&] { return (copied = ClipboardText()) != "before"; });
    const std::vector<std::string> listed = InfoHashes(copied);
    EXPECT_FALSE(listed.empty()) << copied;
    EXPECT_EQ(listed, InfoHashes(FetchedPage(kDemoAddress + "/?s=Silver&p=1")));

    CloseAndConfirm();
    // The program has ended its site and waited for it.
    EXPECT_NE(kill(sites.front(), 0), 0) << "the demo site outlived the program";
    EXPECT_FALSE(PortAnswers(kDemoPort));
}

TEST_F(InstalledPackageProgram, KilledItTakesItsDemoSiteAlong) {
    AssertPortFree("is where the installed program starts its demo site");
    if (HasFatalFailure()) {
        return;
    }
    StartFromExecLine();
    ASSERT_EQ(DemoSites().size(), 1u) << ProgramState();
    EXPECT_TRUE(PortAnswers(kDemoPort));
    program_->Stop();
    EXPECT_TRUE(WaitFor([] { return !PortAnswers(kDemoPort); }))
        << "the demo site outlived the killed program";
}

TEST_F(InstalledPackageProgram, StartsNoDemoSiteWhereSomethingListensAlready) {
    AssertPortFree("listens there itself");
    if (HasFatalFailure()) {
        return;
    }
    const int listening = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    const int on = 1;  // the port may still hold connections of the test before
    setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kDemoPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listening, 8), 0);
    StartFromExecLine();
    EXPECT_TRUE(DemoSites().empty());
    EXPECT_TRUE(program_->Running());
    CloseAndConfirm();
    close(listening);
}

struct OtherAddresses {
    const char* name;
    std::vector<std::string> arguments;
    const char* settings;
};

void PrintTo(const OtherAddresses& addresses, std::ostream* out) {
    *out << addresses.name;
}

class ProgramOnOtherAddresses : public InstalledPackageProgram,
                                public ::testing::WithParamInterface<OtherAddresses> {};

// A port that nothing serves: the program is on another site, which it does not start.
constexpr const char* kOtherSite = "http://127.0.0.1:8809";

TEST_P(ProgramOnOtherAddresses, StartsNoDemoSite) {
    AssertPortFree("must stay free: the program is on another address");
    if (HasFatalFailure()) {
        return;
    }
    WriteSettings(GetParam().settings);
    StartFromExecLine(GetParam().arguments);
    EXPECT_TRUE(DemoSites().empty()) << ProgramState();
    EXPECT_FALSE(PortAnswers(kDemoPort));
    EXPECT_EQ(ProgramOutput().find("varnelbt:"), std::string::npos) << ProgramOutput();
    CloseAndConfirm();
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ProgramOnOtherAddresses,
    ::testing::Values(
        OtherAddresses{"CommandLine", {"--site", kOtherSite, "--player", kOtherSite}, ""},
        OtherAddresses{"SettingsFile",
                       {},
                       "[General]\nsite=http://127.0.0.1:8809\nplayer=http://127.0.0.1:8809\n"}),
    [](const ::testing::TestParamInfo<OtherAddresses>& addresses) {
        return std::string(addresses.param.name);
    });

}  // namespace
}  // namespace varnel::test
