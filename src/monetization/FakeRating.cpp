#include "monetization/FakeRating.h"

#include "engine/World.h"

namespace monetization {

void FakeRating::OnCreate() {
    // The newest wins: an older panel from before goes.
    if (instance && instance.Get() != this) {
        engine::World::Current().Destroy(instance.Get());
    }
    instance = this;
}

void FakeRating::ShowFakeRatingPanel() {
    if (engine::World::Current().Prefs().GetInt("IsRated", 0) == 1) {
        return;
    }
    ++m_offers;
}

}  // namespace monetization
