#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "battle/Hit.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/EventSubscription.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Vec2.h"
#include "engine/Vec3.h"
#include "engine/WorldRef.h"
#include "engine/ui/RectTransform.h"
#include "ui/UI_CoinTextPrefeb.h"

namespace ui {

// Pops a short-lived coin text where an enemy unit is hit, recycling a small pool of texts.
// It follows the hits the battle announces.
class UI_CoinsText : public engine::Cloneable<UI_CoinsText> {
public:
    static constexpr size_t PoolSize = 5;
    // Texts showing at once, at most: the game's busiest battle shows far fewer, and a crowd
    // of hundreds would only cover each other. A hit beyond it shows none.
    static constexpr size_t MaxTexts = 64;
    // A text grows, holds and shrinks, and is switched off this long after its hit.
    static constexpr float TextLifetime = 0.9f;
    // Largest random shift of a text from its hit's screen point, in pixels.
    static constexpr float Scatter = 10.0f;

    // One text shown, as the combat asked for it.
    struct Request {
        engine::Vec3 worldPoint;
        std::string text;
        double time;
        // Where the text was put, in screen pixels.
        engine::Vec2 screenPoint;
    };

    engine::Ref<engine::Camera> cam;
    static inline engine::WorldRef<UI_CoinsText> Instance;
    // Template of one text; copies go under this component's object.
    engine::Ref<UI_CoinTextPrefeb> Prefeb;
    // The random offset of the latest text.
    engine::Vec3 rand;
    std::array<engine::Ref<UI_CoinTextPrefeb>, PoolSize> Pool;

    void Spawn(engine::Vec3 worldPoint, std::string text);
    engine::Routine Delay(std::function<void()> Callback, float t);
    // A free text of the pool, filling an empty slot first; null when every text is showing.
    UI_CoinTextPrefeb* GetFromPool();

    // Raised for every text asked for, once it shows (without a screen point when no text
    // could be made); the state dump follows it. The component keeps no history of its own.
    engine::Event<const Request&> requested;
    // Texts made because the pool was full. They are kept and reused once off, so a long
    // battle makes no more than its busiest moment needed.
    int ExtraTexts() const { return static_cast<int>(m_extra.size()); }

    // A text for a hit on an enemy unit, with its prize.
    void OnHit(const battle::Hit& hit);

    void OnCreate() override;
    // Takes the main camera and starts following the battle's hits.
    void OnStart() override;
    void OnDestroy() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("cam", &UI_CoinsText::cam),
                          engine::MakeField("Prefeb", &UI_CoinsText::Prefeb),
                          engine::MakeField("rand", &UI_CoinsText::rand),
                          engine::MakeField("Pool", &UI_CoinsText::Pool)};
    }

private:
    UI_CoinTextPrefeb* MakeText();
    engine::Vec2 Place(UI_CoinTextPrefeb& text, const engine::Vec3& worldPoint);
    // The layer position nearest `position`, upwards, where the text covers no other showing.
    engine::Vec2 Unstacked(const UI_CoinTextPrefeb& text, engine::Vec2 position);

    std::vector<engine::Ref<UI_CoinTextPrefeb>> m_extra;
    // Kept across hits, so that placing a text allocates nothing once warm.
    std::vector<const engine::RectTransform*> m_showing;
    bool m_warnedNoCamera = false;
    engine::EventSubscription m_hits;
};

}  // namespace ui
