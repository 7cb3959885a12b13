#include "platform/Reachability.h"

#include "engine/PerWorld.h"

namespace platform {

namespace {

// The service in place before the host installs one.
class NullReachability final : public Reachability {
public:
    bool IsReachable() override { return false; }
};

// Per world: each world asks the service its host installed there.
constinit engine::PerWorld<Reachability*> g_currentReachability{nullptr};

Reachability& FallbackReachability() {
    // Never destroyed, and it keeps no state: threads may share it.
    static NullReachability& reachability = *new NullReachability;
    return reachability;
}

}  // namespace

Reachability::~Reachability() {
    if (g_currentReachability == this) {
        g_currentReachability = nullptr;
    }
}

Reachability& Reachability::Current() {
    Reachability* installed = g_currentReachability.Get();
    return installed ? *installed : FallbackReachability();
}

void Reachability::SetCurrent(Reachability* reachability) {
    g_currentReachability = reachability;
}

}  // namespace platform
