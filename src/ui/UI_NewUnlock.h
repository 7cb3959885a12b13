#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "battle/UnlockPresenter.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Gate.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/Vec3.h"
#include "engine/ui/Image.h"

namespace engine {
class Camera;
class CameraShake;
}  // namespace engine

namespace ui {

// Celebrates a character that a merge produced for the first time and offers, for a rewarded
// ad, to evolve it to stage 2 at once; either way it lets the waiting merge go on: each
// showing returns the merge's wait. Characters come on show one at a time, in the order they
// were handed over.
class UI_NewUnlock : public engine::Cloneable<UI_NewUnlock, battle::UnlockPresenter> {
public:
    engine::Ref<engine::SceneObject> NewUnlockPanel;
    // Sprite names indexed by character ID; positions that are no character stay empty.
    std::vector<std::string> AllStage1_Models;
    std::vector<std::string> AllStage2_Models;
    // Each sits inside the card that the panel animates (its parent).
    engine::Ref<engine::Image> Stage1_Model;
    engine::Ref<engine::Image> Stage2_Model;
    engine::Ref<engine::Transform> ClaimButton;
    engine::Ref<engine::Transform> NoThanksButton;
    engine::Ref<engine::Transform> Arrow;
    // The evolution of the character now shown; set each time the panel is filled.
    std::function<void()> OnRewardedAd;
    engine::Ref<engine::SceneObject> NewUpgradedPanel;
    // Evolved models indexed by character ID; null where there is no character.
    std::vector<engine::Ref<engine::SceneObject>> AllModels;
    // The level's cameras, handed down by the scene builder: the main rendering camera, the
    // preparation view and the unlock view the transition switches between.
    engine::Ref<engine::Camera> MainCamera;
    engine::Ref<engine::CameraShake> MMCam;
    engine::Ref<engine::SceneObject> UnlockCam;
    // A full-screen tap target over the transition: shown once it has run SkipAfterSeconds,
    // a tap on it skips the rest (the unit goes, the view comes back, the panel shows).
    engine::Ref<engine::SceneObject> SkipArea;
    float SkipAfterSeconds = 1.0f;

    // The panel has been declined, or its claim's evolved view closed: the spawn buttons or the
    // tutorial may go on.
    engine::Event<> OnClosed;

    // Shows the panel (at once unless another character is on show); the wait ends when the
    // panel is declined, or when the evolved view that a claim's reward opens is closed.
    engine::Routine ShowNewUnlockPanel(int ID) override;
    // Aims the unlock camera from camPosition at the unit, shrinks the unit away and then
    // shows the panel (when its turn comes); the wait ends when the unit is gone. camRotation
    // is not applied: the camera aims through its look-at target.
    engine::Routine ShowNewUnlockPanel(int ID, engine::Vec3 camPosition, engine::Vec3 camRotation,
                                       engine::SceneObject& currentObject) override;
    // The camera switch, the unit's burst and shrink (which destroys it and releases the
    // merge), the switch back, and the panel: waits of duration × 0.5, duration, duration × 0.5.
    engine::Routine StartUnlockTransition(int ID, float duration,
                                          engine::SceneObject& currentObject);
    // The panel, as the transition ends with it; the merge is no longer waiting then.
    void ShowUnlockPanel(int ID);
    // The claim button passes true (rewarded ad, then evolution), the no-thanks button false.
    void BUTTON_ClosePanel(bool Flag);
    // Turns the main camera back on after the evolved-model view.
    void Disable();
    // Leaves the evolved-model view and the claimed panel under it; the claim's turn ends
    // here, so nothing else goes on while the view is still to come or open.
    void CloseUpgradedView();
    // Bound to SkipArea: the transition under way jumps to its panel.
    void SkipTransition();
    // Whether the latest transition was skipped.
    bool TransitionSkipped() const { return m_skipped; }

