/*
 * Pops up a short-lived coin amount where an AI unit is hit. The referee's event reaches OnHit,
 * which passes the point and the formatted amount to Spawn; Spawn finds or makes a text, places
 * it, animates it and schedules its hiding. A text is free exactly when its object is inactive, so
 * hiding it is what returns it for reuse. Spawn must draw rand before calling Place, which reads
 * it as the scatter. Each request is also announced through requested, whether or not a text could
 * be shown.
 */
#include "ui/UI_CoinsText.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/BattleReferee.h"
#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "engine/Delay.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace ui {

namespace {
// The three parts run one after another, 0.8 seconds in all. A TextLifetime shorter than that
// would cut the shrink off.
constexpr float GrowSeconds = 0.3f;
constexpr float HoldSeconds = 0.3f;
constexpr float ShrinkSeconds = 0.2f;
}  // namespace

void UI_CoinsText::OnCreate() {
    // Only an empty Instance is filled, so a second object does not take over from the first.
    if (!Instance) {
        Instance = this;
    }
}

void UI_CoinsText::OnStart() {
    if (!cam) {
        cam = engine::Camera::Main(engine::World::Current());
    }
    battle::PlayerController* army = battle::PlayerController::instance.Get();
    // Tried only once: the army and its referee must exist by now, or no hit is ever heard.
    if (battle::BattleReferee* referee = army ? army->referee.Get() : nullptr) {
        m_hits.Listen(*referee, &battle::BattleReferee::OnHit,
                      [this](const battle::Hit& hit) { OnHit(hit); });
    }
}

void UI_CoinsText::OnDestroy() {
    m_hits.Drop();
}

void UI_CoinsText::OnHit(const battle::Hit& hit) {
    if (hit.victim && hit.victim->_PlayerType == battle::PlayerType::AI) {
        Spawn(hit.point, core::GameData::Sortrn(static_cast<float>(hit.coins)));
    }
}

UI_CoinTextPrefeb* UI_CoinsText::MakeText() {
    const UI_CoinTextPrefeb* prefeb = Prefeb.Get();
    engine::World* world = engine::World::TryCurrent();
    if (!prefeb || !world) {
        engine::Log::Warning("UI_CoinsText: no coin text template to copy");
        return nullptr;
    }
    engine::SceneObject& copy = world->Instantiate(prefeb->GetSceneObject(), &GetTransform());
    auto* text = copy.GetComponent<UI_CoinTextPrefeb>();
    if (!text) {
        engine::Log::Warning("UI_CoinsText: the coin text template lost its component");
    }
    return text;
}

UI_CoinTextPrefeb* UI_CoinsText::GetFromPool() {
    // Slots fill lazily: an empty one, or one whose text is gone, gets a new copy when the search
    // reaches it. Null means that all are showing or that the copy failed.
    for (auto& slot : Pool) {
        UI_CoinTextPrefeb* text = slot.Get();
        if (!text) {
            text = MakeText();
            slot = text;
            return text;
        }
        if (!text->GetSceneObject().ActiveInHierarchy()) {
            return text;
        }
    }
    return nullptr;
}

engine::Vec2 UI_CoinsText::Place(UI_CoinTextPrefeb& text, const engine::Vec3& worldPoint) {
    engine::Vec3 screen = worldPoint;
    if (const engine::Camera* camera = cam.Get()) {
        screen = camera->WorldToScreenPoint(worldPoint);
    } else if (!m_warnedNoCamera) {
        // Without a camera the hit point stands in for its own screen point.
        engine::Log::Warning("UI_CoinsText: no camera to place coin texts with");
        m_warnedNoCamera = true;
    }
    // Each axis of rand lies between -1 and 1, so the text shifts by at most Scatter pixels either
    // way.
    engine::Vec2 pixels{screen.x + rand.x * Scatter, screen.y + rand.y * Scatter};

    engine::SceneObject& o = text.GetSceneObject();
    auto* rect = o.GetComponent<engine::RectTransform>();
    const engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    // Without a usable canvas the text goes straight to the pixel position and skips the stacking.
    // The scale test also guards the division below.
    if (!rect || !canvas || canvas->ScaleFactor() <= 0.0f) {
        o.GetTransform().SetPosition({pixels.x, pixels.y, 0.0f});
        return pixels;
    }
    // Anchored at the bottom-left of this layer, so the offset is the point in canvas units
    // measured from the layer's corner (the layer is expected at scale 1).
    engine::Vec2 onCanvas = pixels * (1.0f / canvas->ScaleFactor());
    engine::Vec2 corner;
    if (const auto* layer = GetSceneObject().GetComponent<engine::RectTransform>()) {
        corner = layer->WorldRect().Min();
    }
    rect->anchorMin = rect->anchorMax = engine::Vec2{0.0f, 0.0f};
    // At scale factor 2, pixel (400, 300) is canvas point (200, 150); a layer corner at (20, 10)
    // leaves (180, 140).
    const engine::Vec2 wanted = onCanvas - corner;
    const engine::Vec2 placed = Unstacked(text, wanted);
    rect->SetAnchoredPosition(placed);
    // Unstacked changes only y, so the lift alone is turned back into pixels: 30 units at scale
    // factor 2 raise the returned point by 60.
    return pixels + engine::Vec2{0.0f, (placed.y - wanted.y) * canvas->ScaleFactor()};
}

