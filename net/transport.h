#pragma once

// The limits and trust of a page request's transfer. The defaults are the program's; tests
// shorten the limits so that faults end in seconds.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "net/address_rules.h"

namespace varnel {

struct Transport {
    // Time to establish a connection, TLS handshake included.
    std::chrono::milliseconds connectTimeout{60'000};
    // Once connected, a transfer on which no byte moves for this long is given up. Header
    // bytes, interim answers and request bytes sent all count as movement.
    std::chrono::milliseconds stallLimit{30'000};
    // The whole request, its redirects and "301 Moved" repetitions included, ends within this.
    std::chrono::milliseconds overallLimit{120'000};
    // A body larger than this is no answer; the transfer stops as soon as it passes it.
    std::size_t bodyCap = std::size_t{64} << 20;
    // PEM certificates trusted instead of the system's store; absent: the system's store.
    std::optional<std::string> trustedCertificates;
    // How the addresses connected to are placed for the redirect rule (ZoneOf). A test may
    // place a loopback server elsewhere, to play a public or private site.
    ConnectionGuard::ZoneFunction zoneOf = ZoneOf;
};

}  // namespace varnel
