#pragma once

#include <string>

namespace platform {

// A token from the store's review flow, good for one launch of the review dialog.
struct ReviewInfo {
    std::string token;

    bool operator==(const ReviewInfo&) const = default;
};

}  // namespace platform
