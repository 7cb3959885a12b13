#pragma once

#include <iosfwd>

#include "platform/Reachability.h"

struct ifaddrs;

namespace platform {

// The device's own answer, on Linux: a network is reachable when an interface other than
// loopback is up and running with a routable address (not link-local), or when the routing
// table has a default route through one.
class NetworkReachability : public Reachability {
public:
    bool IsReachable() override;

    // The checks, on the system's lists, apart so that they can be tried on made-up ones.
    static bool HasUsableInterface(const ifaddrs* interfaces);
    // `routes` in the format of /proc/net/route (IPv4) or /proc/net/ipv6_route.
    static bool HasDefaultRoute(std::istream& routes, bool ipv6);
};

}  // namespace platform
