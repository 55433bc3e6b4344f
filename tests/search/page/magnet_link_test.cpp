// The magnet link of a result row as it goes to the torrent client: each case's URI, and what
// libtorrent's own parser reads from it.

#include "search/page/magnet_link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/magnet_reader.h"
#include "text/charset.h"

namespace varnel::test {
namespace {

// 40 hex digits, the length of a SHA-1 info hash. The constants below are built from this one and
// initialized from top to bottom, so their order in the file matters.
const std::string kHash = "0123456789abcdef0123456789abcdef01234567";
const std::string kStart = "magnet:?xt=urn:btih:" + kHash;
const std::string kTracker = "udp://tracker.example:6969/announce";
// Has a "?" and a "=" of its own, which must come through unchanged inside the `tr` value.
const std::string kSecondTracker = "http://t2.example/announce?passkey=a";

// Each case is checked twice, as the exact text of the URI and as the fields that a real client
// gets from it.
struct LinkCase {
    const char* name;
    std::string cell;  // UTF-8; the list holds it as GBK
    std::string uri;
    MagnetFields read;  // what libtorrent reads from `uri`
};

// Entities are resolved, then what a URI cannot hold is escaped as UTF-8 bytes: 繁 becomes
// %E7%B9%81. An "&" before `dn=` or `tr=` stays a separator, while the one in "Tom & Jerry"
// belongs to the name and becomes %26. In "100%25 gold, 50% off" the "%25" is already an escape
// and stays, but the bare "%" becomes "%25".
const std::vector<LinkCase> kLinkCases = {
    {"EntitySeparatorsAndAChineseName",
     kStart + "&amp;dn=繁體中字&amp;tr=" + kTracker + "&amp;tr=" + kSecondTracker,
     kStart + "&dn=%E7%B9%81%E9%AB%94%E4%B8%AD%E5%AD%97&tr=" + kTracker + "&tr=" + kSecondTracker,
     {kHash, "繁體中字", {kTracker, kSecondTracker}, ""}},
    // The page had "Tom%20%26%20Jerry", which the whole page's percent-decoding made "Tom & Jerry".
    {"APercentEncodedAmpersandInTheName",
     kStart + "&amp;dn=Tom & Jerry&amp;tr=" + kTracker,
     kStart + "&dn=Tom%20%26%20Jerry&tr=" + kTracker,
     {kHash, "Tom & Jerry", {kTracker}, ""}},
    {"PlainSeparatorsAndSpaces",
     kStart + "&dn=Silver Tide 1080p&tr=" + kTracker,
     kStart + "&dn=Silver%20Tide%201080p&tr=" + kTracker,
     {kHash, "Silver Tide 1080p", {kTracker}, ""}},
    {"AnExistingEscapeStaysAndABarePercentIsEncoded",
     kStart + "&amp;dn=100%25 gold, 50% off&amp;tr=" + kTracker,
     kStart + "&dn=100%25%20gold,%2050%25%20off&tr=" + kTracker,
     {kHash, "100% gold, 50% off", {kTracker}, ""}},
    {"AHashSignInTheName",
     kStart + "&dn=Part #2 [HD]&tr=" + kTracker,
     kStart + "&dn=Part%20%232%20%5BHD%5D&tr=" + kTracker,
     {kHash, "Part #2 [HD]", {kTracker}, ""}},
    {"NumericEntities",
     kStart + "&#38;dn=&#x4E2D;&#25991;&#38;tr=" + kTracker,
     kStart + "&dn=%E4%B8%AD%E6%96%87&tr=" + kTracker,
     {kHash, "中文", {kTracker}, ""}},
    {"ATabAndQuotesInTheName",
     kStart + "&amp;dn=a\tb &quot;c&quot;",
     kStart + "&dn=a%09b%20%22c%22",
     {kHash, "a\tb \"c\"", {}, ""}},
    {"BlanksAroundAndAnUpperCaseScheme",
     "  MAGNET:?xt=urn:btih:" + kHash + "&dn=x \n",
     kStart + "&dn=x",
     {kHash, "x", {}, ""}},
};

void PrintTo(const LinkCase& linkCase, std::ostream* out) {
    *out << linkCase.name;
}

class MagnetLinkCase : public ::testing::TestWithParam<LinkCase> {};

// `MagnetUriOf` returns an optional, so a refused link fails this comparison as well.
TEST_P(MagnetLinkCase, GoesOutAsAValidUri) {
    EXPECT_EQ(MagnetUriOf(Gbk(GetParam().cell)), GetParam().uri);
}

TEST_P(MagnetLinkCase, ReachesTheClientWithItsHashNameAndTrackersWhole) {
    const std::optional<std::string> uri = MagnetUriOf(Gbk(GetParam().cell));
    // Stops the test here, because reading an empty optional in the next line would be undefined
    // behaviour.
    ASSERT_TRUE(uri.has_value());
    EXPECT_EQ(ReadThroughLibtorrent(*uri), GetParam().read) << *uri;
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Links, MagnetLinkCase, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& linkCase) {
                             return std::string(linkCase.param.name);
                         });

// Why the link is not handed out as the list holds it: the client loses the name and every
// parameter after the first "&amp;".
TEST(MagnetLink, TheCellAsItStandsLosesItsNameAndTrackersInTheClient) {
    // Passed to the parser without `MagnetUriOf`. Split at "&", the second part has the key
    // "amp;dn" instead of "dn", so the name is not recognized; the hash stands before the first
    // "&" and survives.
    const std::string cell = kStart + "&amp;dn=繁體中字&amp;tr=" + kTracker;
    const MagnetFields read = ReadThroughLibtorrent(cell);
    EXPECT_EQ(read.infoHash, kHash);
    EXPECT_EQ(read.name, "");
    EXPECT_TRUE(read.trackers.empty());
}

// The scheme has to stand at the start and be spelled out: "xmagnet:" fails, and so does a
// "magnet:" further inside a `data:` link. "magnet&#58;" shows that an entity in place of the
// colon does not count as one.
TEST(MagnetLink, AnythingButAMagnetLinkIsRefused) {
    for (const std::string& link : std::vector<std::string>{
             "", "   ", "http://site.example/file.torrent", "javascript:alert(1)", "magnet",
             "xmagnet:?xt=urn:btih:" + kHash, "file:///etc/passwd",
             "magnet&#58;?xt=urn:btih:" + kHash, "data:text/html,magnet:?xt"}) {
        EXPECT_EQ(MagnetUriOf(Gbk(link)), std::nullopt) << link;
    }
}

TEST(MagnetLink, StopsAtTheFirstZeroByteAsTheListsTextsDo) {
    // The zero byte is appended as a `char`, since a string literal converted to `std::string`
    // would end at it. The expected URI stops at "a", with neither the zero byte nor "b c" escaped
    // into it.
    EXPECT_EQ(MagnetUriOf(std::string(kStart + "&dn=a") + '\0' + "b c"), kStart + "&dn=a");
}

}  // namespace
}  // namespace varnel::test
