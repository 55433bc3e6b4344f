#pragma once

// Which addresses a request may connect to. A site may not send the program inward: a redirect
// (or a "301 Moved" repetition) from a public address to the local network or the machine
// itself, or from the local network to the machine itself, is refused, as browsers' private
// network rules refuse it. The addresses judged are the ones really connected to, after name
// resolution. An unspecified address (0.0.0.0, ::) is never connected to.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

struct sockaddr;

namespace varnel {

// An IPv4 or IPv6 address, in network byte order; IPv4 uses the first four bytes.
struct IpAddress {
    enum class Family { V4, V6 };
    Family family = Family::V4;
    std::array<std::uint8_t, 16> bytes{};

    static IpAddress V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    // The address of a socket address of family AF_INET or AF_INET6; absent for any other.
    static std::optional<IpAddress> Of(const sockaddr& address);
};

// Where an address lies, from the outside in.
enum class AddressZone {
    Public,
    Private,      // 10/8, 172.16/12, 192.168/16, 100.64/10, fc00::/7, fec0::/10
    LinkLocal,    // 169.254/16, fe80::/10
    Loopback,     // 127/8, ::1
    Unspecified,  // 0/8, ::
};

// The zone of an address; an IPv4-mapped IPv6 address has the zone of its IPv4 address.
AddressZone ZoneOf(const IpAddress& address);

// True when a request that began in `origin` may go on to `target`.
bool MayMoveTo(AddressZone origin, AddressZone target);

// Judges each connection of one request: the first connection made is the origin, every later
// one (after a redirect or a repetition) is held against it.
class ConnectionGuard {
  public:
    enum class Verdict { Allowed, Unspecified, Inward };
    using ZoneFunction = std::function<AddressZone(const IpAddress&)>;

    explicit ConnectionGuard(ZoneFunction zoneOf) : zoneOf_(std::move(zoneOf)) {}

    Verdict Judge(const IpAddress& address);
    // True once a connection has been allowed.
    bool HasOrigin() const { return origin_.has_value(); }

  private:
    ZoneFunction zoneOf_;
    std::optional<AddressZone> origin_;
};

}  // namespace varnel
