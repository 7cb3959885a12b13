/*
 * Celebrates a payout by counting the coin counters up while copies of a template coin fly from
 * one rectangle to another. OnStart subscribes to the reward panel, and its callback works out the
 * old and new balance for Play. Play lifts the counter beside this layer, starts the counting,
 * then spawns the coins and gives each its own delayed tween. Each coin destroys itself on
 * landing, and m_coins keeps references only to follow those in flight.
 */
#include "ui/CoinFlyOut.h"

#include <cmath>
#include <vector>

#include "core/GameData.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"
#include "ui/UIUpdate.h"
#include "ui/UI_XRewardPanel.h"

namespace ui {

void CoinFlyOut::OnStart() {
    if (UI_XRewardPanel* panel = rewardPanel.Get()) {
        m_paid.Listen(*panel, &UI_XRewardPanel::OnPaid, [this](int32_t amount) {
            // Expects the payout to be in the balance already: 150 coins after a payout of 50
            // makes the counters run from 100 to 150.
            const int32_t now = core::GameData::Coins();
            Play(now - amount, now);
        });
    }
}

void CoinFlyOut::OnDestroy() {
    m_paid.Drop();
}

engine::Vec3 CoinFlyOut::OnLayer(engine::Vec2 canvasPoint) const {
    engine::Vec2 corner;
    if (const auto* layer = GetSceneObject().GetComponent<engine::RectTransform>()) {
        corner = layer->WorldRect().Min();
    }
    // Measures the point from the layer's minimum corner, the one Play anchors the copies to. A
    // corner at (-400, -300) turns the point (100, 50) into (500, 350).
    const engine::Vec2 p = canvasPoint - corner;
    return {p.x, p.y, 0.0f};
}

int CoinFlyOut::CoinsFlying() const {
    int n = 0;
    for (const auto& coin : m_coins) {
        n += coin && coin->ActiveSelf();
    }
    return n;
}

void CoinFlyOut::LiftCounter() {
    engine::SceneObject* counter = Lift.Get();
    engine::Transform* beside = GetTransform().Parent();
    // Once lifted, the counter already has this parent, so later payouts leave it where it is.
    if (!counter || !beside || counter->GetTransform().Parent() == beside) {
        return;
    }
    // Its old parent and this layer's both fill the canvas (as the HUD does), so its anchors
    // place it where it was.
    engine::Transform& t = counter->GetTransform();
    t.SetParent(beside, false);
    // Has to follow SetParent, because the index counts among the new parent's children.
    t.SetSiblingIndex(GetTransform().GetSiblingIndex());
}

void CoinFlyOut::Play(int32_t from, int32_t to) {
    LiftCounter();
    // Counting starts before the coin references are checked, so the counters still reach the new
    // balance when no coin can fly.
    for (const auto& counter : Counters) {
        if (UIUpdate* c = counter.Get()) {
            c->CountUp(from, to);
        }
    }
    const engine::SceneObject* coin = Template.Get();
    const engine::RectTransform* start = From.Get();
    const engine::RectTransform* end = To.Get();
    if (!coin || !start || !end) {
        engine::Log::Warning("CoinFlyOut: no coin, start or landing to fly");
        return;
    }
    const engine::Vec3 origin = OnLayer(start->WorldRect().Center());
    const engine::Vec3 landing = OnLayer(end->WorldRect().Center());
    // Drops references to coins that have landed, so the list does not grow with each payout;
    // coins still flying from an earlier one stay.
    std::erase_if(m_coins, [](const engine::Ref<engine::SceneObject>& c) { return !c; });
    engine::World& world = engine::World::Current();
    for (int i = 0; i < CoinCount; ++i) {
        engine::SceneObject& copy = world.Instantiate(*coin, &GetTransform());
        if (auto* rect = copy.GetComponent<engine::RectTransform>()) {
            rect->anchorMin = rect->anchorMax = engine::Vec2{0.0f, 0.0f};
        }
        // A ring around the start, the same every time: the payoff draws nothing from the
        // game's random numbers.
        const float angle = 2.39996f * static_cast<float>(i);
        // The square root spreads the coins evenly over the disc instead of crowding its centre.
        // The half step keeps the first off the exact centre and the last just inside Spread.
        const float radius = Spread * std::sqrt((static_cast<float>(i) + 0.5f) / CoinCount);
        engine::Transform& t = copy.GetTransform();
        t.SetLocalPosition(origin +
                           engine::Vec3{std::cos(angle) * radius, std::sin(angle) * radius, 0.0f});
        // Activated only after it is placed, so the copy does not show at the template's position.
        copy.SetActive(true);
        engine::Ref<engine::SceneObject> self(&copy);
        // Coin i leaves after Stagger * i seconds, so the last lands Stagger * (CoinCount - 1)
        // seconds after the first.
        engine::Tweens::MoveLocal(t, landing, FlightSeconds)
            .SetEase(engine::Ease::InQuad)
            .SetDelay(Stagger * static_cast<float>(i))
            .OnComplete([self] {
                if (engine::SceneObject* o = self.Get()) {
                    engine::World::Current().Destroy(o);
                }
            });
        m_coins.emplace_back(&copy);
    }
}

}  // namespace ui
