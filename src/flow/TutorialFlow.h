#pragma once

#include "engine/Component.h"
#include "engine/EventSubscription.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"

namespace battle {
class PlayerController;
}
namespace ui {
class Tutorial_Control;
class UI_NewUnlock;
}  // namespace ui

namespace flow {

// Moves the tutorial on as the army and the new unlock panel report what happened (a paid
// purchase, a drop, a merge, the panel closed, the battle's start) and, once the tutorial is
// over, brings the spawn buttons back after a merge in its place.
class TutorialFlow : public engine::Cloneable<TutorialFlow> {
public:
    engine::Ref<battle::PlayerController> player;
    engine::Ref<ui::Tutorial_Control> tutorial;
    engine::Ref<ui::UI_NewUnlock> unlockPanel;
    engine::Ref<engine::SceneObject> SpawnBtnGroup;

    // Listens from creation, before anything can be bought or dragged.
    void OnCreate() override;
    void OnDestroy() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("player", &TutorialFlow::player),
                          engine::MakeField("tutorial", &TutorialFlow::tutorial),
                          engine::MakeField("unlockPanel", &TutorialFlow::unlockPanel),
                          engine::MakeField("SpawnBtnGroup", &TutorialFlow::SpawnBtnGroup)};
    }

private:
    // A merge needs nothing more (a known character, or the panel closed): the spawn buttons
    // come back, or the tutorial's merge step ends.
    void MergeSettled();
    ui::Tutorial_Control* Unfinished() const;

    engine::EventSubscription m_bought;
    engine::EventSubscription m_placed;
    engine::EventSubscription m_mergeStarted;
    engine::EventSubscription m_mergeWithoutPanel;
    engine::EventSubscription m_transition;
    engine::EventSubscription m_panelClosed;
    engine::EventSubscription m_battleStarted;
};

}  // namespace flow
