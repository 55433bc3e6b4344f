#pragma once

// The include rules of the libraries: which library a file belongs to, which libraries it may
// include, and the #include lines that break the rules.

#include <string>
#include <string_view>
#include <vector>

namespace varnel::test {

// The name that stands for Qt's headers in a rule's `mayInclude`.
inline constexpr std::string_view kQt = "Qt";

struct LibraryRule {
    std::string name;
    // Where its files are: path prefixes from the repository root ("search/", or
    // "search/page_parser." for some files of a folder). The longest prefix that matches wins.
    std::vector<std::string> holds;
    // The other libraries whose headers its files may include.
    std::vector<std::string> mayInclude;
    // Its own headers that the files of its subfolders may include from a folder above their
    // own: the handles and types its parts share.
    std::vector<std::string> sharedBelow = {};
};

struct SourceFile {
    std::string path;  // from the repository root, '/' between folders
    std::string text;
};

struct Violation {
    std::string file;
    int line = 0;
    std::string included;
    std::string why;
};

// The rule of the library that holds `path`, or nullptr when no library does.
const LibraryRule* LibraryOf(std::string_view path, const std::vector<LibraryRule>& rules);

// Every #include of every file that breaks the rules, in the order found. A library may include
// its own headers, the headers of the libraries it names, and the standard and system headers;
// a header in a detail/ folder only from its own library; a quoted name without a folder is the
// file's neighbour (a generated .moc file). Within a library the includes point into the file's
// own folder or below: a file of a subfolder includes nothing of a folder above its own but the
// library's `sharedBelow` headers.
std::vector<Violation> CheckIncludes(const std::vector<SourceFile>& files,
                                     const std::vector<LibraryRule>& rules);

}  // namespace varnel::test
