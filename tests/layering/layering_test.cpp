// The libraries' layering: every #include of every library keeps to the table of what each one
// may include, and the check itself catches each kind of breach.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layering/include_rules.h"

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

// What each library may include; the README's layout section shows the same table. Nothing
// points upwards, and the libraries form no cycle.
const std::vector<LibraryRule>& Libraries() {
    // The table is static because LibraryOf returns pointers into it, which callers use after the
    // call. Row order matters in one place: a test below reaches the search row by its index.
    static const std::vector<LibraryRule> libraries = {
        {"app", {"app/"}, {"search", "player", "ui", "text"}},
        {"search", {"search/"}, {"search/page", "net", "text", "ui", "player"}},
        {"search/page", {"search/page/"}, {"text"}},
        {"player", {"player/"}, {"ui", "text", std::string(kQt)}},
        {"ui", {"ui/"}, {"text", std::string(kQt)}, {"ui/handles.h"}},
        {"net", {"net/"}, {"text"}},
        {"text", {"text/"}, {}},
    };
    return libraries;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// text, which has no includes to check.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sources of every library in the tree, from the folders the table names.
std::vector<SourceFile> LibrarySources(const fs::path& root) {
    // A set, because search/ and search/page/ both begin with the folder search: walked twice, its
    // files and their violations would appear twice.
    std::set<std::string> folders;
    for (const LibraryRule& library : Libraries()) {
        for (const std::string& prefix : library.holds) {
            folders.insert(prefix.substr(0, prefix.find('/')));
        }
    }
    std::vector<SourceFile> files;
    for (const std::string& folder : folders) {
        // Goes into subfolders as well, and throws when a folder of the table does not exist,
        // which fails the test.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            // The rules compare prefixes such as search/page/, so the path is made relative to the
            // root and gets '/' as separator on every platform.
            const std::string path = entry.path().lexically_relative(root).generic_string();
            if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp") &&
                LibraryOf(path, Libraries()) != nullptr) {
                files.push_back({path, Contents(entry.path())});
            }
        }
    }
    return files;
}

TEST(Layering, EveryIncludeOfEveryLibraryKeepsToTheTable) {
    const std::vector<SourceFile> files = LibrarySources(VARNEL_SOURCE_DIR);
    std::map<std::string, int> filesPerLibrary;
    for (const SourceFile& file : files) {
        // The pointer needs no null test, as LibrarySources keeps only files that some library
        // holds.
        ++filesPerLibrary[LibraryOf(file.path, Libraries())->name];
    }
    for (const LibraryRule& library : Libraries()) {
        // Without this a library whose folder yields no sources would pass unchecked. The lookup
        // inserts 0 for a library that was never counted.
        EXPECT_GT(filesPerLibrary[library.name], 0) << "no sources found for " << library.name;
    }
    for (const Violation& violation : CheckIncludes(files, Libraries())) {
        ADD_FAILURE() << violation.file << ":" << violation.line << " includes "
                      << violation.included << ": " << violation.why;
    }
}

// One source text with the verdict expected for it. The file need not exist, since CheckIncludes
// works on the path and text given.
struct IncludeCase {
    const char* name;
    const char* file;
    const char* text;
    // The reason given, empty when the include keeps to the rules.
    const char* why;
};

// GoogleTest finds this by its name and the argument's type and uses it to show the parameter of a
// failed case; otherwise it would print raw bytes.
void PrintTo(const IncludeCase& c, std::ostream* out) {
    *out << c.file << ": " << c.text;
}

class IncludeRuleTest : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeRuleTest, CatchesExactlyTheIncludesAgainstTheTable) {
    const IncludeCase& c = GetParam();
    const std::vector<Violation> violations = CheckIncludes({{c.file, c.text}}, Libraries());
    if (std::string(c.why).empty()) {
        // The message is evaluated only when the expectation fails, so front() is never called on
        // an empty vector.
        EXPECT_TRUE(violations.empty()) << violations.front().why;
        return;
    }
    // ASSERT rather than EXPECT: the lines below index the first violation and must not run
    // without one.
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].file, c.file);
    // Each breaching text puts its include on the second line, so this also checks that counting
    // starts at 1.
    EXPECT_EQ(violations[0].line, 2);
    EXPECT_EQ(violations[0].why, c.why);
}

