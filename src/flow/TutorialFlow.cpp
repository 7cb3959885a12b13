#include "flow/TutorialFlow.h"

#include "battle/ArmyShop.h"
#include "battle/BattleReferee.h"
#include "battle/GridDragger.h"
#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "engine/SetActive.h"
#include "ui/Tutorial_Control.h"
#include "ui/UI_NewUnlock.h"

namespace flow {

namespace {

// Two of the player's units can be merged (same family, same level).
bool CanMerge(const battle::PlayerController& army) {
    const auto& units = army.PlayerObjects;
    for (size_t i = 0; i < units.size(); ++i) {
        for (size_t j = i + 1; j < units.size(); ++j) {
            const battle::ObjProperties* a = units[i].Get();
            const battle::ObjProperties* b = units[j].Get();
            if (a && b && a->ObjLevel == b->ObjLevel && a->_PlayerWeapon == b->_PlayerWeapon) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

ui::Tutorial_Control* TutorialFlow::Unfinished() const {
    return core::GameData::Tutorial() == 0 ? tutorial.Get() : nullptr;
}

void TutorialFlow::OnCreate() {
    battle::PlayerController* army = player.Get();
    if (battle::ArmyShop* shop = army ? army->shop.Get() : nullptr) {
        m_bought.Listen(*shop, &battle::ArmyShop::OnUnitBought,
                        [this](battle::PlayerWeapon, bool paid) {
                            // The tutorial's purchase is the paid one; a video's unit is not it.
                            ui::Tutorial_Control* t = Unfinished();
                            if (!t || !paid) {
                                return;
                            }
                            t->OnSpawnTutorialCompleted();
                            // A projectile unit beside the free melee one has nothing to merge
                            // with, and the spawn buttons are gone: the merge step would wait
                            // for ever, so the battle step comes at once.
                            if (battle::PlayerController* pc = player.Get();
                                pc && pc->PlayerObjects.size() >= 2 && !CanMerge(*pc)) {
                                // The hand goes as it does when a merge begins.
                                t->OnObjectsMerged();
                                t->FirstMergeDone();
                            }
                        });
    }
    if (battle::GridDragger* dragger = army ? army->dragger.Get() : nullptr) {
        m_placed.Listen(*dragger, &battle::GridDragger::OnUnitPlaced, [this] {
            if (ui::Tutorial_Control* t = tutorial.Get()) {
                t->AnimateHand();
            }
        });
        m_mergeStarted.Listen(*dragger, &battle::GridDragger::OnMergeStarted, [this] {
            if (ui::Tutorial_Control* t = Unfinished()) {
                t->OnObjectsMerged();
            }
        });
        m_mergeWithoutPanel.Listen(*dragger, &battle::GridDragger::OnMergeWithoutPanel,
                                   [this] { MergeSettled(); });
        m_transition.Listen(*dragger, &battle::GridDragger::OnUnlockTransition, [this] {
            engine::SetActive(SpawnBtnGroup, false);
            // The reveal has the screen to itself; the next step brings its own words.
            if (ui::Tutorial_Control* t = tutorial.Get()) {
                engine::SetActive(t->PromptPanel, false);
            }
        });
    }
    if (battle::BattleReferee* referee = army ? army->referee.Get() : nullptr) {
        m_battleStarted.Listen(*referee, &battle::BattleReferee::OnBattleStarted, [this] {
            if (ui::Tutorial_Control* t = Unfinished()) {
                t->OnBattleTutorialCompleted();
            }
        });
    }
    if (ui::UI_NewUnlock* panel = unlockPanel.Get()) {
        m_panelClosed.Listen(*panel, &ui::UI_NewUnlock::OnClosed, [this] { MergeSettled(); });
    }
}

void TutorialFlow::OnDestroy() {
    for (auto* s : {&m_bought, &m_placed, &m_mergeStarted, &m_mergeWithoutPanel, &m_transition,
                    &m_panelClosed, &m_battleStarted}) {
        s->Drop();
    }
}

void TutorialFlow::MergeSettled() {
    if (core::GameData::Tutorial() != 0) {
        engine::SetActive(SpawnBtnGroup, true);
    } else if (ui::Tutorial_Control* t = tutorial.Get()) {
        t->FirstMergeDone();
    }
}

}  // namespace flow
