#pragma once

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/WorldRef.h"
#include "engine/ui/Button.h"
#include "platform/StoreListing.h"

namespace monetization {

// The in-game star rating panel, offered until the player has rated. Every rating is kept and
// reported; four stars or more go on to the store's review flow.
class FakeRating : public engine::Cloneable<FakeRating> {
public:
    // The newest panel: a panel created later replaces (destroys) the one registered.
    static inline engine::WorldRef<FakeRating> instance;

    // The rating panel.
    engine::Ref<engine::SceneObject> Popup;
    // The lit-star images, from the first star on.
    std::vector<engine::Ref<engine::SceneObject>> stars;
    // Hidden until a star has been chosen.
    engine::Ref<engine::Button> Submit;
    int32_t StarsCount = 0;
    // Opened after a good rating when no review flow is registered; from the data files.
    platform::StoreListing storeListing;

    // Shows the panel unless the player has rated already.
    void ShowFakeRatingPanel();
    // Lights the first `count` stars and shows Submit; bound to the star buttons.
    void Rate(int count);
    // How often this panel was shown by ShowFakeRatingPanel.
    int OfferCount() const { return m_offers; }

    void OnCreate() override;
    void OnStart() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Popup", &FakeRating::Popup),
                          engine::MakeField("stars", &FakeRating::stars),
                          engine::MakeField("Submit", &FakeRating::Submit),
                          engine::MakeField("StarsCount", &FakeRating::StarsCount)};
    }

private:
    void OnSubmit();

    int m_offers = 0;
};

}  // namespace monetization
