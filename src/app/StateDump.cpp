/*
 * Turns the state of a running game into one JSON object for the script dump. Capture walks the
 * table that Sections builds, calls each entry with the session and stores the result under the
 * entry's name. The section functions read the session, the stored game data, the managers'
 * instance references or components found among the world's live objects. They share a few small
 * helpers for rounding, naming units and searching, and keep nothing between captures. Where the
 * object a section describes is absent, it generally gives null or an empty container, so a dump
 * can be taken in any scene.
 */
#include "app/StateDump.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/GameSession.h"
#include "app/SessionRecords.h"
#include "battle/ArmyShop.h"
#include "battle/BattleReferee.h"
#include "battle/GridBox.h"
#include "battle/GridController.h"
#include "battle/GridDragger.h"
#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/QualitySettings.h"
#include "engine/Time.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/camera/CameraBrain.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "flow/BattleSpeed.h"
#include "flow/GameManager.h"
#include "monetization/AdBlockerDetector.h"
#include "monetization/AppRating.h"
#include "monetization/CrossProm.h"
#include "monetization/FakeRating.h"
#include "monetization/ShowAd_InGame.h"
#include "services/PerformanceHandler.h"
#include "services/SoundManager.h"
#include "ui/BossBar.h"
#include "ui/CharactersDisplay.h"
#include "ui/CoinFlyOut.h"
#include "ui/LevelId_Text.h"
#include "ui/SettingsPanel.h"
#include "ui/Tutorial_Control.h"
#include "ui/UIUpdate.h"
#include "ui/UI_CoinsText.h"
#include "ui/UI_NewUnlock.h"
#include "ui/UI_UpgradePanel.h"
#include "ui/UI_XRewardPanel.h"

