/*
 * Judges the #include lines of source texts against a table of library rules. CheckIncludes finds
 * each file's library with LibraryOf, takes the include lines out with IncludesOf and passes each
 * to Breach, which answers with a reason or with nothing; an include within one library goes on to
 * InnerBreach. The texts are matched line by line without preprocessing, so an include inside a
 * block comment or a disabled #if counts too.
 */
#include "tests/layering/include_rules.h"

#include <algorithm>
#include <optional>
#include <regex>
#include <sstream>

namespace varnel::test {
namespace {

struct Include {
    int line;
    bool quoted;
    std::string name;
};

std::vector<Include> IncludesOf(const std::string& text) {
    // Only blanks may stand before the #, so a line that begins with // never matches.
    static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> found;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch match;
        if (std::regex_search(line, match, directive)) {
            // The name is copied out as a string, since the match points into `line`, which the
            // next getline overwrites.
            found.push_back({number, match[1] == "\"", match[2]});
        }
    }
    return found;
}

// <QWidget>, <QtCore/QObject>, <QtGui/private/qguiapplication_p.h>, <qdrawutil.h>.
bool IsQtHeader(const std::string& name) {
    // The lower-case form needs its .h, which keeps <queue> out.
    static const std::regex qt(R"(^(Qt[A-Za-z]*/.*|Q[A-Z][A-Za-z0-9]*|q[a-z0-9_]+\.h)$)");
    return std::regex_match(name, qt);
}

bool Names(const LibraryRule& rule, std::string_view library) {
    return std::find(rule.mayInclude.begin(), rule.mayInclude.end(), library) !=
           rule.mayInclude.end();
}

std::string FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(path.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
}

// Why `name`, included by `file` of its own library `own`, breaks the rules; nothing when it does
// not.
std::optional<std::string> InnerBreach(const LibraryRule& own, const std::string& file,
                                       const std::string& name) {
    const std::string folder = FolderOf(file);
    const std::string included = FolderOf(name);
    // From ui/detail/ the header ui/list_view.h lies above, as ui/ is a shorter prefix; the same
    // folder has equal length and a sibling folder is no prefix, so both pass.
    const bool above = folder.size() > included.size() && folder.starts_with(included);
    if (above &&
        std::find(own.sharedBelow.begin(), own.sharedBelow.end(), name) == own.sharedBelow.end()) {
        return folder + " may not include " + name + ", which lies above it";
    }
    return std::nullopt;
}

// Why `name`, included by `file` of `own`, breaks the rules; nothing when it does not.
std::optional<std::string> Breach(const LibraryRule& own, const std::string& file,
                                  const Include& include, const std::vector<LibraryRule>& rules) {
    if (!include.quoted) {
        if (IsQtHeader(include.name) && !Names(own, kQt)) {
            return own.name + " may not include Qt";
        }
        return std::nullopt;
    }
    if (include.name.find('/') == std::string::npos) {
        return std::nullopt;
    }
    const LibraryRule* target = LibraryOf(include.name, rules);
    if (target == nullptr) {
        return "no library holds it";
    }
    // Comparing addresses works because both pointers come from LibraryOf over the same `rules`; a
    // copied rule would look like another library.
    if (target == &own) {
        return InnerBreach(own, file, include.name);
    }
    // Stands before the `mayInclude` test, so a detail header is refused even from a library that
    // may be included.
    if (include.name.find("/detail/") != std::string::npos) {
        return "a detail header of " + target->name;
    }
    if (!Names(own, target->name)) {
        return own.name + " may not include " + target->name;
    }
    return std::nullopt;
}

}  // namespace

const LibraryRule* LibraryOf(std::string_view path, const std::vector<LibraryRule>& rules) {
    const LibraryRule* best = nullptr;
    std::size_t bestLength = 0;
    for (const LibraryRule& rule : rules) {
        for (const std::string& prefix : rule.holds) {
            // The strict comparison lets the earlier rule win between equal prefixes, and an empty
            // prefix never matches.
            if (path.starts_with(prefix) && prefix.size() > bestLength) {
                best = &rule;
                bestLength = prefix.size();
            }
        }
    }
    return best;
}

std::vector<Violation> CheckIncludes(const std::vector<SourceFile>& files,
                                     const std::vector<LibraryRule>& rules) {
    std::vector<Violation> violations;
    for (const SourceFile& file : files) {
        const LibraryRule* own = LibraryOf(file.path, rules);
        if (own == nullptr) {
            continue;
        }
        for (const Include& include : IncludesOf(file.text)) {
            if (const auto why = Breach(*own, file.path, include, rules)) {
                violations.push_back({file.path, include.line, include.name, *why});
            }
        }
    }
    return violations;
}

}  // namespace varnel::test
