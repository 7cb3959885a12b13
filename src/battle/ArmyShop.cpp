#include "battle/ArmyShop.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "battle/ArmyCues.h"
#include "battle/GridBox.h"
#include "battle/GridDragger.h"
#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "engine/CameraShake.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/SetActive.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "platform/AdService.h"

namespace battle {

namespace {

void SetInteractable(const engine::Ref<engine::SceneObject>& object, bool interactable) {
    if (engine::SceneObject* o = object.Get()) {
        if (engine::Button* button = o->GetComponent<engine::Button>()) {
            button->interactable = interactable;
        }
    }
}

// The price of the next unit of a family: the base for the first, then the count times one
// and a half bases, in single precision and rounded down.
int32_t PriceOf(int32_t count, int64_t base) {
    double price = count == 0
                       ? static_cast<double>(base)
                       : std::floor(static_cast<float>(count * 1.5f) * static_cast<float>(base));
    return static_cast<int32_t>(std::min(price, static_cast<double>(INT32_MAX)));
}

}  // namespace

void ArmyShop::OpenFirstRun() {
    core::GameData::SetCoins(FirstRunCoins);
    SpawnMeleeToy(false);
    if (engine::Text* label = Of(PlayerWeapon::Melee).priceText.Get()) {
        label->text = "Get";
    }
}

void ArmyShop::SpawnMeleeToy(bool flag) {
    if (!RefusedForUnlock("melee purchase")) {
        SpawnToy(PlayerWeapon::Melee, flag);
    }
}

void ArmyShop::SpawnProjectileToy(bool flag) {
    if (!RefusedForUnlock("projectile purchase")) {
        SpawnToy(PlayerWeapon::Projectile, flag);
    }
}

bool ArmyShop::RefusedForUnlock(const char* what) const {
    if (!controller->dragger->UnlockPending()) {
        return false;
    }
    engine::Log::Warning(
        std::string("PlayerController: a new character waits for its panel; the ") + what +
        " is refused");
    return true;
}

void ArmyShop::SpawnToy(PlayerWeapon family, bool flag) {
    PlayerController& army = *controller;
    const bool projectile = family == PlayerWeapon::Projectile;
    const std::vector<Toys>& list = projectile ? army.ToysList_Projectile : army.ToysList_Melee;
    const int32_t level = core::GameData::SpawnLevel;
    const char* name = projectile ? "projectile" : "melee";
    if (level < 0 || static_cast<size_t>(level) >= list.size()) {
        engine::Log::Error(std::string("PlayerController: no ") + name +
                           " catalogue entry for level " + std::to_string(level) +
                           "; nothing bought");
        return;
    }
    // Looked for before anything is charged: coins paid for a unit without a cell are lost.
    GridBox* cell = army.dragger->EmptyPlayerCell();
    if (!cell) {
        engine::Log::Warning(std::string("PlayerController: the player's grid is full; the ") +
                             name + " purchase is refused");
        RefreshBuyAvailability();
        return;
    }
    const bool tutorialDone = core::GameData::Tutorial() != 0;
    ShopFamily& bought = Of(family);
    if (flag && tutorialDone) {
        core::GameData::SetCoins(core::GameData::Coins() - bought.price);
    }
    OnCoinsChanged.Invoke();
    if (engine::CameraShake* shake = army.preparationShake.Get()) {
        shake->Shake(1.5f, 0.25f);
    }
    engine::Vec3 at = cell->GetTransform().Position();
    if (!projectile) {
        at.y += 0.5f;
    }
    ArmyCues::Effect(services::ParticleType::Spawn, at);
    army.Spawn(list[static_cast<size_t>(level)], level, cell, PlayerType::Player, false);
    bought.spawnedCount += 1;
    UpdateUI();
    OnUnitBought.Invoke(family, flag);
    ArmyCues::Play(services::SoundType::BtnClick);
}

void ArmyShop::SpawnWithVideo(bool IsProjectile) {
    // Only the request waits for the panel: a reward already earned still brings its unit.
    if (RefusedForUnlock("video request")) {
        return;
    }
    if (!controller->dragger->EmptyPlayerCell()) {
        // The video would be watched for a unit that has nowhere to stand.
        engine::Log::Warning("PlayerController: the player's grid is full; no video requested");
        RefreshBuyAvailability();
        return;
    }
    ArmyCues::Play(services::SoundType::BtnClick);
    // The reward may come after a reload; it then finds no shop and does nothing.
    engine::Ref<ArmyShop> self = this;
    std::function<void()> reward = [self, IsProjectile] {
        if (ArmyShop* shop = self.Get()) {
            shop->SpawnToy(IsProjectile ? PlayerWeapon::Projectile : PlayerWeapon::Melee, false);
        }
    };
    platform::AdService::Current().ShowRewarded(
        std::move(reward), IsProjectile ? "Video_Spawn_Projectile" : "Video_Spawn_Melee");
}

void ArmyShop::UpdateUI() {
    // A damaged save must not make prices negative.
    int64_t shown = std::max<int64_t>(core::GameData::VisibleLevelId(), 0) + 1;
    int64_t base = static_cast<int64_t>(BasePrice) * shown;
    for (ShopFamily& family : families) {
        family.price = PriceOf(family.spawnedCount, base);
    }
    // The first melee unit of every level is always affordable.
    const ShopFamily& melee = Of(PlayerWeapon::Melee);
    if (melee.spawnedCount == 0 && core::GameData::Coins() < melee.price) {
        core::GameData::SetCoins(melee.price);
    }
    OnCoinsChanged.Invoke();
    const int32_t coins = core::GameData::Coins();
    // The tutorial's purchases cost nothing, so their price must not hide the button it asks
    // for: on a later level the price is past the tutorial's balance.
    const bool free = core::GameData::Tutorial() == 0;
    for (PlayerWeapon f : {PlayerWeapon::Projectile, PlayerWeapon::Melee}) {
        const ShopFamily& family = Of(f);
        bool canPay = free || coins >= family.price;
        engine::SetActive(family.button, canPay);
        engine::SetActive(family.videoButton, !canPay);
        if (engine::Text* text = family.priceText.Get(); canPay && text) {
            text->text = core::GameData::Sortrn(static_cast<float>(family.price));
        }
    }
    RefreshBuyAvailability();
}

void ArmyShop::RefreshBuyAvailability() {
    bool room = controller->dragger->EmptyPlayerCell() != nullptr;
    for (const ShopFamily& family : families) {
        SetInteractable(family.button, room);
        SetInteractable(family.videoButton, room);
    }
}

}  // namespace battle
