#include "platform/Vibration.h"

#include "engine/World.h"

namespace platform {

namespace {

// The service in place before the host installs one.
class NullVibration final : public Vibration {
public:
    void Vibrate() override {}
};

Vibration* g_current = nullptr;

Vibration& Fallback() {
    static NullVibration vibration;
    return vibration;
}

}  // namespace

Vibration::~Vibration() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

Vibration& Vibration::Current() {
    return g_current ? *g_current : Fallback();
}

void Vibration::SetCurrent(Vibration* vibration) {
    g_current = vibration;
}

bool Vibration::EnabledByPlayer() {
    engine::World* world = engine::World::TryCurrent();
    return !world || world->Prefs().GetInt("Vibration", 1) != 0;
}

}  // namespace platform