    // The character last put on the panel; -1 before the first showing.
    int CurrentID() const { return m_currentId; }
    // A merge is held until the panel lets it go on.
    bool HoldsMerge() const;
    // From a hand-over until the last character handed over has been declined, or its claim's
    // evolved view closed.
    bool Busy() const override { return !m_turns.empty(); }

    void OnStart() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("NewUnlockPanel", &UI_NewUnlock::NewUnlockPanel),
                          engine::MakeField("AllStage1_Models", &UI_NewUnlock::AllStage1_Models),
                          engine::MakeField("AllStage2_Models", &UI_NewUnlock::AllStage2_Models),
                          engine::MakeField("Stage1_Model", &UI_NewUnlock::Stage1_Model),
                          engine::MakeField("Stage2_Model", &UI_NewUnlock::Stage2_Model),
                          engine::MakeField("ClaimButton", &UI_NewUnlock::ClaimButton),
                          engine::MakeField("NoThanksButton", &UI_NewUnlock::NoThanksButton),
                          engine::MakeField("Arrow", &UI_NewUnlock::Arrow),
                          engine::MakeField("NewUpgradedPanel", &UI_NewUnlock::NewUpgradedPanel),
                          engine::MakeField("AllModels", &UI_NewUnlock::AllModels),
                          engine::MakeField("MainCamera", &UI_NewUnlock::MainCamera),
                          engine::MakeField("MMCam", &UI_NewUnlock::MMCam),
                          engine::MakeField("UnlockCam", &UI_NewUnlock::UnlockCam),
                          engine::MakeField("SkipArea", &UI_NewUnlock::SkipArea),
                          engine::MakeField("SkipAfterSeconds", &UI_NewUnlock::SkipAfterSeconds)};
    }

private:
    // One character handed over: shown through the transition or at once, and the gate its
    // merge waits behind.
    struct Turn {
        uint64_t serial = 0;
        int id = -1;
        bool transition = false;
        engine::Vec3 camPosition;
        engine::Ref<engine::SceneObject> unit;
        engine::Gate release;
        // The claim's reward is in: the turn now ends only with the evolved view.
        bool rewarded = false;
    };

    void Show(int ID);
    // Queues a turn and returns the wait of its merge; the first in line begins at once.
    engine::Routine Enqueue(int ID, bool transition, engine::Vec3 camPosition,
                            engine::SceneObject* unit);
    void BeginTurn();
    // Lets the merge of a turn go on; the turn itself lasts until its panel closes.
    void ReleaseMerge(uint64_t serial);
    // The turn on show is over (declined, or its claim's reward is in): the next one begins.
    // A serial names the turn meant; a late reward must not end the turn after it.
    void FinishTurn();
    void FinishTurn(uint64_t serial);
    void PanelAnimation();
    void ClaimButtonAnimation();
    void NoThanksButtonAnimation();
    void SetupNewUnlockPanel(int ID);
    void ShowNewUnlockedPanel(int ID);
    engine::Routine Delay(float t, std::function<void()> callback);
    // The reward of the claim's rewarded ad, for the turn with that serial.
    void OnClaimRewarded(uint64_t serial);
    // The evolved view of a rewarded claim, once its delay has passed.
    void ShowClaimedView(uint64_t serial, const std::function<void()>& evolve);
    engine::Routine UnlockTransition(int ID, float duration,
                                     engine::Ref<engine::SceneObject> currentObject,
                                     uint64_t serial);

    // A wait of the transition that a skip cuts short.
    engine::Routine::Condition SkippableWait(float seconds);

    int m_currentId = -1;
    // The turn on show first, then those waiting. A deque keeps each gate where it was made:
    // a copied gate is another gate, and its merge would wait behind the old one for ever.
    std::deque<Turn> m_turns;
    uint64_t m_lastSerial = 0;
    bool m_skipRequested = false;
    bool m_skipped = false;
};

}  // namespace ui
