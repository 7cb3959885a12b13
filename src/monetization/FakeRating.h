#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/WorldRef.h"

namespace monetization {

// The in-game star rating panel, offered until the player has rated.
class FakeRating : public engine::Cloneable<FakeRating> {
public:
    static inline engine::WorldRef<FakeRating> instance;

    // Shows the panel unless the player has rated already.
    void ShowFakeRatingPanel();
    int OfferCount() const { return m_offers; }

    void OnCreate() override;

private:
    int m_offers = 0;
};

}  // namespace monetization
