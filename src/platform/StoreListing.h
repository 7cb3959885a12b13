#pragma once

#include <string>

namespace platform {

// Where the app's page in the store is: the store's address and the app's package identifier,
// both from the data files. The page itself is at path "/store/apps/details" with the query
// key "id", as the store defines it.
struct StoreListing {
    // Scheme and host, e.g. "https://store.example.org"; no path.
    std::string storeHost;
    std::string packageIdentifier;

    // The listing page's address; the identifier is percent-encoded.
    std::string Address() const;
};

}  // namespace platform
