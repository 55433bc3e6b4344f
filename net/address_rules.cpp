/*
 * Sorts IPv4 and IPv6 addresses into zones by matching them against prefix blocks, and ranks the
 * zones by how far inside they lie. ConnectionGuard applies this to one request: Judge() gets the
 * zone from the function it was built with, turns away an unspecified address, takes the first
 * other zone as the origin and lets MayMoveTo() compare the two depths. The origin lives in the
 * guard, so a request needs its own guard and must have its connections judged in the order they
 * are made.
 */
#include "net/address_rules.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace varnel {
namespace {

// A block of addresses: the first `bits` bits of `prefix`.
struct Block {
    std::array<std::uint8_t, 4> prefix;
    int bits;
};

bool InBlock(const std::uint8_t* address, const std::uint8_t* prefix, int bits) {
    // Whole bytes are compared first, then the leading bits of the next one. For 172.16/12 that is
    // one byte and a mask of 0xF0: 172.31 matches (31 & 0xF0 is 16), 172.32 does not.
    const int whole = bits / 8;
    if (std::memcmp(address, prefix, static_cast<std::size_t>(whole)) != 0) {
        return false;
    }
    const int rest = bits % 8;
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
    // The test of `rest` comes first because, with no bits left over, index `whole` may lie past
    // the end of either array.
    return rest == 0 || (address[whole] & mask) == (prefix[whole] & mask);
}

AddressZone ZoneOfV4(const std::uint8_t* address) {
    static constexpr struct {
        Block block;
        AddressZone zone;
    } kBlocks[] = {
        {{{0, 0, 0, 0}, 8}, AddressZone::Unspecified},
        {{{127, 0, 0, 0}, 8}, AddressZone::Loopback},
        {{{10, 0, 0, 0}, 8}, AddressZone::Private},
        {{{172, 16, 0, 0}, 12}, AddressZone::Private},
        {{{192, 168, 0, 0}, 16}, AddressZone::Private},
        {{{100, 64, 0, 0}, 10}, AddressZone::Private},
        {{{169, 254, 0, 0}, 16}, AddressZone::LinkLocal},
    };
    for (const auto& entry : kBlocks) {
        if (InBlock(address, entry.block.prefix.data(), entry.block.bits)) {
            return entry.zone;
        }
    }
    return AddressZone::Public;
}

AddressZone ZoneOfV6(const std::array<std::uint8_t, 16>& address) {
    static constexpr std::uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    static constexpr std::uint8_t kZero[16] = {};
    if (std::memcmp(address.data(), kMappedPrefix, 12) == 0) {
        return ZoneOfV4(address.data() + 12);
    }
    if (std::memcmp(address.data(), kZero, 15) == 0) {
        return address[15] == 1   ? AddressZone::Loopback
               : address[15] == 0 ? AddressZone::Unspecified
                                  : AddressZone::Public;
    }
    static constexpr std::uint8_t kLinkLocal[2] = {0xFE, 0x80};
    // Seven bits of 0xFC cover both fc and fd, and InBlock() reads just this one byte.
    static constexpr std::uint8_t kUniqueLocal[1] = {0xFC};
    static constexpr std::uint8_t kSiteLocal[2] = {0xFE, 0xC0};
    if (InBlock(address.data(), kLinkLocal, 10)) {
        return AddressZone::LinkLocal;
    }
    if (InBlock(address.data(), kUniqueLocal, 7) || InBlock(address.data(), kSiteLocal, 10)) {
        return AddressZone::Private;
    }
    return AddressZone::Public;
}

// How far inside an address lies: the public internet, the local network, the machine itself.
int Depth(AddressZone zone) {
    switch (zone) {
        case AddressZone::Public:
            return 0;
        case AddressZone::Private:
        case AddressZone::LinkLocal:
            return 1;
        case AddressZone::Loopback:
        case AddressZone::Unspecified:
            return 2;
    }
    return 2;
}

}  // namespace

IpAddress IpAddress::V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddress address;
    address.bytes[0] = a;
    address.bytes[1] = b;
    address.bytes[2] = c;
    address.bytes[3] = d;
    return address;
}

std::optional<IpAddress> IpAddress::Of(const sockaddr& address) {
    IpAddress result;
    if (address.sa_family == AF_INET) {
        sockaddr_in v4;
        // Reads past the generic sockaddr for IPv6, so the caller's storage must hold the full
        // structure of its family.
        std::memcpy(&v4, &address, sizeof v4);
        std::memcpy(result.bytes.data(), &v4.sin_addr, 4);
        return result;
    }
    if (address.sa_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &address, sizeof v6);
        result.family = Family::V6;
        std::memcpy(result.bytes.data(), &v6.sin6_addr, 16);
        return result;
    }
    return std::nullopt;
}

AddressZone ZoneOf(const IpAddress& address) {
    return address.family == IpAddress::Family::V4 ? ZoneOfV4(address.bytes.data())
                                                   : ZoneOfV6(address.bytes);
}

bool MayMoveTo(AddressZone origin, AddressZone target) {
    return target != AddressZone::Unspecified && Depth(target) <= Depth(origin);
}

ConnectionGuard::Verdict ConnectionGuard::Judge(const IpAddress& address) {
    const AddressZone zone = zoneOf_(address);
    if (zone == AddressZone::Unspecified) {
        return Verdict::Unspecified;
    }
    // Set once and never moved: a request that began on the local network may go out to a public
    // address and come back.
    if (!origin_) {
        origin_ = zone;
    }
    return MayMoveTo(*origin_, zone) ? Verdict::Allowed : Verdict::Inward;
}

}  // namespace varnel
