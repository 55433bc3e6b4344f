// The oldest libcurl the program takes (the package's Depends and the check when libcurl is
// loaded) is the newest libcurl version among the libcurl symbols and functions net/ uses, as
// libcurl's own documentation dates them (Debian's libcurl4-doc).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

// A libcurl version "x.y.z" as one comparable number; "x.y" counts as "x.y.0".
long VersionNumber(const std::string& version) {
    std::array<long, 3> parts{};
    std::istringstream in(version);
    for (long& part : parts) {
        std::string field;
        if (std::getline(in, field, '.') && !field.empty()) {
            part = std::stol(field);
        }
    }
    return (parts[0] << 16) | (parts[1] << 8) | parts[2];
}

std::string Uncompressed(const fs::path& gzipped) {
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen(("gzip -dc '" + gzipped.string() + "' 2>/dev/null").c_str(), "r"), pclose);
    std::string text;
    std::array<char, 4096> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
        text += buffer.data();
    }
    return text;
}

const fs::path kManuals = "/usr/share/man/man3";

// libcurl-symbols(3): each public macro and enum value with the version that introduced it.
std::map<std::string, std::string> SymbolVersions() {
    std::map<std::string, std::string> versions;
    std::istringstream lines(Uncompressed(kManuals / "libcurl-symbols.3.gz"));
    const std::regex introduced(R"(^Introduced in ([0-9.]+))");
    std::string line, symbol;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (line.starts_with(".IP ")) {
            symbol = line.substr(4);
        } else if (!symbol.empty() && std::regex_search(line, match, introduced)) {
            versions.emplace(symbol, match[1]);
            symbol.clear();
        }
    }
    return versions;
}

// A function's own manual page says in its AVAILABILITY section when it came: "Added in 7.10",
// "added in libcurl 7.15.4", or "Always".
std::string FunctionVersion(const std::string& function) {
    const std::string page = Uncompressed(kManuals / (function + ".3.gz"));
    const std::size_t section = page.find(".SH AVAILABILITY");
    if (section == std::string::npos) {
        return {};
    }
    const std::string availability = page.substr(section, page.find(".SH", section + 1) - section);
    std::smatch match;
    if (std::regex_search(availability, match, std::regex(R"([0-9]+\.[0-9]+(\.[0-9]+)?)"))) {
        return match[0];
    }
    return availability.find("Always") != std::string::npos ? "7.1" : "";
}

// The libcurl names net/ uses: CURL... macros and enum values, curl_... functions.
std::set<std::string> NamesUsed() {
    std::set<std::string> names;
    const std::regex name(R"(\b(CURL[A-Z0-9_]*|curl_[a-z_]+)\b)");
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(VARNEL_SOURCE_DIR) / "net")) {
        std::ifstream file(entry.path());
        const std::string text((std::istreambuf_iterator<char>(file)), {});
        for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) {
            names.insert((*it)[1]);
        }
    }
    return names;
}

TEST(LibcurlVersionTest, TheOldestLibcurlTakenIsTheNewestOneNetUses) {
    const std::map<std::string, std::string> symbols = SymbolVersions();
    ASSERT_GT(symbols.size(), 500u) << "libcurl-symbols(3) is missing: install libcurl4-doc "
                                       "(tools/setup.sh)";
    std::map<std::string, std::string> dated;  // each name used with its version
    for (const std::string& name : NamesUsed()) {
        if (const auto symbol = symbols.find(name); symbol != symbols.end()) {
            dated.emplace(name, symbol->second);
        } else if (name.starts_with("curl_")) {
            if (const std::string version = FunctionVersion(name); !version.empty()) {
                dated.emplace(name, version);
            }
        }
    }
    ASSERT_TRUE(dated.contains("CURLOPT_URL") && dated.contains("curl_multi_socket_action"));

    const long least = VersionNumber(VARNEL_LIBCURL_MINIMUM);
    long newest = 0;
    for (const auto& [name, version] : dated) {
        EXPECT_LE(VersionNumber(version), least)
            << name << " came with libcurl " << version << ", after " << VARNEL_LIBCURL_MINIMUM;
        newest = std::max(newest, VersionNumber(version));
    }
    EXPECT_EQ(newest, least) << "net/ needs no libcurl as new as " << VARNEL_LIBCURL_MINIMUM;
}

}  // namespace
}  // namespace varnel::test