namespace app {

namespace {
using nlohmann::json;

// Times print with a fixed precision so dumps compare equal across runs.
double Round(double v, double step = 1e-4) {
    // Dividing by the inverse step, rather than multiplying by the step, lands on the double
    // closest to the short decimal, so no stray digits print: 1.23456 becomes 12346 / 10000 =
    // 1.2346.
    return std::round(v / step) / (1.0 / step);
}

json Prefs(GameSession& s) {
    json out = json::object();
    for (const auto& [key, value] : s.World().Prefs().Touched()) {
        // A touched key that holds no value prints as null, which keeps it apart from a key that
        // was not touched and so is missing from the object.
        out[key] = value ? json(*value) : json(nullptr);
    }
    return out;
}

json Level(GameSession&) {
    flow::GameManager* gm = flow::GameManager::Instance.Get();
    json out = {{"LevelNo", core::GameData::LevelNo()},
                {"VisibleLevelId", core::GameData::VisibleLevelId()}};
    // Without a manager the two level numbers still print, but "count" and "boss" are left out.
    if (gm) {
        int count = static_cast<int>(gm->Levels.size());
        out["count"] = count;
        // The level number can lie past the list, so it is held to the last entry: number 12 with
        // 10 levels reads index 9. The inner max keeps the upper bound from falling to -1 on an
        // empty list, where clamp would be undefined; the count test below then prevents the
        // access.
        int index = std::clamp(core::GameData::LevelNo(), 0, std::max(count - 1, 0));
        out["boss"] = count > 0 && gm->Levels[static_cast<size_t>(index)].IsBossLevel;
    }
    return out;
}

json Screens(GameSession&) {
    json out = json::array();
    flow::GameManager* gm = flow::GameManager::Instance.Get();
    if (!gm) {
        return out;
    }
    // Names come out in this fixed order, not in the order the screens opened. A screen that is
    // switched on under an inactive parent is left out.
    for (const auto* r : {&gm->MainMenuScreen, &gm->GamePlayScreen, &gm->LevelCompleteScreen,
                          &gm->FailScreen, &gm->ShopPanel}) {
        if (engine::SceneObject* o = r->Get(); o && o->ActiveInHierarchy()) {
            out.push_back(o->Name());
        }
    }
    return out;
}

json Ads(GameSession& s) {
    json out = json::array();
    for (const auto& r : s.Ads().Requests()) {
        out.push_back({{"kind", r.kind}, {"placement", r.placement}, {"shown", r.shown}});
    }
    return out;
}

// The sections a session fills from its records are null when it keeps none.
json Analytics(GameSession& s) {
    // Null means the session keeps no analytics log; an empty array means it keeps one that has no
    // events yet.
    const platform::AnalyticsRecorder* log = s.AnalyticsLog();
    if (!log) {
        return nullptr;
    }
    json out = json::array();
    for (const auto& e : log->Events()) {
        // Going through the event's own line format and parsing it back puts a nested JSON value
        // in the dump instead of an escaped string, with the same fields the line has. A line that
        // is not valid JSON would throw here.
        out.push_back(json::parse(e.ToJsonLine()));
    }
    return out;
}

json Sounds(GameSession& s) {
    const SessionRecords* records = s.Records();
    if (!records) {
        return nullptr;
    }
    json out = json::array();
    for (const auto& cue : records->Sounds()) {
        out.push_back({{"kind", services::SoundTypeName(cue.type)},
                       {"volume", Round(cue.volume)},
                       {"time", Round(cue.time)}});
    }
    return out;
}

// A unit is known by the cell it was placed in; cell names are unique across both grids.
std::string UnitId(const battle::ObjProperties& u) {
    const battle::GridBox* cell = u.ParentGridBox.Get();
    // A unit without a parent cell falls back to its object's name. Copies share their template's
    // name, so such an id need not be unique.
    return cell ? cell->GetSceneObject().Name() : u.GetSceneObject().Name();
}

const char* Family(const battle::ObjProperties& u) {
    // Any weapon other than Melee reads as projectile.
    return u._PlayerWeapon == battle::PlayerWeapon::Melee ? "melee" : "projectile";
}

// Templates are named after their stage ("..._S1", "..._S2"), and copies keep the name.
int Stage(const battle::ObjProperties& u) {
    const std::string& n = u.GetSceneObject().Name();
    // The size test keeps the unsigned subtraction from wrapping on short names. "Knight_S2" gives
    // 2; "Knight_S1", or a name without a suffix, gives 1.
    return n.size() > 3 && n.compare(n.size() - 3, 3, "_S2") == 0 ? 2 : 1;
}

// Lists a grid's cells in grid order with the unit each one carries. A null grid gives an empty
// array, so callers need not check first.
json GridCells(const battle::GridController* grid) {
    json out = json::array();
    if (!grid) {
        return out;
    }
    for (const auto& ref : grid->Grid) {
        const battle::GridBox* cell = ref.Get();
        if (!cell) {
            // An empty slot is skipped without a placeholder, so a position in the output may
            // differ from the index in the grid; the cell's name is what identifies it.
            continue;
        }
        json unit = nullptr;
        const battle::ObjProperties* u = cell->CarryObj.Get();
        // Both the occupied flag and a live carried object are needed. With only one of them the
        // cell still prints, its unit null.
        if (cell->IsOqupied && u) {
            unit = {{"family", Family(*u)},
                    {"level", u->ObjLevel},
                    {"identity", u->UniquePlayerID},
                    {"stage", Stage(*u)},
                    {"health", u->health}};
        }
        out.push_back({{"cell", cell->GetSceneObject().Name()}, {"unit", unit}});
    }
    return out;
}

json Grid(GameSession&) {
    battle::PlayerController* pc = battle::PlayerController::instance.Get();
    // Both grids are reached through the player controller; without it the two keys remain, each
    // with an empty array.
    return {{"player", GridCells(pc ? pc->PlayerGrid.Get() : nullptr)},
            {"enemy", GridCells(pc ? pc->AiGrid.Get() : nullptr)}};
}

json Battle(GameSession& s) {
    json units = json::array();
    // Every unit in the scene, the fallen included, in a stable order: by side, then cell.
    std::vector<battle::ObjProperties*> all;
    // The pointers gathered here are used only until this function returns, while nothing destroys
    // objects.
    s.World().ForEachLiveObject([&](engine::SceneObject& o) {
        if (auto* u = o.GetComponent<battle::ObjProperties>()) {
            all.push_back(u);
        }
    });
    // The side's enum value decides first, then the id compared as text, so "Cell10" sorts before
    // "Cell2". Units with equal keys keep the order in which the world visited them, which is why
    // the sort has to be stable.
    std::stable_sort(all.begin(), all.end(), [](const auto* a, const auto* b) {
        return std::make_pair(static_cast<int>(a->_PlayerType), UnitId(*a)) <
               std::make_pair(static_cast<int>(b->_PlayerType), UnitId(*b));
    });
    for (const battle::ObjProperties* u : all) {
        engine::Vec3 p = u->GetTransform().Position();
        // An opponent prints by the same id as its own entry in the list, so the pairs can be
        // matched up; without one the field is null.
        const battle::ObjProperties* opp = u->Opponent.Get();
        units.push_back({{"id", UnitId(*u)},
                         {"side", u->_PlayerType == battle::PlayerType::Player ? "player" : "ai"},
                         {"family", Family(*u)},
                         {"level", u->ObjLevel},
                         {"health", u->health},
                         {"position", {Round(p.x, 1e-3), Round(p.y, 1e-3), Round(p.z, 1e-3)}},
                         {"opponent", opp ? json(UnitId(*opp)) : json(nullptr)},
                         {"dead", u->die},
                         {"active", u->GetSceneObject().ActiveInHierarchy()}});
    }
    battle::PlayerController* pc = battle::PlayerController::instance.Get();
    // A missing controller or referee counts as not fighting, and the units are listed all the
    // same.
    return {{"fighting", pc && pc->referee ? pc->referee->IsFighiting : false}, {"units", units}};
}

json NewUnlock(GameSession&) {
    battle::PlayerController* pc = battle::PlayerController::instance.Get();
    // The panel is held by the grid dragger as a more general reference, hence the cast to the
    // type whose fields are read below. A missing controller, dragger or panel gives null for the
    // whole section.
    const ui::UI_NewUnlock* panel =
        pc && pc->dragger ? engine::RefCast<ui::UI_NewUnlock>(pc->dragger->NewUnlockPanel).Get()
                          : nullptr;
    if (!panel) {
        return nullptr;
    }
    auto active = [](const engine::SceneObject* o) { return o && o->ActiveInHierarchy(); };
    // Buttons are stored as transforms, so visibility is asked of the object that owns the
    // transform; an empty reference counts as hidden.
    auto buttonShown = [&](const engine::Ref<engine::Transform>& t) {
        return t && active(&t->GetSceneObject());
    };
    const engine::Transform* noThanks = panel->NoThanksButton.Get();
    json model = nullptr;
    for (size_t i = 0; i < panel->AllModels.size(); ++i) {
        // The loop does not stop at a hit, so with models 0 and 2 active the result is 2. With
        // none active it stays null, which differs from index 0.
        if (active(panel->AllModels[i].Get())) {
            model = static_cast<int>(i);
        }
    }
    return {{"shown", active(panel->NewUnlockPanel.Get())},
            {"id", panel->CurrentID()},
            {"claimButton", buttonShown(panel->ClaimButton)},
            {"noThanksButton", buttonShown(panel->NoThanksButton)},
            // It grows in after the panel opens; 0 until then.
            {"noThanksScale", noThanks ? Round(noThanks->LocalScale().x, 1e-3) : 0.0},
            {"upgradedView", active(panel->NewUpgradedPanel.Get())},
            {"model", model},
            // A tap may skip the reveal under way; the latest one was skipped.
            {"revealSkippable", active(panel->SkipArea.Get())},
            {"revealSkipped", panel->TransitionSkipped()}};
}

// What the view shows: the live virtual camera and the rendering camera's pose.
json Camera(GameSession& s) {
    const engine::CameraBrain* brain = s.World().FindObjectOfType<engine::CameraBrain>();
    if (!brain) {
        return nullptr;
    }
    // Positions and directions print to three decimals, coarser than the default step, as unit
    // positions do.
    auto vec = [](const engine::Vec3& v) {
        return json::array({Round(v.x, 1e-3), Round(v.y, 1e-3), Round(v.z, 1e-3)});
    };
    const engine::Transform& t = brain->GetTransform();
    // The live virtual camera may be absent while the brain exists. Its name is then null, but the
    // pose is still printed, because it comes from the brain's own transform. The forward vector
    // is the forward axis turned by that transform's rotation.
    const engine::VirtualCamera* live = brain->LiveCamera();
    // A full-screen view of a model shows its own camera's picture instead.
    const engine::Camera* presented = engine::Canvas::PresentedCamera(s.World());
    return {{"live", live ? json(live->GetSceneObject().Name()) : json(nullptr)},
            {"presented", presented ? json(presented->GetSceneObject().Name()) : json(nullptr)},
            {"blending", brain->IsBlending()},
            {"position", vec(t.Position())},
            {"forward", vec(t.Rotation() * engine::Vec3::Forward())}};
}

// The collection panel: whether it is open, its page, and every card created so far with its
// state, per family.
json Collection(GameSession&) {
    const ui::UI_UpgradePanel* panel = ui::UI_UpgradePanel::Instance.Get();
    if (!panel) {
        return nullptr;
    }
    auto active = [](const engine::SceneObject* o) { return o && o->ActiveInHierarchy(); };
    // Empty references in the list are skipped. A card whose state is neither Unlocked nor Locked
    // prints as "Active", so a state added to the enum would also appear under that name.
    auto cards = [](const std::vector<engine::Ref<ui::UI_ItemManager>>& list) {
        json out = json::array();
        for (const auto& ref : list) {
            if (const ui::UI_ItemManager* card = ref.Get()) {
                const char* state = card->CurrentValue == ui::ItemValue::Unlocked ? "Unlocked"
                                    : card->CurrentValue == ui::ItemValue::Locked ? "Locked"
                                                                                  : "Active";
                out.push_back({{"id", card->ID}, {"state", state}});
            }
        }
        return out;
    };
    const engine::Transform* unlockAll = panel->UnlockAllBtn.Get();
    json model = nullptr;
    // Models are looked at only while the unlocked-character panel is showing; otherwise the index
    // stays null. As in NewUnlock, the last active model wins.
    if (active(panel->NewUnlockedPanel.Get())) {
        for (size_t i = 0; i < panel->AllModels.size(); ++i) {
            if (active(panel->AllModels[i].Get())) {
                model = static_cast<int>(i);
            }
        }
    }
    // The characters whose pictures the rotating display at the top may show.
    json preview = json::array();
    const engine::SceneObject* displayObject = panel->displayCharacters.Get();
    // The display component sits on a separate object that the panel refers to. If either is
    // missing, the preview stays an empty array.
    if (const auto* display =
            displayObject ? displayObject->GetComponent<ui::CharactersDisplay>() : nullptr) {
        for (size_t i = 0; i < display->characterIDs.size(); ++i) {
            // Shows takes a position in the list, while the dump prints the id stored there: with
            // ids 4, 7 and 9 and only position 1 showing, the preview is [7].
            if (display->Shows(static_cast<int>(i))) {
                preview.push_back(display->characterIDs[i]);
            }
        }
    }
    return {{"shown", active(panel->UpgradePanel.Get())},
            {"tab", panel->CurrentTab == ui::UI_UpgradePanel::Tab::Melee ? "Melee" : "Projectile"},
            {"preview", preview},
            {"unlockAllButton", unlockAll && active(&unlockAll->GetSceneObject())},
            {"model", model},
            {"melee", cards(panel->PlacedMelee)},
            {"projectile", cards(panel->PlacedProjectile)}};
}

json Prices(GameSession&) {
    battle::PlayerController* pc = battle::PlayerController::instance.Get();
    // Both prices come from the shop, so they are reported together or the whole section is null.
    if (!pc || !pc->shop) {
        return nullptr;
    }
    return {{"melee", pc->shop->Of(battle::PlayerWeapon::Melee).price},
            {"projectile", pc->shop->Of(battle::PlayerWeapon::Projectile).price}};
}

// The first label in the button's tree, depth first: the price on a buy button.
const engine::Text* LabelOf(const engine::SceneObject& o) {
    // The object's own text comes before its children's, and each child's whole subtree is
    // searched before the next child. Activity is not tested, so a label is found on a hidden
    // button too.
    if (const auto* text = o.GetComponent<engine::Text>()) {
        return text;
    }
    for (const auto& child : o.Children()) {
        if (const engine::Text* text = LabelOf(*child)) {
            return text;
        }
    }
    return nullptr;
}

json Buttons(GameSession&) {
    json out = json::object();
    battle::PlayerController* pc = battle::PlayerController::instance.Get();
    // Four of the buttons come from the shop and one from the referee. If either is missing the
    // section is an empty object, not null.
    if (!pc || !pc->shop || !pc->referee) {
        return out;
    }
    const battle::ShopFamily& melee = pc->shop->Of(battle::PlayerWeapon::Melee);
    const battle::ShopFamily& projectile = pc->shop->Of(battle::PlayerWeapon::Projectile);
    // A braced list in a range loop needs elements of one type. The shop families are const here,
    // so as_const gives the battle button's address the same pointer-to-const type as the other
    // four.
    for (const engine::Ref<engine::SceneObject>* r :
         {&melee.button, &projectile.button, &melee.videoButton, &projectile.videoButton,
          &std::as_const(pc->referee->Battle_Btn)}) {
        const engine::SceneObject* o = r->Get();
        if (!o) {
            continue;
        }
        const auto* button = o->GetComponent<engine::Button>();
        const engine::Text* label = LabelOf(*o);
        // The object's name is the key, so two buttons sharing a name would leave only the later
        // one. "active" and "interactable" are read separately: a hidden button may still report
        // itself interactable, and an object without a Button component reports false.
        out[o->Name()] = {{"active", o->ActiveInHierarchy()},
                          {"interactable", button && button->IsInteractable()},
                          {"label", label ? json(label->text) : json(nullptr)}};
    }
    return out;
}

// The first live component of type T, active or not.
template <class T>
const T* FindLive(GameSession& s) {
    const T* found = nullptr;
    s.World().FirstLiveObject([&](engine::SceneObject& o) {
        // The callback overwrites the result for each object visited, so the search depends on the
        // walk ending at the first true. If no object has the component, the last assignment
        // leaves null.
        found = o.GetComponent<T>();
        return found != nullptr;
    });
    return found;
}

// The reward multiplier panel of the level-complete screen; null before it has been shown.
json Reward(GameSession& s) {
    const ui::UI_XRewardPanel* panel = FindLive<ui::UI_XRewardPanel>(s);
    if (!panel) {
        return nullptr;
    }
    // Returns the text as it stands, or null without a label, so an empty string and a missing
    // label stay distinct.
    auto text = [](const engine::Ref<engine::Text>& t) {
        return t ? json(t->text) : json(nullptr);
    };
    auto button = [](const engine::Ref<engine::Button>& b) -> json {
        if (!b) {
            return nullptr;
        }
        return {{"active", b->GetSceneObject().ActiveInHierarchy()},
                {"interactable", b->IsInteractable()},
                // The button grows in; 0 while it cannot be seen.
                {"scale", Round(b->GetTransform().LocalScale().x, 1e-3)},
                {"listeners", b->onClick.ListenerCount()}};
    };
    // "paid" is null until the panel holds a paid amount, so a payment of 0 can be told from no
    // payment. The angle is rounded to two decimals, coarser than the button scales.
    return {{"shown", panel->GetSceneObject().ActiveInHierarchy()},
            {"earnings", panel->rewardAmount},
            {"multiplier", panel->multiplyer},
            {"angle", Round(panel->value, 1e-2)},
            {"paused", panel->ArrowPaused()},
            {"earnText", text(panel->EarnMoneyText)},
            {"claimText", text(panel->RewardClaimText)},
            {"paid", panel->PaidAmount() ? json(*panel->PaidAmount()) : json(nullptr)},
            {"RewardBtn", button(panel->RewardBtn)},
            {"NoThanks", button(panel->NoThanks)}};
}

// Every coin text shown in this scene, and how many are on screen now.
json CoinTexts(GameSession& s) {
    const ui::UI_CoinsText* fly = ui::UI_CoinsText::Instance.Get();
    if (!fly) {
        return nullptr;
    }
    // Stays null when the session keeps no records and becomes an array, possibly empty, when it
    // does. The pool figures below do not depend on the records.
    json shown = nullptr;
    if (const SessionRecords* records = s.Records()) {
        shown = json::array();
        for (const auto& r : records->CoinTexts()) {
            shown.push_back(r.text);
        }
    }
    int pooled = 0;
    int onScreen = 0;
    for (const auto& slot : fly->Pool) {
        if (const ui::UI_CoinTextPrefeb* t = slot.Get()) {
            ++pooled;
            // The bool adds 0 or 1. Only filled slots are counted, so "poolActive" can never
            // exceed "pooled".
            onScreen += t->GetSceneObject().ActiveInHierarchy();
        }
    }
    return {{"shown", shown},
            {"pooled", pooled},
            {"poolActive", onScreen},
            {"extra", fly->ExtraTexts()}};
}

// The tutorial's step ("complete", "buy", "merge" or "battle") and what it shows.
json Tutorial(GameSession&) {
    flow::GameManager* gm = flow::GameManager::Instance.Get();
    const ui::Tutorial_Control* t = gm ? gm->tutorial.Get() : nullptr;
    if (!t) {
        return nullptr;
    }
    auto shown = [](const engine::SceneObject* o) { return o && o->ActiveInHierarchy(); };
    const engine::Transform* mask = t->Mask.Get();
    // Worked out apart from the pointer because a hidden mask still serves below to find its
    // siblings.
    const bool maskShown = mask && mask->GetSceneObject().ActiveInHierarchy();
    std::string step = "complete";
    if (core::GameData::Tutorial() == 0) {
        // The order of the tests matters: the flag means "merge" even if the button hand is
        // showing, and only without the flag does a visible hand mean "battle". When neither holds
        // the step is "buy". A nonzero stored tutorial value skips these tests and leaves
        // "complete".
        step = t->flag ? "merge" : shown(t->buttonHand.Get()) ? "battle" : "buy";
    }
    json pulsing = json::array();
    for (const auto* pulse : {&t->span_melee, &t->span_projectile}) {
        // Names the object of each pulse animation now playing, melee first; a missing or stopped
        // one adds nothing.
        if (const engine::TweenAnimation* p = pulse->Get(); p && p->IsPlaying()) {
            pulsing.push_back(p->GetSceneObject().Name());
        }
    }
    json order = json::array();
    // Lists the children of the mask's parent in their child order, the mask among them, so a dump
    // shows where the mask stands between its siblings. Without a mask or a parent the array is
    // empty.
    if (const engine::Transform* parent = mask ? mask->Parent() : nullptr) {
        for (int i = 0; i < parent->ChildCount(); ++i) {
            order.push_back(parent->GetChild(i).GetSceneObject().Name());
        }
    }
    return {{"step", step},
            {"mask", maskShown},
            {"hand", shown(t->Hand.Get())},
            {"handMoving", t->move.IsActive()},
            {"buttonHand", shown(t->buttonHand.Get())},
            {"pulsing", pulsing},
            {"order", order},
            // The words on screen; null while the prompt is hidden.
            {"prompt",
             shown(t->PromptPanel.Get()) && t->Prompt ? json(t->Prompt->text) : json(nullptr)}};
}

// The stored settings and the sprites the panel's toggles show; null without a panel.
json Settings(GameSession& s) {
    const ui::SettingsPanel* panel = FindLive<ui::SettingsPanel>(s);
    if (!panel) {
        return nullptr;
    }
    auto sprite = [](const ui::BttonsOnOff& b) {
        const engine::Image* image = b.btn.Get();
        return image ? json(image->sprite) : json(nullptr);
    };
    const services::SoundManager* sound = services::SoundManager::Instance.Get();
    // The music volume is read from the playing source and the setting from the stored data, so
    // the dump shows both what was saved and what is applied. Without a sound manager or source it
    // is null.
    const engine::AudioSource* music = sound ? sound->BgSound.Get() : nullptr;
    return {{"shown", panel->GetSceneObject().ActiveInHierarchy()},
            {"SoundVolume", core::GameData::SoundVolume()},
            {"Vibration", core::GameData::Vibration()},
            {"soundSprite", sprite(panel->Music)},
            {"vibrationSprite", sprite(panel->_Vibration)},
            {"musicVolume", music ? json(Round(music->Volume(), 1e-3)) : json(nullptr)}};
}

// The HUD's level label as shown.
json LevelLabel(GameSession& s) {
    const engine::Text* label = nullptr;
    s.World().ForEachLiveObject([&](engine::SceneObject& o) {
        // The walk visits all live objects, and the second test keeps the first label found. A
        // component whose text reference is empty leaves the label null, so a later one can still
        // supply it.
        if (const auto* l = o.GetComponent<ui::LevelId_Text>(); l && !label) {
            label = l->txt.Get();
        }
    });
    return label ? json(label->text) : json(nullptr);
}

bool Shown(const engine::SceneObject* o) {
    return o && o->ActiveInHierarchy();
}

// The device fitting: the tier's profile as applied, and what the low-memory path did.
json Performance(GameSession& s) {
    const services::PerformanceHandler* h = services::PerformanceHandler::Instance.Get();
    if (!h) {
        return nullptr;
    }
    // The handler gives width and height as a pair, printed as a two-element array like the
    // default resolution so that the two compare directly.
    const auto [w, hgt] = h->Resolution();
    return {{"tier", h->Tier()},
            {"quality", engine::QualitySettings::Level()},
            {"targetFrameRate", engine::Time::TargetFrameRate()},
            {"resolutionFactor", Round(h->ResolutionFactor(), 1e-3)},
            {"renderScale", Round(engine::QualitySettings::RenderScale(), 1e-3)},
            {"defaultResolution", {h->DefaultResolution.first, h->DefaultResolution.second}},
            {"resolution", {w, hgt}},
            {"batteryWasLow", services::PerformanceHandler::BatteryWasLow()},
            {"resAlreadyOptimized", h->ResAlreadyOptimzied},
            {"lowMemoryWarnings", s.Memory().LowMemoryWarnings()},
            {"unloads", s.Memory().Unloads()}};
}

json Urls(GameSession& s) {
    return {{"opened", s.Urls().Opened()}, {"refused", s.Urls().RefusedUrls()}};
}

json Review(GameSession& s) {
    // Review requests and launches are separate lists, each in the order the service holds it,
    // with outcomes printed by name. Both appear even when no rating object exists.
    json requests = json::array();
    for (platform::ReviewErrorCode code : s.Reviews().Requests()) {
        requests.push_back(platform::ReviewOutcomeName(code));
    }
    json launches = json::array();
    for (const auto& l : s.Reviews().Launches()) {
        launches.push_back({{"token", l.token}, {"result", platform::ReviewOutcomeName(l.result)}});
    }
    const monetization::AppRating* rating = monetization::AppRating::instance.Get();
    // Null both without a rating object and while it holds no review info.
    json token =
        rating && rating->_playReviewInfo ? json(rating->_playReviewInfo->token) : json(nullptr);
    return {{"requests", requests}, {"launches", launches}, {"token", token}};
}

json Rating(GameSession&) {
    const monetization::FakeRating* rating = monetization::FakeRating::instance.Get();
    if (!rating) {
        return nullptr;
    }
    // Lit stars count while the panel is hidden too.
    int lit = 0;
    for (const auto& star : rating->stars) {
        const engine::SceneObject* o = star.Get();
        // ActiveSelf looks at the star's own switch and ignores its parents: a hidden popup with
        // four lit stars still gives 4. The panel's own StarsCount is printed beside this figure,
        // so the two can be compared.
        lit += o && o->ActiveSelf();
    }
    const engine::Button* submit = rating->Submit.Get();
    return {{"shown", Shown(rating->Popup.Get())},
            {"stars", lit},
            {"StarsCount", rating->StarsCount},
            {"submitVisible", submit && Shown(&submit->GetSceneObject())}};
}

json CrossPromo(GameSession& s) {
    const monetization::CrossProm* promo = FindLive<monetization::CrossProm>(s);
    // The search also finds a promo whose popup is closed; "shown" then reports false, and null
    // means that no such component is live.
    if (!promo) {
        return nullptr;
    }
    const engine::Image* icon = promo->icon.Get();
    return {{"shown", Shown(promo->Popup.Get())},
            {"iconIndex", promo->i},
            {"icon", icon ? json(icon->sprite) : json(nullptr)},
            {"name", promo->Txt ? json(promo->Txt->text) : json(nullptr)}};
}

json InGameAd(GameSession& s) {
    const monetization::ShowAd_InGame* ad = FindLive<monetization::ShowAd_InGame>(s);
    if (!ad) {
        return nullptr;
    }
    // The label is printed whether or not the timer is showing, so its text may be left from an
    // earlier countdown.
    return {{"timerShown", Shown(ad->adTimer.Get())},
            {"label", ad->Timer ? json(ad->Timer->text) : json(nullptr)}};
}

// The ad-blocker detector: its popup, its retry button, its verdict and every probe it ran,
// with the time scale and sound pause it may hold; null before the gameplay scene.
json AdBlocker(GameSession& s) {
    const monetization::AdBlockerDetector* d = nullptr;
    s.World().FirstLiveObject([&](engine::SceneObject& o) {
        d = o.GetComponent<monetization::AdBlockerDetector>();
        // A duplicate detector is turned back into null so the walk goes on to the next object.
        // FindLive would stop at the first component of the type, so this section needs its own
        // search; if only duplicates exist the result is null.
        d = d && !d->IsDuplicate() ? d : nullptr;
        return d != nullptr;
    });
    if (!d) {
        return nullptr;
    }
    json probes = json::array();
    // Probes keep the order in which the detector lists them, and a kind other than First prints
    // as "retry".
    for (const auto& p : d->Probes()) {
        probes.push_back(
            {{"kind", p.kind == monetization::AdBlockerDetector::ProbeRecord::Kind::First
                          ? "first"
                          : "retry"},
             {"result", p.result}});
    }
    const engine::Button* retry = d->RetryBtn.Get();
    return {{"popup", d->PopupShown()},
            {"retryInteractable", retry && retry->IsInteractable()},
            {"adBlockEnabled", d->adBlockEnabled},
            {"probes", probes},
            {"timeScale", Round(engine::Time::TimeScale())},
            {"audioPaused", engine::Audio::IsPaused()}};
}

// The battle's pace: the stored speed, the frames run per frame shown, the toggle's label and
// the skip; the time scale beside it stays the game's own.
json BattleSpeed(GameSession& s) {
    const flow::BattleSpeed* speed = FindLive<flow::BattleSpeed>(s);
    if (!speed) {
        return nullptr;
    }
    // The stored speed and the steps per frame come from different places and are both printed, so
    // a dump shows whether the setting has been applied.
    return {{"speed", core::GameData::BattleSpeed()},
            {"stepsPerFrame", engine::Time::StepsPerFrame()},
            {"toggleShown", Shown(speed->SpeedButton.Get())},
            {"label", speed->SpeedLabel ? json(speed->SpeedLabel->text) : json(nullptr)},
            {"skipShown", Shown(speed->SkipButton.Get())},
            {"skipping", speed->Skipping()},
            {"timeScale", Round(engine::Time::TimeScale())}};
}

// A boss level's introduction and health bar.
json Boss(GameSession& s) {
    const ui::BossBar* bar = FindLive<ui::BossBar>(s);
    if (!bar) {
        return nullptr;
    }
    // "health" is the bar's fill amount, not the boss unit's health, and reads 0 when there is no
    // fill image. Rounding also tidies float values: 0.1f widened to double prints as 0.1.
    return {{"level", bar->IsBossLevel()},
            {"intro", Shown(bar->Intro.Get())},
            {"bar", Shown(bar->Bar.Get())},
            {"health", Round(bar->Fill ? bar->Fill->fillAmount : 0.0, 1e-3)}};
}

// The payoff of a won level: the coins on their way and what the counters show.
json Payoff(GameSession& s) {
    const ui::CoinFlyOut* fly = FindLive<ui::CoinFlyOut>(s);
    if (!fly) {
        return nullptr;
    }
    json counters = json::array();
    for (const auto& c : fly->Counters) {
        const engine::Text* label = c ? c->Text.Get() : nullptr;
        // A missing counter or label adds null instead of being skipped, so each entry keeps the
        // index it has in Counters.
        counters.push_back(label ? json(label->text) : json(nullptr));
    }
    return {{"coinsFlying", fly->CoinsFlying()}, {"counters", counters}};
}

json LogLines(GameSession&) {
    json out = json::array();
    // The lines come from the log capture, such as the one ScriptSession holds as its first
    // member, so that messages from building the session are included.
    for (const auto& e : engine::Log::Captured()) {
        out.push_back({{"level", engine::Log::LevelName(e.level)}, {"message", e.message}});
    }
    return out;
}
}  // namespace

const std::vector<std::pair<std::string, StateDump::Section>>& StateDump::Sections() {
    // Built on the first call and reused afterwards. Capture stores results by name, so names must
    // be unique or the later entry replaces the earlier one. The table sets the order of the
    // calls, not of the output: the default nlohmann object keeps its keys sorted.
    static const std::vector<std::pair<std::string, Section>> sections = {
        {"scene", [](GameSession& s) { return json(s.World().ActiveScene().Name()); }},
        {"time", [](GameSession& s) { return json(Round(s.World().GetClock().Time())); }},
        {"frame", [](GameSession& s) { return json(s.World().GetClock().FrameCount()); }},
        {"prefs", Prefs},
        {"coins", [](GameSession&) { return json(core::GameData::PeekCoins()); }},
        {"earnings", [](GameSession&) { return json(core::GameData::CoinsCollected.Get()); }},
        {"level", Level},
        {"screens", Screens},
        {"ads", Ads},
        {"analytics", Analytics},
        {"grid", Grid},
        {"battle", Battle},
        {"prices", Prices},
        {"buttons", Buttons},
        {"allowMerge",
         [](GameSession&) {
             // Null means there is no controller or dragger to ask, which is different from a
             // dragger that forbids merging.
             battle::PlayerController* pc = battle::PlayerController::instance.Get();
             return pc && pc->dragger ? json(pc->dragger->AllowMerge) : json(nullptr);
         }},
        {"sounds", Sounds},
        {"newUnlock", NewUnlock},
        {"camera", Camera},
        {"collection", Collection},
        {"reward", Reward},
        {"coinTexts", CoinTexts},
        {"tutorial", Tutorial},
        {"battleSpeed", BattleSpeed},
        {"boss", Boss},
        {"payoff", Payoff},
        {"settings", Settings},
        {"levelLabel", LevelLabel},
        {"performance", Performance},
        {"urls", Urls},
        {"review", Review},
        {"rating", Rating},
        {"crossPromo", CrossPromo},
        {"inGameAd", InGameAd},
        {"adBlocker", AdBlocker},
        {"toasts", [](GameSession& s) { return json(s.Toasts().Messages()); }},
        {"log", LogLines},
    };
    return sections;
}

// Calls the sections one after another on the calling thread, so they describe the same moment as
// long as no frame is stepped in between. An exception from one of them leaves this function, and
// no partial dump is returned.
json StateDump::Capture(GameSession& session) {
    json out = json::object();
    for (const auto& [name, section] : Sections()) {
        out[name] = section(session);
    }
    return out;
}

}  // namespace app
