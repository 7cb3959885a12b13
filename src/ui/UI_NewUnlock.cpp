/*
 * Runs a queue of newly unlocked characters, whose front turn is the one on show. Enqueue adds a
 * turn and hands back the wait on its gate; BeginTurn then either opens the panel directly or
 * first plays the camera transition that shrinks the unit away. The gate opens when the unit is
 * gone or, without a transition, when the turn finishes. A turn finishes by a decline or by
 * closing the evolved view after a reward, and FinishTurn then begins the next. Late callbacks
 * carry the turn's serial, so they cannot act on a later turn.
 */
#include "ui/UI_NewUnlock.h"

#include <algorithm>
#include <string>

#include "battle/CharacterEvolution.h"
#include "engine/Camera.h"
#include "engine/CameraShake.h"
#include "engine/Delay.h"
#include "engine/Log.h"
#include "engine/SetActive.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "platform/AdService.h"
#include "services/ParticleManager.h"
#include "ui/UI_UpgradePanel.h"

namespace ui {

namespace {
using engine::SceneObject;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;

const char* const ClaimPlacement = "NewUnlock_claim";

// The card an image sits in.
Transform* CardOf(const engine::Ref<engine::Image>& image) {
    engine::Image* i = image.Get();
    return i ? i->GetTransform().Parent() : nullptr;
}

// Where a UI element's pivot sits on its canvas. UI layout places elements by their rects,
// so this is what "its world position" means for a card or the arrow.
Vec2 PivotOnCanvas(const engine::RectTransform& rect) {
    // For example, a rect at x 100 with width 200 and pivot 0.5 has its pivot at x 200.
    engine::Rect r = rect.WorldRect();
    return {r.x + rect.pivot.x * r.width, r.y + rect.pivot.y * r.height};
}

// Canvas units per unit of anchored position for the children of `parent`: the local scales
// between the canvas and the parent, as the layout multiplies them.
Vec2 FrameScale(const SceneObject* parent) {
    // The walk stops at the first ancestor with a Canvas, whose own scale is left out. A parent
    // scaled 0.5 inside one scaled 3 gives 1.5; no parent gives 1.
    Vec2 s{1.0f, 1.0f};
    for (const SceneObject* o = parent; o && !o->GetComponent<engine::Canvas>(); o = o->Parent()) {
        const Vec3& l = o->GetTransform().LocalScale();
        s = {s.x * l.x, s.y * l.y};
    }
    return s;
}

// Puts the arrow on the stage-1 card and returns the tween that brings it back where it was.
engine::Tween SendArrowHome(Transform& arrow, Transform& card, float duration) {
    auto* arrowRect = arrow.GetSceneObject().GetComponent<engine::RectTransform>();
    auto* cardRect = card.GetSceneObject().GetComponent<engine::RectTransform>();
    // Without layout rects on both, plain world positions do the same job.
    if (!arrowRect || !cardRect) {
        Vec3 home = arrow.Position();
        arrow.SetPosition(card.Position());
        return engine::Tweens::Move(arrow, home, duration);
    }
    // Read before the arrow is moved, since this is where the tween must end.
    Vec2 home = arrowRect->AnchoredPosition();
    Vec2 scale = FrameScale(arrow.GetSceneObject().Parent());
    // The shift is in canvas units and the anchored position in the parent's: a shift of 120 under
    // a scale of 0.5 needs 240. With a zero scale the division is impossible, so the arrow stays
    // at home.
    Vec2 shift = PivotOnCanvas(*cardRect) - PivotOnCanvas(*arrowRect);
    if (scale.x != 0.0f && scale.y != 0.0f) {
        arrowRect->SetAnchoredPosition(home + Vec2{shift.x / scale.x, shift.y / scale.y});
    }
    engine::Ref<engine::RectTransform> rect(arrowRect);
    // The rect is looked up at each step because the arrow may be gone before the tween ends.
    // Setting it as the target is what lets PanelAnimation kill this tween through the rect.
    return engine::Tweens::To([rect] { return rect ? rect->AnchoredPosition() : Vec2{}; },
                              [rect](Vec2 p) {
                                  if (rect) {
                                      rect->SetAnchoredPosition(p);
                                  }
                              },
                              home, duration)
        .SetTarget(*arrowRect);
}
}  // namespace

void UI_NewUnlock::OnStart() {
    engine::SetActive(NewUnlockPanel, false);
    engine::SetActive(NewUpgradedPanel, false);
}

bool UI_NewUnlock::HoldsMerge() const {
    // Counts waiting turns as well as the one on show; a turn whose gate is already open no longer
    // holds its merge, even while its panel is up.
    return std::any_of(m_turns.begin(), m_turns.end(),
                       [](const Turn& t) { return !t.release.IsOpen(); });
}

engine::Routine UI_NewUnlock::Enqueue(int ID, bool transition, engine::Vec3 camPosition,
                                      engine::SceneObject* unit) {
    Turn& turn = m_turns.emplace_back();
    // Serials start at 1, which leaves 0 free to mean that no turn is meant.
    turn.serial = ++m_lastSerial;
    turn.id = ID;
    turn.transition = transition;
    turn.camPosition = camPosition;
    turn.unit = unit;
    engine::Routine wait = turn.release.Wait();
    // Only a turn that finds the queue empty begins here; the others are begun by FinishTurn.
    if (m_turns.size() == 1) {
        BeginTurn();
    }
    return wait;
}

void UI_NewUnlock::BeginTurn() {
    const Turn& turn = m_turns.front();
    if (!turn.transition) {
        Show(turn.id);
        return;
    }
    if (SceneObject* unlockCam = UnlockCam.Get()) {
        unlockCam->GetTransform().SetPosition(turn.camPosition);
    }
    // The routine holds the unit weakly: a scene reload may take it while the routine waits.
    StartRoutine(UnlockTransition(turn.id, 3.0f, turn.unit, turn.serial));
}

// Searches the whole queue by serial; if the turn has already finished, or the serial is 0,
// nothing matches and nothing happens.
void UI_NewUnlock::ReleaseMerge(uint64_t serial) {
    for (Turn& turn : m_turns) {
        if (turn.serial == serial) {
            turn.release.Open();
        }
    }
}

void UI_NewUnlock::FinishTurn() {
    if (!m_turns.empty()) {
        FinishTurn(m_turns.front().serial);
    }
}

void UI_NewUnlock::FinishTurn(uint64_t serial) {
    if (m_turns.empty() || m_turns.front().serial != serial) {
        return;
    }
    // Opened before the pop, as the gate goes away with its turn. For a turn without a transition
    // this is the moment its merge is let go.
    m_turns.front().release.Open();
    m_turns.pop_front();
    if (!m_turns.empty()) {
        BeginTurn();
    }
}

void UI_NewUnlock::Show(int ID) {
    engine::SetActive(NewUnlockPanel, true);
    PanelAnimation();
    ClaimButtonAnimation();
    NoThanksButtonAnimation();
    SetupNewUnlockPanel(ID);
}

engine::Routine UI_NewUnlock::ShowNewUnlockPanel(int ID) {
    return Enqueue(ID, false, Vec3::Zero(), nullptr);
}

engine::Routine UI_NewUnlock::ShowNewUnlockPanel(int ID, engine::Vec3 camPosition,
                                                 [[maybe_unused]] engine::Vec3 camRotation,
                                                 engine::SceneObject& currentObject) {
    return Enqueue(ID, true, camPosition, &currentObject);
}

void UI_NewUnlock::ShowUnlockPanel(int ID) {
    Show(ID);
}

// Borrows the serial of the turn on show, so the shrink releases that turn's merge; with an empty
// queue no merge is released.
engine::Routine UI_NewUnlock::StartUnlockTransition(int ID, float duration,
                                                    engine::SceneObject& currentObject) {
    // The routine holds the unit weakly: a scene reload may take it while the routine waits.
    return UnlockTransition(ID, duration, engine::Ref<SceneObject>(currentObject),
                            m_turns.empty() ? 0 : m_turns.front().serial);
}

engine::Routine UI_NewUnlock::UnlockTransition(int ID, float duration,
                                               engine::Ref<SceneObject> currentObject,
                                               uint64_t serial) {
    if (engine::CameraShake* preparation = MMCam.Get()) {
        preparation->GetSceneObject().SetActive(false);
    }
    if (SceneObject* unlockCam = UnlockCam.Get()) {
        if (auto* cam = unlockCam->GetComponent<engine::VirtualCamera>()) {
            cam->lookAt = currentObject ? &currentObject->GetTransform() : nullptr;
        } else {
            engine::Log::Warning("UI_NewUnlock: the unlock camera has no virtual camera to aim");
        }
        unlockCam->SetActive(true);
    }
    // A tap left over from an earlier transition must not skip this one.
    m_skipRequested = false;
    m_skipped = false;
    // With a duration of 3 and SkipAfterSeconds at 1, the first wait of 1.5 splits into 1 that
    // cannot be skipped and 0.5 that can. The clamp keeps the second part from going negative: a
    // setting of 5 is cut to 1.5.
    const float firstWait = duration * 0.5f;
    const float unskippable = std::clamp(SkipAfterSeconds, 0.0f, firstWait);
    co_await engine::Seconds(unskippable);
    engine::SetActive(SkipArea, true);
    co_await SkippableWait(firstWait - unskippable);

    if (SceneObject* unit = currentObject.Get()) {
        if (services::ParticleManager* fx = services::ParticleManager::Instance.Get()) {
            fx->spawnParticles(services::ParticleType::MergeUpgrade,
                               unit->GetTransform().Position(), Vec3::Zero(), nullptr);
        }
        engine::Ref<UI_NewUnlock> self(this);
        // On completion the merge is released first and the unit destroyed after; the unit is
        // destroyed even if this panel is gone by then.
        engine::Tweens::Scale(unit->GetTransform(), 0.0f, 0.5f)
            .SetEase(engine::Ease::InQuad)
            .OnComplete([self, currentObject, serial] {
                if (UI_NewUnlock* panel = self.Get()) {
                    panel->ReleaseMerge(serial);
                }
                if (engine::World* world = engine::World::TryCurrent()) {
                    world->Destroy(currentObject.Get());
                }
            });
    } else {
        // Nothing left to shrink; the merge must not wait for a tween that never ends.
        engine::Log::Warning("UI_NewUnlock: the unit of the transition is gone");
        ReleaseMerge(serial);
    }
    // A skip request stays set until the next transition, so once tapped, this wait and the one
    // after it end at once.
    co_await SkippableWait(duration);
    if (m_skipRequested) {
        // The unit's shrink ends at once: it goes and the merge goes on.
        if (SceneObject* unit = currentObject.Get()) {
            engine::Tweens::Kill(unit->GetTransform(), true);
        }
    }

    engine::SetActive(UnlockCam, false);
    if (engine::CameraShake* preparation = MMCam.Get()) {
        preparation->GetSceneObject().SetActive(true);
    }
    co_await SkippableWait(duration * 0.5f);

    // Noted only after the last wait, so a tap during any of the skippable waits counts.
    m_skipped = m_skipRequested;
    engine::SetActive(SkipArea, false);
    ShowUnlockPanel(ID);
}

engine::Routine::Condition UI_NewUnlock::SkippableWait(float seconds) {
    // The end is fixed in game time when the wait is made; the small tolerance keeps rounding from
    // costing an extra frame.
    const double end = engine::Time::GameTime() + seconds;
    return engine::Until(
        [this, end] { return m_skipRequested || engine::Time::GameTime() + 1e-6 >= end; });
}

void UI_NewUnlock::SkipTransition() {
    // The transition activates SkipArea only after its unskippable part and hides it at the end,
    // so calls outside that span are ignored.
    if (SkipArea && SkipArea->ActiveSelf()) {
        m_skipRequested = true;
    }
}

void UI_NewUnlock::PanelAnimation() {
    Transform* card1 = CardOf(Stage1_Model);
    Transform* card2 = CardOf(Stage2_Model);
    Transform* arrow = Arrow.Get();
    if (!card1 || !card2 || !arrow) {
        engine::Log::Warning("UI_NewUnlock: the cards or the arrow are missing");
        return;
    }
    // A showing while the last one still animates starts from the finished layout, so the
    // arrow's home is where it belongs and not somewhere along its way.
    for (Transform* t : {card1, card2, arrow}) {
        engine::Tweens::Kill(*t, true);
    }
    if (auto* arrowRect = arrow->GetSceneObject().GetComponent<engine::RectTransform>()) {
        // The arrow's move is targeted at its rect and not its transform, so the kills above do
        // not reach it.
        engine::Tweens::Kill(*arrowRect, true);
    }
    card1->SetLocalScale(Vec3::Zero());
    card2->SetLocalScale(Vec3::Zero());
    arrow->SetLocalScale(Vec3::Zero());

    arrow->SetEulerAngles({0, 0, 90});
    engine::Tween arrowMove = SendArrowHome(*arrow, *card1, 0.25f);

    // The first card grows for 0.5 s, then the arrow slides home and grows in 0.25 s while turning
    // upright over 0.5 s, and then the second card grows for 0.5 s: 1.5 s in all.
    engine::Tweens::NewSequence()
        .Append(engine::Tweens::Scale(*card1, 1.0f, 0.5f).SetEase(engine::Ease::OutBack))
        .Append(arrowMove.SetEase(engine::Ease::Linear))
        .Join(engine::Tweens::Scale(*arrow, 1.0f, 0.25f).SetEase(engine::Ease::OutBack))
        .Join(engine::Tweens::Rotate(*arrow, Vec3::Zero(), 0.5f).SetEase(engine::Ease::OutBack))
        .Append(engine::Tweens::Scale(*card2, 1.0f, 0.5f).SetEase(engine::Ease::OutBack));
}

void UI_NewUnlock::ClaimButtonAnimation() {
    Transform* claim = ClaimButton.Get();
    if (!claim) {
        return;
    }
    // Two endless pulses would fight over the scale.
    engine::Tweens::Kill(*claim);
    // Loops without end, so it runs until a button press or the next showing kills it.
    engine::Tweens::Scale(*claim, 1.1f, 0.5f)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Yoyo);
}

