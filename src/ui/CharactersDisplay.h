#pragma once

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"

namespace ui {

// Shows the children of its object one at a time, a random one every few seconds: of the
// characters' pictures, only those of characters the player has.
class CharactersDisplay : public engine::Cloneable<CharactersDisplay> {
public:
    static constexpr float ShowSeconds = 5.0f;

    // Rebuilt from the object's children each time the display is enabled: those it shows.
    std::vector<engine::Ref<engine::SceneObject>> displayCharacters;
    int32_t currentCharacter = 0;
    bool canDisplay = false;
    // The character each child pictures, in child order; empty: every child is shown.
    std::vector<int32_t> characterIDs;
    // The characters the player has; set before the display is enabled.
    std::vector<int32_t> ownedIDs;

    // Whether child `index` is among those shown.
    bool Shows(int index) const;

    // Shows child `index` for `delay` seconds, then goes on with a random one.
    engine::Routine ShowCharacter(int index, float delay);

    void OnEnable() override;
    void OnDisable() override;
    static constexpr auto Fields() {
        return std::tuple{
            engine::MakeField("displayCharacters", &CharactersDisplay::displayCharacters),
            engine::MakeField("currentCharacter", &CharactersDisplay::currentCharacter),
            engine::MakeField("canDisplay", &CharactersDisplay::canDisplay),
            engine::MakeField("characterIDs", &CharactersDisplay::characterIDs),
            engine::MakeField("ownedIDs", &CharactersDisplay::ownedIDs)};
    }

private:
    void Show(int index, bool shown);
};

}  // namespace ui
