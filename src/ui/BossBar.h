#pragma once

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/EventSubscription.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/ui/Image.h"

namespace battle {
class ObjProperties;
class PlayerController;
}  // namespace battle

namespace ui {

// A boss level's presentation: a short introduction when the level loads, and during the
// battle a large health bar at the top of the screen that follows the bosses' health.
class BossBar : public engine::Cloneable<BossBar> {
public:
    engine::Ref<battle::PlayerController> controller;
    // The introduction banner and how long it stays (it grows in and shrinks away).
    engine::Ref<engine::SceneObject> Intro;
    float IntroSeconds = 2.0f;
    // The bar and its filled image.
    engine::Ref<engine::SceneObject> Bar;
    engine::Ref<engine::Image> Fill;

    // The bosses' health left, 0 to 1; 1 before the battle.
    float Health() const;
    bool IsBossLevel() const;

    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("controller", &BossBar::controller),
                          engine::MakeField("Intro", &BossBar::Intro),
                          engine::MakeField("IntroSeconds", &BossBar::IntroSeconds),
                          engine::MakeField("Bar", &BossBar::Bar),
                          engine::MakeField("Fill", &BossBar::Fill)};
    }

private:
    void ShowIntro();
    // The bosses as the battle starts, and their full health.
    void TakeRollCall();

    engine::EventSubscription m_started;
    std::vector<engine::Ref<battle::ObjProperties>> m_units;
    int64_t m_total = 0;
};

}  // namespace ui