void UI_NewUnlock::NoThanksButtonAnimation() {
    Transform* noThanks = NoThanksButton.Get();
    if (!noThanks) {
        return;
    }
    engine::Tweens::Kill(*noThanks);
    // Kept at zero size through the 1.5 s delay, so the button appears only when the cards and
    // arrow have finished.
    noThanks->SetLocalScale(Vec3::Zero());
    engine::Tweens::Scale(*noThanks, 1.0f, 0.5f).SetEase(engine::Ease::Linear).SetDelay(1.5f);
}

void UI_NewUnlock::SetupNewUnlockPanel(int ID) {
    m_currentId = ID;
    auto picture = [ID](const std::vector<std::string>& sprites) -> std::string {
        // IDs index the lists directly: with three sprites, ID 3 is already out of range and
        // yields an empty name instead of reading past the end.
        if (ID < 0 || ID >= static_cast<int>(sprites.size())) {
            engine::Log::Warning("UI_NewUnlock: no picture for character " + std::to_string(ID));
            return "";
        }
        return sprites[static_cast<size_t>(ID)];
    };
    if (engine::Image* image = Stage1_Model.Get()) {
        image->sprite = picture(AllStage1_Models);
    }
    if (engine::Image* image = Stage2_Model.Get()) {
        image->sprite = picture(AllStage2_Models);
    }
    engine::Ref<UI_NewUnlock> self(this);
    // Rebuilt at each filling with its own ID. A missing collection panel or store only logs a
    // warning, so the evolved view still opens.
    OnRewardedAd = [self, ID] {
        if (UI_UpgradePanel* upgrade = UI_UpgradePanel::Instance.Get()) {
            upgrade->UpdateSpawnedCharacters(ID);
        } else {
            engine::Log::Warning("UI_NewUnlock: no collection panel to upgrade placed units");
        }
        if (battle::CharacterEvolution* evolution = battle::CharacterEvolution::Instance.Get()) {
            evolution->SaveDataInPrefs(battle::CharacterEvolution::EvolvedKey(ID));
        } else {
            engine::Log::Warning("UI_NewUnlock: no evolution store to record character " +
                                 std::to_string(ID));
        }
        if (UI_NewUnlock* panel = self.Get()) {
            panel->ShowNewUnlockedPanel(ID);
        }
    };
}

