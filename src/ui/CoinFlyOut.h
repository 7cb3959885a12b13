#pragma once

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/EventSubscription.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace ui {

class UIUpdate;
class UI_XRewardPanel;

// The payoff of a won level: when the reward panel pays, a burst of coins flies from the
// earnings into the coin counter and the counters count up from the old balance to the new.
// Sits on a layer of the canvas above the screens; the coins are copies of a hidden template.
class CoinFlyOut : public engine::Cloneable<CoinFlyOut> {
public:
    engine::Ref<UI_XRewardPanel> rewardPanel;
    engine::Ref<engine::SceneObject> Template;
    // Where the coins start (the earnings) and where they land (the counter's icon).
    engine::Ref<engine::RectTransform> From;
    engine::Ref<engine::RectTransform> To;
    // The counters that count up as the coins land.
    std::vector<engine::Ref<UIUpdate>> Counters;
    // The counter the coins land on, lifted out of the HUD above the screens' dim backdrop
    // for the payoff (just below the coins); null: it stays where it is.
    engine::Ref<engine::SceneObject> Lift;
    int32_t CoinCount = 10;
    float FlightSeconds = 0.6f;
    // Between one coin's start and the next.
    float Stagger = 0.04f;
    // How far the burst scatters around its start, in canvas units.
    float Spread = 90.0f;

    // Flies the coins and counts the counters from `from` to `to`.
    void Play(int32_t from, int32_t to);
    // Coins on their way.
    int CoinsFlying() const;

    // Listens from the start. The payment has already moved the coin label to the new balance;
    // the count takes it back to the old one and up again.
    void OnStart() override;
    void OnDestroy() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("rewardPanel", &CoinFlyOut::rewardPanel),
                          engine::MakeField("Template", &CoinFlyOut::Template),
                          engine::MakeField("From", &CoinFlyOut::From),
                          engine::MakeField("To", &CoinFlyOut::To),
                          engine::MakeField("Counters", &CoinFlyOut::Counters),
                          engine::MakeField("Lift", &CoinFlyOut::Lift),
                          engine::MakeField("CoinCount", &CoinFlyOut::CoinCount),
                          engine::MakeField("FlightSeconds", &CoinFlyOut::FlightSeconds),
                          engine::MakeField("Stagger", &CoinFlyOut::Stagger),
                          engine::MakeField("Spread", &CoinFlyOut::Spread)};
    }

private:
    // A point of the canvas (canvas units) as a position on this layer.
    engine::Vec3 OnLayer(engine::Vec2 canvasPoint) const;
    // Moves Lift beside this layer, just before it.
    void LiftCounter();

    engine::EventSubscription m_paid;
    std::vector<engine::Ref<engine::SceneObject>> m_coins;
};

}  // namespace ui
