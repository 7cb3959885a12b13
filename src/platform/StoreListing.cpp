/*
 * Joins host and encoded identifier into one address, escaping byte by byte, so a multi-byte
 * character becomes several escapes.
 */
#include "platform/StoreListing.h"

namespace platform {

std::string StoreListing::Address() const {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string id;
    for (char c : packageIdentifier) {
        // Unsigned, because a negative char would index outside Hex.
        auto u = static_cast<unsigned char>(c);
        bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                     u == '.' || u == '_' || u == '-' || u == '~';
        if (plain) {
            id += c;
        } else {
            id += '%';
            // '+' is 0x2B, giving "%2B".
            id += Hex[u >> 4];
            id += Hex[u & 15];
        }
    }
    std::string host = storeHost;
    // The path brings its own slash.
    while (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    return host + "/store/apps/details?id=" + id;
}

}  // namespace platform
