/*
 * Drives one collection card through three looks, and turns a press on it into a rewarded ad whose
 * reward records the character as evolved. Each SetupAs method clears every look, rewrites the
 * pictures and figures from the Item fields, then shows one, so those fields must be filled before
 * it is called. SetupItem chooses between unlocked and locked from the saved preferences; the
 * active look comes only from a direct SetupAsActive call.
 */
#include "ui/UI_ItemManager.h"

#include "battle/CharacterEvolution.h"
#include "engine/Log.h"
#include "engine/SetActive.h"
#include "engine/World.h"
#include "platform/AdService.h"

namespace ui {

void UI_ItemManager::OnCreate() {
    // Bound here and not in the template: each copy must press its own card.
    if (engine::Button* button = Btn.Get(); button && m_clickListener == 0) {
        // The listener looks the card up again at press time, so a press after the card is gone
        // does nothing.
        engine::Ref<UI_ItemManager> self(this);
        m_clickListener = button->onClick.AddListener([self] {
            if (UI_ItemManager* card = self.Get()) {
                card->BUTTON_UnlockItem();
            }
        });
    }
}

void UI_ItemManager::OnDestroy() {
    if (engine::Button* button = Btn.Get(); button && m_clickListener != 0) {
        button->onClick.RemoveListener(m_clickListener);
    }
    // Zero means no listener, so a later OnCreate could bind the button again.
    m_clickListener = 0;
}

// Leaves the button pressable with no look shown; the locked and unlocked setups must therefore
// disable it after this call, and the active one relies on it.
void UI_ItemManager::ResetItem() {
    engine::SetActive(Unlocked, false);
    engine::SetActive(Locked, false);
    engine::SetActive(Active, false);
    if (engine::Button* button = Btn.Get()) {
        button->interactable = true;
    }
}

void UI_ItemManager::UpdateItems() {
    for (const auto& icon : ItemIcons) {
        if (engine::Image* image = icon.Get()) {
            image->sprite = ItemIcon;
        }
    }
    for (const auto& label : Healths) {
        if (engine::Text* text = label.Get()) {
            text->text = std::to_string(ItemHealth);
        }
    }
    for (const auto& label : Damages) {
        if (engine::Text* text = label.Get()) {
            text->text = std::to_string(ItemDamage);
        }
    }
}

void UI_ItemManager::SetupAsUnlocked() {
    ResetItem();
    UpdateItems();
    engine::SetActive(Unlocked, true);
    if (engine::Button* button = Btn.Get()) {
        button->interactable = false;
    }
    CurrentValue = ItemValue::Unlocked;
}

void UI_ItemManager::SetupAsLocked() {
    ResetItem();
    UpdateItems();
    engine::SetActive(Locked, true);
    if (engine::Button* button = Btn.Get()) {
        button->interactable = false;
    }
    CurrentValue = ItemValue::Locked;
}

void UI_ItemManager::SetupAsActive() {
    ResetItem();
    UpdateItems();
    engine::SetActive(Active, true);
    CurrentValue = ItemValue::Active;
}

void UI_ItemManager::SetupItem() {
    engine::World* world = engine::World::TryCurrent();
    // With no current world the character counts as not evolved, and the card is set up as locked.
    bool evolved = world && world->Prefs().HasKey(battle::CharacterEvolution::EvolvedKey(ID));
    if (evolved) {
        SetupAsUnlocked();
    } else {
        SetupAsLocked();
    }
}

void UI_ItemManager::BUTTON_UnlockItem() {
    engine::Log::Info("Launching Rewarded Ad");
    engine::Ref<UI_ItemManager> self(this);
    platform::AdService::Current().ShowRewarded(
        [self] {
            if (UI_ItemManager* card = self.Get()) {
                card->OnRewardEarned();
            }
        },
        RewardPlacement);
    // Only handed over: the ad has not been watched yet.
    engine::Log::Info("Reward Ad Completed");
}

void UI_ItemManager::OnRewardEarned() {
    engine::Log::Info("Reward Given");
    battle::CharacterEvolution* evolution = battle::CharacterEvolution::Instance.Get();
    if (!evolution) {
        engine::Log::Warning("UI_ItemManager: no evolution store to record character " +
                             std::to_string(ID));
        // Without the store nothing is recorded, so OnUnlock is not run and the card keeps its
        // present look.
        return;
    }
    evolution->SaveDataInPrefs(battle::CharacterEvolution::EvolvedKey(ID));
    // A copy: the callback may rebuild this card's owner while it runs.
    if (std::function<void()> onUnlock = OnUnlock) {
        onUnlock();
    }
    // Comes after the callback, so this card ends as unlocked whatever look the callback gave it.
    SetupAsUnlocked();
    engine::Log::Info("Reward Implemented");
}

}  // namespace ui