engine::Vec2 UI_CoinsText::Unstacked(const UI_CoinTextPrefeb& text, engine::Vec2 position) {
    // Hits on one big target (a boss) land within the scatter of each other: a text that
    // would cover one still showing goes above it instead, one text height at a time.
    std::vector<const engine::RectTransform*>& showing = m_showing;
    // The member buffer is reused between calls; its raw pointers are meant for this call only.
    showing.clear();
    auto consider = [&](const engine::Ref<UI_CoinTextPrefeb>& other) {
        const UI_CoinTextPrefeb* o = other.Get();
        // Spawn has already activated the text being placed, so without the identity test it would
        // dodge its own last position.
        if (o && o != &text && o->GetSceneObject().ActiveInHierarchy()) {
            if (const auto* r = o->GetSceneObject().GetComponent<engine::RectTransform>()) {
                showing.push_back(r);
            }
        }
    };
    std::for_each(Pool.begin(), Pool.end(), consider);
    std::for_each(m_extra.begin(), m_extra.end(), consider);
    // Each move clears one text, so as many moves as texts settle it.
    for (size_t moves = 0; moves <= showing.size(); ++moves) {
        const engine::RectTransform* covered = nullptr;
        for (const engine::RectTransform* r : showing) {
            const engine::Vec2 at = r->AnchoredPosition();
            const engine::Vec2 size = r->sizeDelta;
            if (std::abs(at.x - position.x) < size.x * 0.5f &&
                std::abs(at.y - position.y) < size.y) {
                covered = r;
                break;
            }
        }
        if (!covered) {
            break;
        }
        // With texts of 100 by 40, one at (0, 0) covers a new one at (30, 10), as 30 < 50 and 10 <
        // 40. The new one moves to y = 40, where the distance of 40 is no longer below the height.
        position.y = covered->AnchoredPosition().y + covered->sizeDelta.y;
    }
    return position;
}

void UI_CoinsText::Spawn(engine::Vec3 worldPoint, std::string text) {
    UI_CoinTextPrefeb* coinText = GetFromPool();
    if (!coinText) {
        for (const auto& extra : m_extra) {
            UI_CoinTextPrefeb* spare = extra.Get();
            if (spare && !spare->GetSceneObject().ActiveInHierarchy()) {
                coinText = spare;
                break;
            }
        }
    }
    // A new extra is made only when no pooled or extra text is free. PoolSize counts in full even
    // while slots are empty, which keeps the total within MaxTexts.
    if (!coinText && PoolSize + m_extra.size() < MaxTexts) {
        coinText = MakeText();
        if (coinText) {
            m_extra.emplace_back(coinText);
        }
    }
    if (!coinText) {
        // Listeners still hear of a request that gets no text, but with an empty last field in
        // place of the screen point.
        requested.Invoke({worldPoint, std::move(text), engine::Time::GameTime(), {}});
        return;
    }
    engine::SceneObject& o = coinText->GetSceneObject();
    // From here on the text counts as taken for later searches.
    o.SetActive(true);

    rand = engine::Random::InsideUnitSphere();
    rand.z = 0.0f;
    engine::Vec2 screenPoint = Place(*coinText, worldPoint);

    engine::Transform& t = o.GetTransform();
    // A reused text may still carry the shrink of its last showing.
    engine::Tweens::Kill(t);
    t.SetLocalScale(engine::Vec3::Zero());
    // The callback may run after the text is destroyed, so it holds a Ref and checks it.
    engine::Ref<engine::Transform> target(&t);
    engine::Tweens::Scale(t, 1.0f, GrowSeconds).OnComplete([target] {
        if (engine::Transform* shown = target.Get()) {
            shown->SetLocalScale(engine::Vec3::One());
            engine::Tweens::Scale(*shown, 0.0f, ShrinkSeconds).SetDelay(HoldSeconds);
        }
    });

    if (engine::Text* label = coinText->CollectedCash.Get()) {
        label->text = text;
    }

    engine::Ref<engine::SceneObject> shown(&o);
    // Shrinking to zero does not free a text; only this deactivation does.
    StartRoutine(Delay(
        [shown] {
            if (engine::SceneObject* s = shown.Get()) {
                s->SetActive(false);
            }
        },
        TextLifetime));
    // The string is moved only here, after the label has taken its copy.
    requested.Invoke({worldPoint, std::move(text), engine::Time::GameTime(), screenPoint});
}

engine::Routine UI_CoinsText::Delay(std::function<void()> Callback, float t) {
    return engine::Delay(std::move(Callback), t);
}

}  // namespace ui
