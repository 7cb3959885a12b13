/*
 * Builds upgrade cards by copying one template, files them in PlacedMelee or PlacedProjectile, and
 * opens them in a combined view or in two sliding pages. Each opening passes the owned characters
 * to the display, creates cards if IsSetup is still false, then refreshes both families against
 * the stored preferences. A card's OnUnlock callback leads back into OnCardEvolved, which shows
 * the new model and refreshes both families again. UnlockAll walks the source lists instead of the
 * cards and records in the preferences that it ran. Closing ends in ResetPanel, the same hidden
 * state that OnStart sets up.
 */
#include "ui/UI_UpgradePanel.h"

#include <string>

#include "battle/CharacterEvolution.h"
#include "battle/PlayerController.h"
#include "engine/Log.h"
#include "engine/Screen.h"
#include "engine/SetActive.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "ui/CharactersDisplay.h"

namespace ui {

namespace {
using engine::SceneObject;
using engine::Transform;
using engine::Vec3;

// Set by UnlockAll once it has run through; from then on ShowUnlockAllBtn keeps its button hidden.
constexpr const char* BuyAllKey = "BuyAll";

// Without a current world every key counts as missing, so nothing reads as reached or evolved.
bool HasPref(const std::string& key) {
    engine::World* world = engine::World::TryCurrent();
    return world && world->Prefs().HasKey(key);
}

// The ID is part of the key, so each character has its own flag: ID 4 gives "NewPlayerID_4".
std::string ReachedKey(int ID) {
    return "NewPlayerID_" + std::to_string(ID);
}

// Reads the whole position back first so that y and z survive the change of x.
void SetLocalX(Transform& t, float x) {
    Vec3 p = t.LocalPosition();
    p.x = x;
    t.SetLocalPosition(p);
}

// Slides the local x only, with the engine's default easing (these tweens set none).
void TweenLocalX(Transform& t, float x, float duration) {
    // Both callbacks hold a Ref rather than the reference, so a transform destroyed in mid-slide
    // is skipped instead of being written to.
    engine::Ref<Transform> target(t);
    engine::Tweens::To([target] { return target ? target->LocalPosition().x : 0.0f; },
                       [target](float v) {
                           if (Transform* tr = target.Get()) {
                               SetLocalX(*tr, v);
                           }
                       },
                       x, duration)
        .SetTarget(t);
}
}  // namespace

void UI_UpgradePanel::OnCreate() {
    // The first panel keeps the shared Instance; a later one leaves it alone while that one is
    // still there.
    if (!Instance) {
        Instance = this;
    }
    // Taken before any scrolling can move the content, so that ShowPopup has a true top to return
    // to.
    if (Transform* content = Content_Melee.Get()) {
        m_meleeContentTop = content->LocalPosition();
        m_meleeContentTopKnown = true;
    }
}

void UI_UpgradePanel::OnStart() {
    ResetPanel();
    InitializeTab();
    // Cards are not made here; the first opening sees false and builds them.
    IsSetup = false;
}

std::vector<ItemData> UI_UpgradePanel::Interleave(const std::vector<ItemData>& melee,
                                                  const std::vector<ItemData>& projectile) {
    std::vector<ItemData> all;
    all.reserve(melee.size() + projectile.size());
    // Runs to the end of the longer list, and the two bounds checks skip the exhausted one: melee
    // A, B, C with projectile X gives A, X, B, C.
    for (size_t j = 0; j < melee.size() || j < projectile.size(); ++j) {
        if (j < melee.size()) {
            all.push_back(melee[j]);
        }
        if (j < projectile.size()) {
            all.push_back(projectile[j]);
        }
    }
    return all;
}

void UI_UpgradePanel::PopulateCollectionData() {
    // InitializeCollectionItems tells the families apart by index parity, which holds only for
    // equal lengths. With melee A, B, C and projectile X, C lands on index 3 and would count as
    // projectile.
    if (AllMelee.size() != AllProjectile.size()) {
        engine::Log::Warning("UI_UpgradePanel: the melee and projectile lists differ in length");
    }
    AllCollectionData = Interleave(AllMelee, AllProjectile);
}

void UI_UpgradePanel::UpdateSpawnedCharacters(int ID) {
    if (battle::PlayerController* pc = battle::PlayerController::instance.Get()) {
        pc->UpgradePlayers(ID);
    } else {
        engine::Log::Warning("UI_UpgradePanel: no army controller to upgrade character " +
                             std::to_string(ID));
    }
}

// ---- Cards ----

UI_ItemManager* UI_UpgradePanel::CreateCard(const ItemData& data, Transform& parent) {
    // Null comes back only for a missing template or world, a condition that holds for every card
    // alike, so the callers stop their loop at the first null.
    UI_ItemManager* original = ItemTemplate.Get();
    engine::World* world = engine::World::TryCurrent();
    if (!original || !world) {
        engine::Log::Warning("UI_UpgradePanel: no card template to create a card from");
        return nullptr;
    }
    SceneObject& copy = world->Instantiate(original->GetSceneObject(), &parent);
    // The template is not live, so its copy has to be switched on.
    copy.SetActive(true);
    copy.GetTransform().SetLocalScale(Vec3::One());
    // A column count of zero would divide by zero below; such a card keeps the position it was
    // copied with.
    if (auto* rect = copy.GetComponent<engine::RectTransform>(); rect && cardColumns > 0) {
        // The copy is the container's last child.
        int index = parent.ChildCount() - 1;
        // With 3 columns and a spacing of 300 by 330, index 5 falls in column 2, row 1, and is
        // placed at x = (2 - 1) * 300 = 300, y = -330.
        int column = index % cardColumns;
        int row = index / cardColumns;
        // Half the span between the outer columns, which centres each row on x = 0: 1.0 for 3
        // columns, 1.5 for 4.
        float middle = static_cast<float>(cardColumns - 1) * 0.5f;
        rect->SetAnchoredPosition({(static_cast<float>(column) - middle) * cardSpacing.x,
                                   -static_cast<float>(row) * cardSpacing.y});
    }
    auto* card = copy.GetComponent<UI_ItemManager>();
    // The data has to be in place before SetupItem, which RefreshFamily later calls again on the
    // same card without refilling it.
    card->ItemIcon = data.Icon;
    card->ItemHealth = data.Health;
    card->ItemDamage = data.Damage;
    card->ID = data.ID;
    card->SetupItem();
    return card;
}

// Common end of every card's OnUnlock. The kind tells which view the card sits in and which family
// it belongs to, since the ID alone gives neither.
void UI_UpgradePanel::OnCardEvolved(Evolved kind, int ID) {
    bool combined = kind == Evolved::CombinedMelee || kind == Evolved::CombinedProjectile;
    bool melee = kind == Evolved::Melee || kind == Evolved::CombinedMelee;
    // Only the combined view puts the character display away before the new model appears.
    if (combined) {
        engine::SetActive(displayCharacters, false);
    }
    ShowNewUnlockedPanel(ID);
    // Both families are set up again, not just the card that changed, so all cards agree with the
    // preferences.
    UpdateProjectileTab();
    UpdateMeleeTab();
    // Projectile units keep their stage until they are next spawned.
    if (melee) {
        UpdateSpawnedCharacters(ID);
    }
}

// Appends to PlacedMelee without clearing it, so a second run would double the cards; IsSetup in
// ShowPopup prevents that.
void UI_UpgradePanel::SetupMeleeTab() {
    Transform* parent = Content_Melee.Get();
    if (!parent) {
        engine::Log::Warning("UI_UpgradePanel: no melee page to put cards in");
        return;
    }
    // The callbacks keep a Ref to the panel, so one that fires after the panel is gone does
    // nothing.
    engine::Ref<UI_UpgradePanel> self(this);
    for (const ItemData& data : AllMelee) {
        UI_ItemManager* card = CreateCard(data, *parent);
        if (!card) {
            return;
        }
        PlacedMelee.emplace_back(card);
        // Copied out so that the callback needs no pointer to its card.
        int id = card->ID;
        card->OnUnlock = [self, id] {
            if (UI_UpgradePanel* panel = self.Get()) {
                panel->OnCardEvolved(Evolved::Melee, id);
            }
        };
    }
}

// Same steps as SetupMeleeTab with the other list, page and kind; a change to one usually belongs
// in both.
void UI_UpgradePanel::SetupProjectileTab() {
    Transform* parent = Content_Projectile.Get();
    if (!parent) {
        engine::Log::Warning("UI_UpgradePanel: no projectile page to put cards in");
        return;
    }
    engine::Ref<UI_UpgradePanel> self(this);
    for (const ItemData& data : AllProjectile) {
        UI_ItemManager* card = CreateCard(data, *parent);
        if (!card) {
            return;
        }
        PlacedProjectile.emplace_back(card);
        int id = card->ID;
        card->OnUnlock = [self, id] {
            if (UI_UpgradePanel* panel = self.Get()) {
                panel->OnCardEvolved(Evolved::Projectile, id);
            }
        };
    }
}

void UI_UpgradePanel::SetupCollection() {
    SetupMeleeTab();
    SetupProjectileTab();
}

// Creates cards from AllCollectionData as it stands, so PopulateCollectionData must have filled
// it; an empty list gives no cards. The cards join the same per-family lists the pages use, which
// lets one refresh serve either view.
void UI_UpgradePanel::InitializeCollectionItems() {
    Transform* parent = Content_All.Get();
    if (!parent) {
        engine::Log::Warning("UI_UpgradePanel: no combined view to put cards in");
        return;
    }
    engine::Ref<UI_UpgradePanel> self(this);
    for (size_t k = 0; k < AllCollectionData.size(); ++k) {
        UI_ItemManager* card = CreateCard(AllCollectionData[k], *parent);
        if (!card) {
            return;
        }
        // Interleave puts melee j at 2j and projectile j at 2j + 1, so even means melee: index 4
        // is melee 2, index 5 is projectile 2.
        bool melee = k % 2 == 0;
        (melee ? PlacedMelee : PlacedProjectile).emplace_back(card);
        Evolved kind = melee ? Evolved::CombinedMelee : Evolved::CombinedProjectile;
        int id = card->ID;
        card->OnUnlock = [self, kind, id] {
            if (UI_UpgradePanel* panel = self.Get()) {
                panel->OnCardEvolved(kind, id);
            }
        };
    }
}

void UI_UpgradePanel::InitializeCollection() {
    InitializeCollectionItems();
}

// ---- States ----

void UI_UpgradePanel::RefreshFamily(const std::vector<engine::Ref<UI_ItemManager>>& cards) {
    // Every card is set up afresh first, and the selection pass comes last so that the cards it
    // makes active stay active.
    for (const auto& ref : cards) {
        if (UI_ItemManager* card = ref.Get()) {
            card->SetupItem();
        }
    }
    InitializeSelection(cards);
}

void UI_UpgradePanel::InitializeSelection(
    const std::vector<engine::Ref<UI_ItemManager>>& itemsList) {
    for (const auto& ref : itemsList) {
        UI_ItemManager* card = ref.Get();
        // Only cards still locked are promoted; one in another state is left as SetupItem made it,
        // even if its character has been reached.
        if (card && card->CurrentValue == ItemValue::Locked && HasPref(ReachedKey(card->ID))) {
            card->SetupAsActive();
        }
    }
    // The first character of a family can always be evolved.
    if (!itemsList.empty()) {
        // Needs no reached flag, only that the character is not evolved yet. The list must
        // therefore keep its source order, with the family's first character in front.
        UI_ItemManager* first = itemsList.front().Get();
        if (first && !HasPref(battle::CharacterEvolution::EvolvedKey(first->ID))) {
            first->SetupAsActive();
        }
    }
}

void UI_UpgradePanel::UpdateMeleeTab() {
    RefreshFamily(PlacedMelee);
}

void UI_UpgradePanel::UpdateProjectileTab() {
    RefreshFamily(PlacedProjectile);
}

// ---- Opening and closing ----

void UI_UpgradePanel::BUTTON_OpenPanel() {
    ShowCollectionPanel();
}

void UI_UpgradePanel::ShowOwnedCharacters() {
    SceneObject* object = displayCharacters.Get();
    auto* display = object ? object->GetComponent<CharactersDisplay>() : nullptr;
    if (!display) {
        return;
    }
    // Rebuilt on every opening; without the clear, IDs from earlier openings would pile up.
    display->ownedIDs.clear();
    for (const auto* list : {&AllMelee, &AllProjectile}) {
        for (size_t k = 0; k < list->size(); ++k) {
            const int ID = (*list)[k].ID;
            // Index 0 of each list counts as owned with no preference set, matching the first-card
            // rule in InitializeSelection.
            if (k == 0 || HasPref(battle::CharacterEvolution::EvolvedKey(ID)) ||
                HasPref(ReachedKey(ID))) {
                display->ownedIDs.push_back(ID);
            }
        }
    }
}

void UI_UpgradePanel::ShowCollectionPanel() {
    // Before the panel comes in: the display picks its pictures when it is enabled.
    ShowOwnedCharacters();
    engine::SetActive(UpgradePanel, true);
    if (Transform* popup = Popup.Get()) {
        popup->GetSceneObject().SetActive(true);
    }
    // The flag is shared with ShowPopup: whichever view opens first creates its cards, and later
    // openings only refresh them.
    if (!IsSetup) {
        InitializeCollectionItems();
        IsSetup = true;
    }
    // Runs on every opening, because characters may have been reached or evolved since the cards
    // were made.
    UpdateProjectileTab();
    UpdateMeleeTab();
}

void UI_UpgradePanel::ShowPopup() {
    ShowOwnedCharacters();
    engine::SetActive(UpgradePanel, true);
    if (Transform* popup = Popup.Get()) {
        popup->GetSceneObject().SetActive(true);
        // Starts from nothing so that the tween has the full way to grow, from 0 to 1 in 0.35
        // seconds.
        popup->SetLocalScale(Vec3::Zero());
        engine::Tweens::Scale(*popup, 1.0f, PopupSeconds).SetEase(engine::Ease::Linear);
    }
    // The melee list opens at its top: where it was when the panel came in (its local
    // position is its place in the popup).
    if (Transform* content = Content_Melee.Get()) {
        // Covers a melee page that was not yet assigned when OnCreate ran; the position at the
        // first opening then serves as the top.
        if (!m_meleeContentTopKnown) {
            m_meleeContentTop = content->LocalPosition();
            m_meleeContentTopKnown = true;
        }
        content->SetLocalPosition(m_meleeContentTop);
    }
    ShowUnlockAllBtn();
    if (!IsSetup) {
        SetupMeleeTab();
        SetupProjectileTab();
        IsSetup = true;
    }
    UpdateProjectileTab();
    UpdateMeleeTab();
}

void UI_UpgradePanel::ShowUnlockAllBtn() {
    Transform* button = UnlockAllBtn.Get();
    if (!button) {
        return;
    }
    // Checked on each opening, so the button stays away for good once everything has been
    // unlocked.
    if (HasPref(BuyAllKey)) {
        button->GetSceneObject().SetActive(false);
        return;
    }
    button->GetSceneObject().SetActive(true);
    // A second opening restarts the entrance instead of stacking pulses.
    engine::Tweens::Kill(*button);
    // Zero scale keeps the button out of sight through the one-second delay before it pops in.
    button->SetLocalScale(Vec3::Zero());
    engine::Ref<Transform> target(button);
    engine::Tweens::Scale(*button, 1.0f, 0.5f)
        .SetEase(engine::Ease::OutBack)
        .SetDelay(1.0f)
        .OnComplete([target] {
            // The pulse waits for the entrance because both drive the same scale. It begins about
            // 1.5 seconds after opening and swings between 1.0 and 1.1 without end, so ResetPanel
            // and UnlockAll have to kill it.
            if (Transform* t = target.Get()) {
                engine::Tweens::Scale(*t, 1.1f, 1.0f)
                    .SetEase(engine::Ease::Linear)
                    .SetLoops(-1, engine::LoopType::Yoyo);
            }
        });
}

void UI_UpgradePanel::BUTTON_ClosePanel() {
    ClosePopup();
}

void UI_UpgradePanel::ClosePopup() {
    Transform* popup = Popup.Get();
    // With no popup there is nothing to shrink, so the panel is hidden at once.
    if (!popup) {
        ResetPanel();
        return;
    }
    // The reset waits for the end of the tween; hiding the objects now would cut the shrinking
    // short.
    engine::Ref<UI_UpgradePanel> self(this);
    engine::Tweens::Scale(*popup, 0.0f, PopupSeconds)
        .SetEase(engine::Ease::InBack)
        .OnComplete([self] {
            if (UI_UpgradePanel* panel = self.Get()) {
                panel->ResetPanel();
            }
        });
}

void UI_UpgradePanel::ResetPanel() {
    // Leaves model 0 as the only active one. The call also switches NewUnlockedPanel on, so the
    // line that hides that panel must follow it.
    ShowNewUnlockedPanel(0);
    engine::SetActive(NewUnlockedPanel, false);
    engine::SetActive(UpgradePanel, false);
    if (Transform* popup = Popup.Get()) {
        popup->GetSceneObject().SetActive(false);
    }
    if (Transform* button = UnlockAllBtn.Get()) {
        button->GetSceneObject().SetActive(false);
        engine::Tweens::Kill(*button);
    }
}

void UI_UpgradePanel::ShowNewUnlockedPanel(int ID) {
    engine::SetActive(NewUnlockedPanel, true);
    // Switches every other model off as well, so the one from the previous evolve does not linger.
    // An ID outside the list leaves all of them off.
    for (size_t i = 0; i < AllModels.size(); ++i) {
        engine::SetActive(AllModels[i], false);
        if (static_cast<int>(i) == ID) {
            engine::SetActive(AllModels[i], true);
        }
    }
}

void UI_UpgradePanel::UnlockAll() {
    if (Transform* button = UnlockAllBtn.Get()) {
        engine::Tweens::Kill(*button);
        button->GetSceneObject().SetActive(false);
    }
    // Returning here leaves BuyAllKey unset, so the button is offered again at the next ShowPopup.
    battle::CharacterEvolution* evolution = battle::CharacterEvolution::Instance.Get();
    if (!evolution) {
        engine::Log::Warning("UI_UpgradePanel: no evolution store to unlock every character");
        return;
    }
    for (const auto* list : {&AllMelee, &AllProjectile}) {
        for (const ItemData& data : *list) {
            const std::string key = battle::CharacterEvolution::EvolvedKey(data.ID);
            // Must be read before SaveDataInPrefs stores the evolution, or characters evolved just
            // now could not be told from earlier ones and their units would be skipped.
            const bool wasEvolved = HasPref(key);
            evolution->SaveDataInPrefs(key);
            // As a single evolve does: units already on the grid take their new look at once.
            if (!wasEvolved) {
                UpdateSpawnedCharacters(data.ID);
            }
        }
    }
    // The preferences changed behind the cards' backs, so both families are set up again.
    UpdateProjectileTab();
    UpdateMeleeTab();
    if (engine::World* world = engine::World::TryCurrent()) {
        world->Prefs().SetInt(BuyAllKey, 1);
    }
}

// ---- Pages ----

void UI_UpgradePanel::SetupTab() {
    if (Transform* knob = Handle.Get()) {
        knob->SetLocalPosition({-KnobX, 2, 0});
    }
    engine::SetActive(MeleeCollection, true);
    engine::SetActive(ProjectileCollection, false);
    CurrentTab = Tab::Melee;
    engine::SetActive(LeftArrow, false);
    engine::SetActive(RightArrow, true);
}

void UI_UpgradePanel::InitializeTab() {
    engine::SetActive(AllCollection, true);
}

void UI_UpgradePanel::BUTTON_SwitchTab() {
    if (CurrentTab == Tab::Projectile) {
        SwitchToMelee();
    } else {
        SwitchToProjectile();
    }
}

void UI_UpgradePanel::BUTTON_SwitchTabs(bool flag) {
    if (flag) {
        SwitchToMelee();
    } else {
        SwitchToProjectile();
    }
}

void UI_UpgradePanel::SwitchToMelee() {
    // Changes at once, not when the slide ends, so a second press in mid-slide already turns back.
    CurrentTab = Tab::Melee;
    // Two screen widths put a page well out of view: 2160 on a screen 1080 wide.
    const float away = 2.0f * static_cast<float>(engine::Screen::Width());
    if (Transform* knob = Handle.Get()) {
        TweenLocalX(*knob, -KnobX, SlideSeconds);
    }
    // Both pages must be active during the slide, one coming in from the left while the other
    // leaves to the right.
    engine::SetActive(MeleeCollection, true);
    engine::SetActive(ProjectileCollection, true);
    if (SceneObject* page = MeleeCollection.Get()) {
        // The incoming page is first put at its starting side, while the outgoing one slides from
        // wherever it stands.
        SetLocalX(page->GetTransform(), -away);
        TweenLocalX(page->GetTransform(), 0.0f, SlideSeconds);
    }
    if (SceneObject* page = ProjectileCollection.Get()) {
        TweenLocalX(page->GetTransform(), away, SlideSeconds);
    }
    engine::SetActive(LeftArrow, false);
    engine::SetActive(RightArrow, true);
}

// Mirror image of SwitchToMelee: this page enters from the right, the melee page leaves to the
// left, and the knob goes to +150.
void UI_UpgradePanel::SwitchToProjectile() {
    CurrentTab = Tab::Projectile;
    const float away = 2.0f * static_cast<float>(engine::Screen::Width());
    if (Transform* knob = Handle.Get()) {
        TweenLocalX(*knob, KnobX, SlideSeconds);
    }
    engine::SetActive(MeleeCollection, true);
    engine::SetActive(ProjectileCollection, true);
    if (SceneObject* page = ProjectileCollection.Get()) {
        SetLocalX(page->GetTransform(), away);
        TweenLocalX(page->GetTransform(), 0.0f, SlideSeconds);
    }
    if (SceneObject* page = MeleeCollection.Get()) {
        TweenLocalX(page->GetTransform(), -away, SlideSeconds);
    }
    engine::SetActive(LeftArrow, true);
    engine::SetActive(RightArrow, false);
}

}  // namespace ui
