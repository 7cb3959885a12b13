/*
 * Checks NetworkReachability's two decisions on made-up input, so no result depends on the
 * machine's own network, and then the process-wide Reachability service. Interface cases go
 * through Usable, which turns flags and address text into a linked ifaddrs list. Route cases feed
 * HasDefaultRoute text laid out like Linux's own IPv4 and IPv6 route tables. The last test swaps
 * the current service, so it needs none to be installed when it starts.
 */
#include "platform/NetworkReachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/Reachability.h"
#include "platform/ScriptedReachability.h"

namespace {

using platform::NetworkReachability;

// One made-up interface: its flags and one address (IPv4 dotted or IPv6 text).
struct FakeInterface {
    unsigned flags;
    std::string address;
};

// Answers HasUsableInterface for a list built like getifaddrs' own.
bool Usable(const std::vector<FakeInterface>& list) {
    // The three vectors are sized up front and must not grow afterwards, because the nodes hold
    // raw pointers into all of them: ifa_name into names, ifa_addr into addresses and ifa_next
    // into nodes itself.
    std::vector<ifaddrs> nodes(list.size());
    std::vector<sockaddr_storage> addresses(list.size());
    std::vector<std::string> names(list.size(), "eth0");
    for (size_t i = 0; i < list.size(); ++i) {
        sockaddr_storage& s = addresses[i];
        s = {};
        // A colon marks IPv6 text. An empty address takes the IPv4 branch, where inet_pton rejects
        // it, but that has no effect because ifa_addr is set to null further down.
        if (list[i].address.find(':') != std::string::npos) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&s);
            in6->sin6_family = AF_INET6;
            inet_pton(AF_INET6, list[i].address.c_str(), &in6->sin6_addr);
        } else {
            auto* in = reinterpret_cast<sockaddr_in*>(&s);
            in->sin_family = AF_INET;
            inet_pton(AF_INET, list[i].address.c_str(), &in->sin_addr);
        }
        nodes[i] = {};
        nodes[i].ifa_name = names[i].data();
        nodes[i].ifa_flags = list[i].flags;
        nodes[i].ifa_addr = list[i].address.empty() ? nullptr : reinterpret_cast<sockaddr*>(&s);
        // With two entries, node 0 points to node 1 and node 1 ends the list with null.
        nodes[i].ifa_next = i + 1 < list.size() ? &nodes[i + 1] : nullptr;
    }
    // data() of an empty vector need not be null, so an empty list is passed as an explicit null
    // head.
    return NetworkReachability::HasUsableInterface(list.empty() ? nullptr : nodes.data());
}

TEST(NetworkReachability, AnInterfaceCountsWhenUpRunningAndRoutable) {
    constexpr unsigned Live = IFF_UP | IFF_RUNNING;
    struct Case {
        const char* what;
        std::vector<FakeInterface> interfaces;
        bool usable;
    };
    // Live sets both flags, and the "up but no carrier" and "down" cases each leave one out. The
    // last case shows that one good entry is enough even when a rejected one comes before it.
    const Case cases[] = {
        {"none", {}, false},
        {"loopback only",
         {{Live | IFF_LOOPBACK, "127.0.0.1"}, {Live | IFF_LOOPBACK, "::1"}},
         false},
        {"ethernet with an address", {{Live, "192.168.1.20"}}, true},
        {"up but no carrier", {{IFF_UP, "192.168.1.20"}}, false},
        {"down", {{IFF_RUNNING, "10.0.0.2"}}, false},
        {"no address", {{Live, ""}}, false},
        {"link-local IPv4 only", {{Live, "169.254.3.4"}}, false},
        {"link-local IPv6 only", {{Live, "fe80::1"}}, false},
        {"global IPv6", {{Live, "2001:db8::5"}}, true},
        {"loopback, then wifi", {{Live | IFF_LOOPBACK, "127.0.0.1"}, {Live, "10.1.2.3"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Usable(c.interfaces), c.usable);
    }
}

TEST(NetworkReachability, ADefaultRouteCountsUnlessItIsOnLoopbackOrRejects) {
    const char* Header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    struct Case {
        const char* what;
        std::string table;
        bool ipv6;
        bool route;
    };
    // A default route has an all-zero destination and mask. The lowest bit of the flags says the
    // route is up: 0003 has it and counts, 0002 lacks it and does not. The IPv6 table has no
    // header row, so its first line is already a route.
    const Case cases[] = {
        {"empty", Header, false, false},
        {"default via eth0",
         std::string(Header) + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
         false, true},
        {"local subnet only",
         std::string(Header) + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         false, false},
        {"default route down",
         std::string(Header) + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n",
         false, false},
        {"garbled", std::string(Header) + "eth0 zz\n\n", false, false},
        {"IPv6 default via wlan0",
         "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
         "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n",
         true, true},
        {"IPv6 unreachable default on lo",
         "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
         "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n",
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.table);
        EXPECT_EQ(NetworkReachability::HasDefaultRoute(in, c.ipv6), c.route);
    }
}

TEST(Reachability, WithoutAnInstalledServiceThereIsNoNetwork) {
    // With nothing installed, Current still returns an object that answers false, so callers need
    // no null check.
    EXPECT_FALSE(platform::Reachability::Current().IsReachable());
    {
        platform::ScriptedReachability scripted;
        platform::Reachability::SetCurrent(&scripted);
        EXPECT_TRUE(platform::Reachability::Current().IsReachable());
        scripted.SetReachable(false);
        EXPECT_FALSE(platform::Reachability::Current().IsReachable());
    }
    // The service uninstalled itself as it went.
    EXPECT_FALSE(platform::Reachability::Current().IsReachable());
}

}  // namespace
