#include "platform/Reachability.h"

namespace platform {

namespace {

// The service in place before the host installs one.
class NullReachability final : public Reachability {
public:
    bool IsReachable() override { return false; }
};

Reachability* g_current = nullptr;

Reachability& Fallback() {
    static NullReachability reachability;
    return reachability;
}

}  // namespace

Reachability::~Reachability() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

Reachability& Reachability::Current() {
    return g_current ? *g_current : Fallback();
}

void Reachability::SetCurrent(Reachability* reachability) {
    g_current = reachability;
}

}  // namespace platform
