/*
 * Decides whether a network is reachable from two sources, asked in turn. IsReachable first looks
 * through the interface list for a usable address, and only if that yields nothing reads the
 * kernel's IPv4 and then IPv6 routing tables for a default route. The first positive finding ends
 * the search.
 */
#include "platform/NetworkReachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr unsigned long RouteUp = 0x0001;      // RTF_UP
constexpr unsigned long RouteReject = 0x0200;  // RTF_REJECT: an "unreachable" route

bool RoutableAddress(const sockaddr* address) {
    if (!address) {
        return false;
    }
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        const uint32_t a = ntohl(in->sin_addr.s_addr);
        const bool linkLocal = (a >> 16) == 0xA9FE;  // 169.254.0.0/16
        return a != 0 && (a >> 24) != 127 && !linkLocal;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        const in6_addr& a = in6->sin6_addr;
        return !IN6_IS_ADDR_UNSPECIFIED(&a) && !IN6_IS_ADDR_LOOPBACK(&a) &&
               !IN6_IS_ADDR_LINKLOCAL(&a);
    }
    return false;
}

// An empty field is not taken for zero.
bool AllZero(const std::string& hex) {
    return !hex.empty() && hex.find_first_not_of('0') == std::string::npos;
}

}  // namespace

bool NetworkReachability::HasUsableInterface(const ifaddrs* interfaces) {
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) &&
            RoutableAddress(i->ifa_addr)) {
            return true;
        }
    }
    return false;
}

// Lines with too few fields or unreadable flags are skipped. The IPv4 line "eth0 00000000 0102A8C0
// 0003 0 0 100 00000000" gives a zero destination, a zero mask and flags 3, which has RouteUp set
// and RouteReject clear, so the result is true.
bool NetworkReachability::HasDefaultRoute(std::istream& routes, bool ipv6) {
    std::string line;
    if (!ipv6) {
        std::getline(routes, line);  // the column titles
    }
    while (std::getline(routes, line)) {
        std::istringstream in(line);
        std::vector<std::string> f;
        for (std::string word; in >> word;) {
            f.push_back(word);
        }
        std::string device;
        std::string destination;
        std::string prefix;
        std::string flagsHex;
        if (!ipv6 && f.size() >= 8) {
            // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
            device = f[0];
            destination = f[1];
            flagsHex = f[3];
            prefix = f[7];
        } else if (ipv6 && f.size() >= 10) {
            // dest prefix src srcprefix nexthop metric refcnt use flags device
            destination = f[0];
            prefix = f[1];
            flagsHex = f[8];
            device = f[9];
        } else {
            continue;
        }
        unsigned long flags = 0;
        try {
            flags = std::stoul(flagsHex, nullptr, 16);
        } catch (const std::exception&) {
            continue;
        }
        // Destination and prefix must both be zero: together they match every address, which makes
        // the route the default one.
        if (device != "lo" && AllZero(destination) && AllZero(prefix) && (flags & RouteUp) &&
            !(flags & RouteReject)) {
            return true;
        }
    }
    return false;
}

bool NetworkReachability::IsReachable() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        const bool usable = HasUsableInterface(list);
        // The list is freed before either way out, so the result is taken from it first.
        freeifaddrs(list);
        if (usable) {
            return true;
        }
    }
    // Also reached when getifaddrs fails. A table that cannot be opened counts as having no
    // default route.
    std::ifstream v4("/proc/net/route");
    if (v4 && HasDefaultRoute(v4, false)) {
        return true;
    }
    std::ifstream v6("/proc/net/ipv6_route");
    return v6 && HasDefaultRoute(v6, true);
}

}  // namespace platform