void UI_NewUnlock::ShowNewUnlockedPanel(int ID) {
    engine::SetActive(NewUpgradedPanel, true);
    if (engine::Camera* main = MainCamera.Get()) {
        main->GetSceneObject().SetActive(false);
    }
    // Each model is switched off and only the matching one back on; an ID outside the list leaves
    // them all hidden.
    for (size_t i = 0; i < AllModels.size(); ++i) {
        engine::SetActive(AllModels[i], false);
        if (static_cast<int>(i) == ID) {
            engine::SetActive(AllModels[i], true);
        }
    }
}

void UI_NewUnlock::BUTTON_ClosePanel(bool Flag) {
    // Once the claim's reward is in, the turn belongs to the evolved view: a decline now
    // would end it early and let the view open over whatever comes next.
    if (!m_turns.empty() && m_turns.front().rewarded) {
        return;
    }
    if (Transform* claim = ClaimButton.Get()) {
        engine::Tweens::Kill(*claim);
    }
    if (Flag) {
        // The panel and its turn stay open while the ad is handled, so without a reward the player
        // can still decline. The serial is taken at the press, so a reward arriving after the turn
        // has ended is recognised as late.
        engine::Ref<UI_NewUnlock> self(this);
        const uint64_t serial = m_turns.empty() ? 0 : m_turns.front().serial;
        platform::AdService::Current().ShowRewarded(
            [self, serial] {
                if (UI_NewUnlock* panel = self.Get()) {
                    panel->OnClaimRewarded(serial);
                }
            },
            ClaimPlacement);
        return;
    }
    // Hidden before FinishTurn, which may open the same panel for the next character. OnClosed
    // comes between them, so its listeners still find Busy() true.
    engine::SetActive(NewUnlockPanel, false);
    OnClosed.Invoke();
    FinishTurn();
}

