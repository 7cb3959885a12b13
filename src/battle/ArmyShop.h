#pragma once

#include <array>
#include <cstdint>

#include "battle/PlayerWeapon.h"
#include "battle/ShopFamily.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"

namespace battle {

class PlayerController;

// The army controller's shop: sells melee and projectile units for coins at prices that rise
// with the level and with every unit bought, or for a rewarded video when the player cannot
// pay, and keeps the buy buttons and price labels up to date.
class ArmyShop : public engine::Cloneable<ArmyShop> {
public:
    // Every purchase costs this much more per level shown to the player.
    static constexpr int32_t BasePrice = 15000;
    // The first run's balance, for the tutorial.
    static constexpr int32_t FirstRunCoins = 50000;

    engine::Ref<PlayerController> controller;
    // Indexed by family (PlayerWeapon).
    std::array<ShopFamily, 2> families;

    // A unit has been bought: its family, and whether it was a paid purchase (false for a
    // video's reward or a free unit).
    engine::Event<PlayerWeapon, bool> OnUnitBought;
    // The shop has charged or topped up the balance, or shown new prices: labels that show
    // the balance should read it again.
    engine::Event<> OnCoinsChanged;

    ShopFamily& Of(PlayerWeapon family) { return families[static_cast<size_t>(family)]; }
    const ShopFamily& Of(PlayerWeapon family) const {
        return families[static_cast<size_t>(family)];
    }

    // Buys one unit: `flag` is a paid purchase (charged once the tutorial is over), otherwise
    // the unit is free (a video's reward, the tutorial's first unit). Refused, with nothing
    // charged, when the player's grid has no free cell or a new character waits for its panel.
    void SpawnMeleeToy(bool flag);
    void SpawnProjectileToy(bool flag);
    // Buys one unit for a rewarded video; the unit comes when the reward does.
    void SpawnWithVideo(bool IsProjectile);
    // Both prices, the buy buttons, their labels and the coin label.
    void UpdateUI();
    // The first run: coins to spare, a free melee unit, and "Get" on the melee price.
    void OpenFirstRun();
    // Buy buttons can only be used while a bought unit would have a cell to stand in.
    void RefreshBuyAvailability();

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("controller", &ArmyShop::controller),
                          engine::MakeField("families", &ArmyShop::families)};
    }

private:
    void SpawnToy(PlayerWeapon family, bool flag);
    // True (and logged) while a new character waits for its panel.
    bool RefusedForUnlock(const char* what) const;
};

}  // namespace battle
