#include "platform/Vibration.h"

#include "engine/PerWorld.h"
#include "engine/World.h"

namespace platform {

namespace {

// The service in place before the host installs one.
class NullVibration final : public Vibration {
public:
    void Vibrate() override {}
};

// Per world: each world talks to the service its host installed there.
constinit engine::PerWorld<Vibration*> g_currentVibration{nullptr};

Vibration& FallbackVibration() {
    // Never destroyed: nothing to tear down, and no destructor to run at exit.
    static NullVibration& vibration = *new NullVibration;
    return vibration;
}

}  // namespace

Vibration::~Vibration() {
    if (g_currentVibration == this) {
        g_currentVibration = nullptr;
    }
}

Vibration& Vibration::Current() {
    Vibration* installed = g_currentVibration.Get();
    return installed ? *installed : FallbackVibration();
}

void Vibration::SetCurrent(Vibration* vibration) {
    g_currentVibration = vibration;
}

bool Vibration::EnabledByPlayer() {
    engine::World* world = engine::World::TryCurrent();
    return !world || world->Prefs().GetInt("Vibration", 1) != 0;
}

}  // namespace platform
