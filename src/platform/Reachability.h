#pragma once

namespace platform {

// Whether the device can reach a network at all (not whether a given server answers). The host
// installs one with SetCurrent; until it does, Current() reports no network, so nothing that
// needs one starts.
class Reachability {
public:
    Reachability() = default;
    // Uninstalls itself if it is the current service.
    virtual ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    static Reachability& Current();
    // nullptr restores the built-in service. The caller keeps ownership.
    static void SetCurrent(Reachability* reachability);

    virtual bool IsReachable() = 0;
};

}  // namespace platform
