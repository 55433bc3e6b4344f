/*
 * Checks how addresses are sorted into zones and how the zones limit where a request may connect.
 * The address texts go through Parse, which fails the test and hands back a default IpAddress when
 * a text cannot be read. ZoneOf is tried on the edges of the ranges, MayMoveTo on each pair of the
 * five zones, and ConnectionGuard on series of addresses. A guard keeps its origin between calls,
 * so the order of the Judge calls is part of what its tests check.
 */
#include "net/address_rules.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

namespace varnel::test {
namespace {

// The address written as text, through a socket address as libcurl hands it over.
IpAddress Parse(const std::string& text) {
    // Zeroed, and large enough for either family. The family must be set beside the address, since
    // IpAddress::Of gets a plain sockaddr and has nothing else to tell the two layouts apart.
    sockaddr_storage storage{};
    if (text.find(':') == std::string::npos) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        EXPECT_EQ(inet_pton(AF_INET, text.c_str(), &v4.sin_addr), 1) << text;
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        v6.sin6_family = AF_INET6;
        EXPECT_EQ(inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr), 1) << text;
    }
    const std::optional<IpAddress> address =
        IpAddress::Of(reinterpret_cast<const sockaddr&>(storage));
    EXPECT_TRUE(address.has_value()) << text;
    // An empty result has already failed the expectation above; the default lets the test go on
    // without reading an empty optional.
    return address.value_or(IpAddress{});
}

struct ZoneCase {
    const char* address;
    AddressZone zone;
};

class AddressZoneTest : public testing::TestWithParam<ZoneCase> {};

TEST_P(AddressZoneTest, PlacesTheAddress) {
    EXPECT_EQ(ZoneOf(Parse(GetParam().address)), GetParam().zone) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressZoneTest,
    testing::Values(
        ZoneCase{"0.0.0.0", AddressZone::Unspecified},
        ZoneCase{"0.1.2.3", AddressZone::Unspecified}, ZoneCase{"127.0.0.1", AddressZone::Loopback},
        ZoneCase{"127.0.0.2", AddressZone::Loopback},
        ZoneCase{"127.255.255.254", AddressZone::Loopback},
        ZoneCase{"10.0.0.1", AddressZone::Private}, ZoneCase{"172.16.0.1", AddressZone::Private},
        ZoneCase{"172.31.255.255", AddressZone::Private},
        ZoneCase{"172.32.0.1", AddressZone::Public},
        ZoneCase{"172.15.255.255", AddressZone::Public},
        ZoneCase{"192.168.1.1", AddressZone::Private}, ZoneCase{"192.169.0.1", AddressZone::Public},
        ZoneCase{"100.64.0.1", AddressZone::Private}, ZoneCase{"100.128.0.1", AddressZone::Public},
        ZoneCase{"169.254.10.20", AddressZone::LinkLocal}, ZoneCase{"8.8.8.8", AddressZone::Public},
        ZoneCase{"93.184.216.34", AddressZone::Public}, ZoneCase{"::", AddressZone::Unspecified},
        ZoneCase{"::1", AddressZone::Loopback}, ZoneCase{"::2", AddressZone::Public},
        ZoneCase{"fe80::1", AddressZone::LinkLocal}, ZoneCase{"febf::1", AddressZone::LinkLocal},
        ZoneCase{"fec0::1", AddressZone::Private}, ZoneCase{"fc00::1", AddressZone::Private},
        ZoneCase{"fd12:3456::1", AddressZone::Private},
        ZoneCase{"2001:db8::1", AddressZone::Public},
        ZoneCase{"::ffff:127.0.0.1", AddressZone::Loopback},
        ZoneCase{"::ffff:10.1.2.3", AddressZone::Private},
        ZoneCase{"::ffff:0.0.0.0", AddressZone::Unspecified},
        ZoneCase{"::ffff:8.8.8.8", AddressZone::Public}));

TEST(AddressRuleTest, ARequestMayNotMoveInward) {
    using enum AddressZone;
    // The order must match the rows and columns below. Private and LinkLocal count as equally far
    // in and may move to each other; Unspecified is refused as a target from each origin, itself
    // included.
    const AddressZone zones[] = {Public, Private, LinkLocal, Loopback, Unspecified};
    // Rows: where the request began; columns: where it would go, in the order of `zones`.
    const bool allowed[5][5] = {
        /* Public      */ {true, false, false, false, false},
        /* Private     */ {true, true, true, false, false},
        /* LinkLocal   */ {true, true, true, false, false},
        /* Loopback    */ {true, true, true, true, false},
        /* Unspecified */ {true, true, true, true, false},
    };
    for (int origin = 0; origin < 5; ++origin) {
        for (int target = 0; target < 5; ++target) {
            EXPECT_EQ(MayMoveTo(zones[origin], zones[target]), allowed[origin][target])
                << "from " << origin << " to " << target;
        }
    }
}

TEST(ConnectionGuardTest, TheFirstConnectionIsTheOrigin) {
    ConnectionGuard guard(ZoneOf);
    EXPECT_FALSE(guard.HasOrigin());
    EXPECT_EQ(guard.Judge(Parse("0.0.0.0")), ConnectionGuard::Verdict::Unspecified);
    EXPECT_FALSE(guard.HasOrigin()) << "an unspecified address is never connected to";
    EXPECT_EQ(guard.Judge(Parse("192.168.0.10")), ConnectionGuard::Verdict::Allowed);
    EXPECT_TRUE(guard.HasOrigin());
    EXPECT_EQ(guard.Judge(Parse("8.8.8.8")), ConnectionGuard::Verdict::Allowed);
    EXPECT_EQ(guard.Judge(Parse("127.0.0.1")), ConnectionGuard::Verdict::Inward);
    EXPECT_EQ(guard.Judge(Parse("169.254.0.1")), ConnectionGuard::Verdict::Allowed);
    EXPECT_EQ(guard.Judge(Parse("::")), ConnectionGuard::Verdict::Unspecified);
}

TEST(ConnectionGuardTest, AnOriginOnLoopbackMayGoAnywhereButUnspecified) {
    ConnectionGuard guard(ZoneOf);
    EXPECT_EQ(guard.Judge(Parse("127.0.0.1")), ConnectionGuard::Verdict::Allowed);
    EXPECT_EQ(guard.Judge(Parse("127.0.0.2")), ConnectionGuard::Verdict::Allowed);
    EXPECT_EQ(guard.Judge(Parse("::1")), ConnectionGuard::Verdict::Allowed);
    EXPECT_EQ(guard.Judge(Parse("10.0.0.1")), ConnectionGuard::Verdict::Allowed);
    EXPECT_EQ(guard.Judge(Parse("0.0.0.0")), ConnectionGuard::Verdict::Unspecified);
}

}  // namespace
}  // namespace varnel::test
