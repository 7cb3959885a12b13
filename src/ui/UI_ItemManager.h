#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace ui {

// The state of a collection card.
enum class ItemValue { Unlocked = 0, Locked = 1, Active = 2 };

// One card of the collection: shows a character and, while Active, evolves it for a rewarded
// ad.
class UI_ItemManager : public engine::Cloneable<UI_ItemManager> {
public:
    static constexpr const char* RewardPlacement = "Store_Upgrade";

    ItemValue CurrentValue = ItemValue::Locked;
    // Exactly one of these is shown, by CurrentValue.
    engine::Ref<engine::SceneObject> Unlocked;
    engine::Ref<engine::SceneObject> Locked;
    engine::Ref<engine::SceneObject> Active;
    // Every picture and figure label of the card (each state object has its own).
    std::vector<engine::Ref<engine::Image>> ItemIcons;
    std::vector<engine::Ref<engine::Text>> Healths;
    std::vector<engine::Ref<engine::Text>> Damages;
    // Pressing it calls BUTTON_UnlockItem.
    engine::Ref<engine::Button> Btn;
    // Run once the character has been evolved from this card.
    std::function<void()> OnUnlock;
    std::string ItemIcon;
    int32_t ItemHealth = 0;
    int32_t ItemDamage = 0;
    int32_t ID = 0;

    // Unlocked when the character is evolved, else Locked.
    void SetupItem();
    void SetupAsUnlocked();
    void SetupAsLocked();
    void SetupAsActive();
    // Asks for a rewarded ad; the reward evolves the character.
    void BUTTON_UnlockItem();

    void OnCreate() override;
    void OnDestroy() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("CurrentValue", &UI_ItemManager::CurrentValue),
                          engine::MakeField("Unlocked", &UI_ItemManager::Unlocked),
                          engine::MakeField("Locked", &UI_ItemManager::Locked),
                          engine::MakeField("Active", &UI_ItemManager::Active),
                          engine::MakeField("ItemIcons", &UI_ItemManager::ItemIcons),
                          engine::MakeField("Healths", &UI_ItemManager::Healths),
                          engine::MakeField("Damages", &UI_ItemManager::Damages),
                          engine::MakeField("Btn", &UI_ItemManager::Btn),
                          engine::MakeField("ItemIcon", &UI_ItemManager::ItemIcon),
                          engine::MakeField("ItemHealth", &UI_ItemManager::ItemHealth),
                          engine::MakeField("ItemDamage", &UI_ItemManager::ItemDamage),
                          engine::MakeField("ID", &UI_ItemManager::ID)};
    }

private:
    void ResetItem();
    void UpdateItems();
    void OnRewardEarned();

    // The listener this card put on Btn; 0 when none.
    uint64_t m_clickListener = 0;
};

}  // namespace ui