// The case names become part of the test names, so they must be unique. Two choices traced:
// search/page/result_page.h belongs to search/page, as that prefix has 12 characters against 7 for
// search/, so search/result_list.h is another library's header to it. The files
// ui/detail/registry.h and ui/detail/list_view.h both include from ui/ above them, and only
// `sharedBelow` lets ui/handles.h pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncludeRuleTest,
    ::testing::Values(
        IncludeCase{"Upward", "text/charset.cpp", "#include <string>\n#include \"ui/windows.h\"\n",
                    "text may not include ui"},
        IncludeCase{"UpwardFromAHeader", "net/page_request.h",
                    "#pragma once\n#include \"search/search_state.h\"\n",
                    "net may not include search"},
        IncludeCase{"Sideways", "net/url_split.cpp", "\n#include \"ui/toolkit.h\"\n",
                    "net may not include ui"},
        IncludeCase{"IndentedAndSpaced", "player/web_view.cpp",
                    "\n  #  include \"app/program.h\"\n", "player may not include app"},
        IncludeCase{"AnotherLibrarysDetail", "app/main_window.cpp",
                    "\n#include \"ui/detail/host_window.h\"\n", "a detail header of ui"},
        IncludeCase{"OutsideTheLibraries", "search/result_list.cpp",
                    "\n#include \"tests/support/site_page.h\"\n", "no library holds it"},
        IncludeCase{"QtInAQtFreeLibrary", "net/page_request.cpp", "\n#include <QString>\n",
                    "net may not include Qt"},
        IncludeCase{"QtByModule", "search/row_actions.cpp", "\n#include <QtGui/QClipboard>\n",
                    "search may not include Qt"},
        IncludeCase{"PageParserToTheWidgets", "search/page/result_page.cpp",
                    "\n#include \"ui/list_view.h\"\n", "search/page may not include ui"},
        IncludeCase{"PageParserToTheRestOfItsFolder", "search/page/result_page.h",
                    "\n#include \"search/result_list.h\"\n", "search/page may not include search"},
        IncludeCase{"SearchToItsPageParser", "search/result_list.h",
                    "\n#include \"search/page/result_page.h\"\n", ""},
        IncludeCase{"Downward", "app/main_window.cpp", "\n#include \"search/search_state.h\"\n",
                    ""},
        IncludeCase{"OwnDetail", "ui/toolkit.cpp", "\n#include \"ui/detail/host_window.h\"\n", ""},
        IncludeCase{"DetailBackUpToAnArea", "ui/detail/list_view.h",
                    "\n#include \"ui/list_view.h\"\n",
                    "ui/detail/ may not include ui/list_view.h, which lies above it"},
        IncludeCase{"DetailSourceBackUp", "ui/detail/anything.cpp", "\n#include \"ui/toolkit.h\"\n",
                    "ui/detail/ may not include ui/toolkit.h, which lies above it"},
        IncludeCase{"DetailToTheHandles", "ui/detail/registry.h", "\n#include \"ui/handles.h\"\n",
                    ""},
        IncludeCase{"DetailToItsNeighbour", "ui/detail/host_window.h",
                    "\n#include \"ui/detail/skin_painter.h\"\n", ""},
        IncludeCase{"AreaToAnotherArea", "ui/message_box.cpp", "\n#include \"ui/windows.h\"\n", ""},
        IncludeCase{"QtWhereAllowed", "ui/controls.cpp", "\n#include <QWidget>\n", ""},
        IncludeCase{"GeneratedNeighbour", "ui/popup_menu.cpp", "\n#include \"popup_menu.moc\"\n",
                    ""},
        IncludeCase{"StandardHeader", "text/charset.cpp", "\n#include <iconv.h>\n", ""},
        IncludeCase{"CommentedOut", "text/charset.cpp", "\n// #include \"ui/toolkit.h\"\n", ""}),
    [](const auto& test) { return std::string(test.param.name); });

// A library that holds some files of another's folder is told apart by the longest prefix.
TEST(Layering, ALibraryInPartOfAFolderIsHeldToItsOwnRow) {
    // A copy, so that the changes made here do not reach the table the other tests use.
    std::vector<LibraryRule> libraries = Libraries();
    // The dot at the end limits the row to page_parser.h, page_parser.cpp and the like; a file
    // named page_parser_util.cpp would stay with search.
    libraries.push_back({"pages", {"search/page_parser."}, {"text"}});
    libraries[1].mayInclude.push_back("pages");  // search may include pages

    // The prefix of 19 characters beats search/ with 7, although search stands earlier in the
    // list.
    EXPECT_EQ(LibraryOf("search/page_parser.cpp", libraries)->name, "pages");
    EXPECT_EQ(LibraryOf("search/result_list.cpp", libraries)->name, "search");
    // Of three includes one is refused: pages may include text and search may now include pages,
    // but pages does not name search, even though both share a folder.
    const std::vector<Violation> violations =
        CheckIncludes({{"search/page_parser.cpp",
                        "#include \"text/charset.h\"\n#include \"search/result_list.h\"\n"},
                       {"search/result_list.cpp", "#include \"search/page_parser.h\"\n"}},
                      libraries);
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].file, "search/page_parser.cpp");
    EXPECT_EQ(violations[0].why, "pages may not include search");
}

}  // namespace
}  // namespace varnel::test
