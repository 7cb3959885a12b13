#pragma once

#include <string>

namespace platform {

// Short system messages over the game ("Not enough coins"). Until the host installs one in its
// world with SetCurrent (each world has its own), Current() shows nothing.
class Toast {
public:
    Toast() = default;
    // Uninstalls itself if it is the current world's service.
    virtual ~Toast();
    Toast(const Toast&) = delete;
    Toast& operator=(const Toast&) = delete;

    static Toast& Current();
    // nullptr restores the built-in service. The caller keeps ownership.
    static void SetCurrent(Toast* toast);

    virtual void Show(std::string message) = 0;
};

}  // namespace platform
