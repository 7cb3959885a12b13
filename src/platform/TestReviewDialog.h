#pragma once

#include <array>

#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace engine {
class World;
}

namespace platform {

// The desktop's stand-in for the store's review dialog: one canvas above the game (and above
// the test ads) with a card of five stars, "Submit" and "Not now". It survives scene loads
// and starts hidden; while shown its backdrop takes every press.
class TestReviewDialog {
public:
    static constexpr int SortingOrder = 2100;
    static constexpr int StarCount = 5;
    static constexpr const char* LitStar = "star_on";
    static constexpr const char* DarkStar = "star_off";

    // Builds the tree in the world's active scene and marks it to survive loads.
    void Build(engine::World& world);
    // False before Build, and once the world that held the tree is gone.
    bool Valid() const { return static_cast<bool>(m_root); }
    // Destroys the tree (at the end of the frame) after unhooking its buttons.
    void Destroy(engine::World& world);

    void Show(bool shown);
    bool Shown() const;
    // Lights the first `stars` stars; Submit is pressable once at least one is lit.
    void SetStars(int stars);
    int Stars() const { return m_stars; }

    engine::Button* StarButton(int index) const { return m_starButtons[index].Get(); }
    engine::Button* SubmitButton() const { return m_submit.Get(); }
    engine::Button* NotNowButton() const { return m_notNow.Get(); }

private:
    engine::Ref<engine::SceneObject> m_root;
    engine::Ref<engine::SceneObject> m_layer;
    std::array<engine::Ref<engine::Button>, StarCount> m_starButtons;
    std::array<engine::Ref<engine::Image>, StarCount> m_starImages;
    engine::Ref<engine::Button> m_submit;
    engine::Ref<engine::Button> m_notNow;
    int m_stars = 0;
};

}  // namespace platform
