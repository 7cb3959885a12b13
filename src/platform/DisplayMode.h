#pragma once

namespace platform {

// The display's current mode: its size in pixels and its refresh rate (0 when unknown).
struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;

    bool operator==(const DisplayMode&) const = default;
};

}  // namespace platform