void UI_NewUnlock::OnClaimRewarded(uint64_t serial) {
    // A claim whose panel was declined before its reward came is over: its view would open
    // outside the preparation.
    if (m_turns.empty() || m_turns.front().serial != serial || m_turns.front().rewarded) {
        engine::Log::Warning("UI_NewUnlock: a reward came for a panel no longer on show");
        return;
    }
    // Set before anything is shown: from here a decline or a second reward for this turn is turned
    // away.
    m_turns.front().rewarded = true;
    if (Transform* claim = ClaimButton.Get()) {
        claim->GetSceneObject().SetActive(false);
    }
    // The evolved model comes up as the ad goes: a panel left bare under it would flash back
    // without its button.
    ShowClaimedView(serial, OnRewardedAd);
}

void UI_NewUnlock::ShowClaimedView(uint64_t serial, const std::function<void()>& evolve) {
    if (m_turns.empty() || m_turns.front().serial != serial) {
        return;
    }
    if (evolve) {
        evolve();
    }
    // Without a view to close, nothing would ever end the turn.
    if (!NewUpgradedPanel || !NewUpgradedPanel->ActiveSelf()) {
        engine::SetActive(NewUnlockPanel, false);
        Disable();
        OnClosed.Invoke();
        // Named by serial, so if an OnClosed listener has already ended this turn, the next one is
        // left alone.
        FinishTurn(serial);
    }
}

void UI_NewUnlock::CloseUpgradedView() {
    engine::SetActive(NewUpgradedPanel, false);
    engine::SetActive(NewUnlockPanel, false);
    Disable();
    // Only a rewarded turn ends here; otherwise the call just hides the panels and restores the
    // main camera.
    if (!m_turns.empty() && m_turns.front().rewarded) {
        OnClosed.Invoke();
        FinishTurn();
    }
}

engine::Routine UI_NewUnlock::Delay(float t, std::function<void()> callback) {
    // The shared delay wants a callback; here having none only means waiting.
    if (!callback) {
        callback = [] {};
    }
    return engine::Delay(std::move(callback), t);
}

void UI_NewUnlock::Disable() {
    if (engine::Camera* main = MainCamera.Get()) {
        main->GetSceneObject().SetActive(true);
    }
}

}  // namespace ui
