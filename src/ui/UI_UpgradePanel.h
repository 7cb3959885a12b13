#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"

namespace ui {

// The collection panel, on which characters are evolved; for now it only swaps placed units
// to their evolved variant, and the collection views come with the collection screen.
class UI_UpgradePanel : public engine::Cloneable<UI_UpgradePanel> {
public:
    static engine::Ref<UI_UpgradePanel> Instance;

    // Has the army controller replace the player's placed units of character ID by their
    // stage-2 variant.
    void UpdateSpawnedCharacters(int ID);

    void OnCreate() override;
};

}  // namespace ui
