#pragma once

#include "platform/Reachability.h"

namespace platform {

// Reachability for headless runs: a script says whether there is a network (default: yes).
class ScriptedReachability : public Reachability {
public:
    void SetReachable(bool reachable) { m_reachable = reachable; }
    bool IsReachable() override { return m_reachable; }

private:
    bool m_reachable = true;
};

}  // namespace platform
