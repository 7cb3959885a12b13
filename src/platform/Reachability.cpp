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
constinit engine::PerWorld<Reachability*> g_current{nullptr};

Reachability& Fallback() {
    // Never destroyed, and it keeps no state: threads may share it.
    static NullReachability& reachability = *new NullReachability;
    return reachability;
}

}  // namespace

Reachability::~Reachability() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

Reachability& Reachability::Current() {
    Reachability* installed = g_current.Get();
    return installed ? *installed : Fallback();
}

void Reachability::SetCurrent(Reachability* reachability) {
    g_current = reachability;
}

}  // namespace platform
