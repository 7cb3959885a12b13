/*
 * Assembles the gameplay scene from the loaded content: it clones the templates, adds the game's
 * components to them and connects the components by looking objects up by name. BuildRoots creates
 * the shared pieces first, then lets one helper per feature wire its part of the UI tree, and
 * hands back the finished roots. A missing object or component throws engine::DataError, so a bad
 * layout is found while building and not during play. Buttons reach the game through the table
 * made by Operations, whose entries look their target up when pressed and do nothing if it is not
 * there. Several helpers depend on what an earlier one returned or added, so their order matters.
 */
#include "content/GameplaySceneBuilder.h"

#include <algorithm>

#include "battle/ArmyShop.h"
#include "battle/BattleReferee.h"
#include "battle/CharacterEvolution.h"
#include "battle/FixedTouchField.h"
#include "battle/GridController.h"
#include "battle/GridDragger.h"
#include "battle/PlayerController.h"
#include "content/GameContent.h"
#include "engine/SetActive.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "flow/BattleSpeed.h"
#include "flow/GameManager.h"
#include "flow/TutorialFlow.h"
#include "monetization/AdBlockerDetector.h"
#include "monetization/AdsUtility.h"
#include "monetization/AppRating.h"
#include "monetization/CrossProm.h"
#include "monetization/FakeRating.h"
#include "monetization/PrivacyPolicyBtn.h"
#include "monetization/ShowAd_InGame.h"
#include "platform/AdService.h"
#include "services/ParticleManager.h"
#include "services/PerformanceHandler.h"
#include "services/SceneFader.h"
#include "services/SoundManager.h"
#include "ui/BossBar.h"
#include "ui/CharactersDisplay.h"
#include "ui/CoinFlyOut.h"
#include "ui/CoinsLabel.h"
#include "ui/KeyBar.h"
#include "ui/LevelId_Text.h"
#include "ui/SettingsPanel.h"
#include "ui/Tutorial_Control.h"
#include "ui/UIUpdate.h"
#include "ui/UI_CoinTextPrefeb.h"
#include "ui/UI_CoinsText.h"
#include "ui/UI_ItemManager.h"
#include "ui/UI_NewUnlock.h"
#include "ui/UI_UpgradePanel.h"
#include "ui/UI_XRewardPanel.h"

namespace content {

namespace {
using engine::SceneObject;

// Finds an object by name under root and returns its component of type T. The reference is made
// from a pointer that was only tested by the check below, so Fail must not return: it throws and
// names the field where the data is wrong.
template <class T>
T& RequireComponent(SceneObject& root, const std::string& name, const engine::DataNode& where) {
    SceneObject& o = NodeBuilder::Require(root, name, where);
    T* c = o.GetComponent<T>();
    if (!c) {
        where.Fail("the object '" + name + "' lacks the component it needs");
    }
    return *c;
}

// Calls an operation of the live level flow, if there is one.
template <class F>
std::function<void()> OnGameManager(F f) {
    // The manager is looked up at each press and not when the table is made. One table can
    // therefore be made before any scene exists, and a button keeps working after a reload has put
    // a new manager in place.
    return [f] {
        if (flow::GameManager* gm = flow::GameManager::Instance.Get()) {
            f(*gm);
        }
    };
}

// Calls an operation of the live army controller, if there is one.
template <class F>
std::function<void()> OnArmy(F f) {
    // Looked up at each call, as in OnGameManager: between scenes there may be no controller, and
    // the press is then ignored.
    return [f] {
        if (battle::PlayerController* pc = battle::PlayerController::instance.Get()) {
            f(*pc);
        }
    };
}

// The physics layers the touch ray may hit, as a mask; every name must be a defined layer.
int LayerMask(const GameContent& content, const engine::DataNode& node, const std::string& key) {
    // Each named layer sets the bit of its index: layers 0 and 3 give 1 | 8 = 9. A name listed
    // twice sets the same bit again, and an empty list gives 0, which selects no layer.
    int mask = 0;
    for (const engine::DataNode& n : node.Array(key)) {
        std::string name = n.Json().is_string() ? n.Json().get<std::string>() : "";
        auto it = std::find(content.layers.begin(), content.layers.end(), name);
        // An entry that is not text and a name that is no layer are refused here alike. Layer()
        // would turn both into 0 and quietly put the default layer into the mask.
        if (it == content.layers.end()) {
            n.Fail("expected the name of a physics layer");
        }
        mask |= 1 << static_cast<int>(it - content.layers.begin());
    }
    return mask;
}

// The cell highlight that follows the finger, with its allowed and refused looks as
// children (hidden until a drag shows one).
std::unique_ptr<SceneObject> BuildHighlight(const engine::DataNode& n) {
    n.AllowOnly({"name", "size", "lift", "green", "red"});
    auto highlight = SceneObject::Create(n.String("name"));
    const float lift = n.FloatIn("lift", 0, 1);
    const engine::Vec2 size = n.Vec2("size");
    // Both looks are built from the same keys and share one size. Their object names come from the
    // data, and BuildRoots reads those names again to find the two children for the dragger.
    for (const char* key : {"green", "red"}) {
        engine::DataNode look = n.Child(key);
        look.AllowOnly({"name", "sprite", "color"});
        SceneObject& o = highlight->AddChild(SceneObject::Create(look.String("name")));
        // Raised above the highlight's own origin, so the dragger can place the parent on a cell's
        // position while the picture stays clear of the floor marker.
        o.GetTransform().SetLocalPosition({0, lift, 0});
        auto& sprite = o.AddComponent<engine::SpriteRenderer>();
        sprite.sprite = look.String("sprite");
        sprite.color = look.Color("color");
        sprite.size = size;
        o.SetActive(false);
    }
    return highlight;
}

// Calls an operation of the new unlock panel that the army controller holds, if there is one.
template <class F>
std::function<void()> OnNewUnlock(F f) {
    // The panel is reached in steps, from the controller to its dragger to the panel the dragger
    // holds, and each step may come up empty. The cast leads to the concrete panel, whose button
    // methods are called here.
    return [f] {
        battle::PlayerController* pc = battle::PlayerController::instance.Get();
        battle::GridDragger* dragger = pc ? pc->dragger.Get() : nullptr;
        if (ui::UI_NewUnlock* panel =
                dragger ? engine::RefCast<ui::UI_NewUnlock>(dragger->NewUnlockPanel).Get()
                        : nullptr) {
            f(*panel);
        }
    };
}

// Keeps one entry per list position, because the position is the character ID: an empty name is a
// gap that holds the later IDs in place. Dropping gaps would shift every picture after them.
std::vector<std::string> SpriteNames(const std::vector<engine::DataNode>& list) {
    std::vector<std::string> names;
    for (const engine::DataNode& n : list) {
        if (!n.Json().is_string()) {
            n.Fail("expected a sprite name (empty where no character has this ID)");
        }
        names.push_back(n.Json().get<std::string>());
    }
    return names;
}

// The new unlock panel (in the UI tree), its pictures and the evolved-model view with one
// model per character ID; every character of the catalogue needs both pictures and a model.
// Adds the view and the panel's object to `roots`.
ui::UI_NewUnlock& BuildNewUnlock(SceneObject& ui, const engine::DataNode& uiData,
                                 const engine::DataNode& data, const GameContent& content,
                                 std::vector<std::unique_ptr<SceneObject>>& roots) {
    engine::DataNode unlockData = data.Child("newUnlock");
    unlockData.AllowOnly({"stage1Sprites", "stage2Sprites", "upgradedPanel", "models"});
    NodeBuilder::Operations operations = GameplaySceneBuilder::Operations();
    // A builder of its own with the full operations table, since the evolved-model view has
    // buttons that name operations just as the main UI tree does.
    NodeBuilder nodes(&operations);
    auto view = nodes.Build(unlockData.Child("upgradedPanel"));
    // The parent under which the models are placed further down; it has to be part of the view's
    // own data.
    SceneObject& models = NodeBuilder::Require(*view, "Models", unlockData.Child("upgradedPanel"));
    // The upgraded view presents its model camera's picture over the panels below it.
    auto& viewCanvas =
        RequireComponent<engine::Canvas>(*view, "UpgradedView", unlockData.Child("upgradedPanel"));
    viewCanvas.SetViewCamera(
        &RequireComponent<engine::Camera>(*view, "ModelCamera", unlockData.Child("upgradedPanel")));

    // The component sits on an object apart from the panel it shows and hides. Hiding
    // NewUnlockPanel therefore does not switch off the component that has to show it again.
    auto holder = SceneObject::Create("UI_NewUnlock");
    auto& panel = holder->AddComponent<ui::UI_NewUnlock>();
    panel.NewUnlockPanel = &NodeBuilder::Require(ui, "NewUnlockPanel", uiData);
    panel.AllStage1_Models = SpriteNames(unlockData.Array("stage1Sprites"));
    panel.AllStage2_Models = SpriteNames(unlockData.Array("stage2Sprites"));
    panel.Stage1_Model = &RequireComponent<engine::Image>(ui, "Stage1_Model", uiData);
    panel.Stage2_Model = &RequireComponent<engine::Image>(ui, "Stage2_Model", uiData);
    // The stage pictures are looked up by name anywhere in the UI tree, so the lookup alone does
    // not prove that they have a card around them. This check makes sure that each has a parent.
    for (auto* image : {&panel.Stage1_Model, &panel.Stage2_Model}) {
        if (!(*image)->GetTransform().Parent()) {
            uiData.Fail("the stage pictures must sit inside their cards");
        }
    }
    panel.ClaimButton = &NodeBuilder::Require(ui, "ClaimButton", uiData).GetTransform();
    panel.NoThanksButton = &NodeBuilder::Require(ui, "NoThanksButton", uiData).GetTransform();
    panel.Arrow = &NodeBuilder::Require(ui, "Arrow", uiData).GetTransform();
    panel.NewUpgradedPanel = view.get();
    // A null entry becomes an empty reference and not a skipped one, so that AllModels[id] stays
    // the model of character id even where the numbering has gaps.
    for (const engine::DataNode& m : unlockData.Array("models")) {
        if (m.Json().is_null()) {
            panel.AllModels.emplace_back(nullptr);
        } else {
            panel.AllModels.emplace_back(&models.AddChild(nodes.Build(m)));
        }
    }

    // Tests one ID against the three parallel lists. The length is compared first, so a list that
    // is too short gives the same message as a gap inside it and is never read past its end.
    auto checkCharacter = [&](int id) {
        auto at = static_cast<size_t>(id);
        std::string which = "character " + std::to_string(id);
        if (at >= panel.AllStage1_Models.size() || panel.AllStage1_Models[at].empty()) {
            unlockData.Fail("stage1Sprites", "no picture for " + which);
        }
        if (at >= panel.AllStage2_Models.size() || panel.AllStage2_Models[at].empty()) {
            unlockData.Fail("stage2Sprites", "no picture for " + which);
        }
        if (at >= panel.AllModels.size() || !panel.AllModels[at]) {
            unlockData.Fail("models", "no model for " + which);
        }
    };
    // IDs follow the numbering that CollectionLoader enforces: melee level k is character k,
    // projectile level k is character 10 + k. With three projectile levels, characters 10, 11 and
    // 12 are checked here.
    for (size_t k = 0; k < content.catalogue.melee.size(); ++k) {
        checkCharacter(static_cast<int>(k));
    }
    for (size_t k = 0; k < content.catalogue.projectile.size(); ++k) {
        checkCharacter(10 + static_cast<int>(k));
    }

    // Only the owning pointers move into the list; the objects stay where they are in memory, so
    // the pointers stored in the panel and the returned reference stay valid.
    roots.push_back(std::move(view));
    roots.push_back(std::move(holder));
    return panel;
}

// The reward multiplier panel on the level-complete screen. The arrow is looked up inside the
// panel: the new unlock panel has an arrow of its own.
ui::UI_XRewardPanel& BuildRewardPanel(SceneObject& ui, const engine::DataNode& uiData,
                                      const engine::DataNode& data) {
    SceneObject& object = NodeBuilder::Require(ui, "XRewardPanel", uiData);
    // Lookups below start from this object and not from the whole UI tree, so names are matched
    // only among the panel's own children.
    auto& panel = object.AddComponent<ui::UI_XRewardPanel>();
    panel.EarnMoneyText = &RequireComponent<engine::Text>(object, "EarnMoneyText", uiData);
    panel.RewardBtn = &RequireComponent<engine::Button>(object, "RewardBtn", uiData);
    panel.NoThanks = &RequireComponent<engine::Button>(object, "NoThanks", uiData);
    panel.Arrow = &NodeBuilder::Require(object, "RewardArrow", uiData).GetTransform();
    panel.RewardClaimText = &RequireComponent<engine::Text>(object, "RewardClaimText", uiData);
    const char* const zones[] = {"Multiplier_X2", "Multiplier_X3", "Multiplier_X4",
                                 "Multiplier_X5"};
    // The order of the zones decides the index, so multiplierTexts[0] is the X2 zone and [3] the
    // X5 zone. The loop runs over the panel's array, which must not grow beyond the four names
    // listed above.
    for (size_t i = 0; i < panel.multiplierTexts.size(); ++i) {
        panel.multiplierTexts[i] = &NodeBuilder::Require(object, zones[i], uiData);
    }
    engine::DataNode tuning = data.Child("xRewardPanel");
    tuning.AllowOnly({"currentMultiplier", "PayoffSeconds"});
    panel.currentMultiplier = tuning.IntIn("currentMultiplier", -1, 3);
    // Without the key, the value the component starts with is left in place.
    if (tuning.Has("PayoffSeconds")) {
        panel.PayoffSeconds = tuning.FloatIn("PayoffSeconds", 0, 10);
    }
    return panel;
}

// The hit fly-out on its layer of the canvas, with its hidden text template, and the coin
// counters on their labels.
void BuildCoinTexts(SceneObject& ui, const engine::DataNode& uiData, const engine::DataNode& data,
                    engine::Camera& mainCamera) {
    engine::DataNode texts = data.Child("coinTexts");
    texts.AllowOnly({"layer", "template", "label"});
    // The template is looked up inside the layer and the label inside the template, so each has to
    // be nested that way in the UI data and not merely exist somewhere in the tree.
    SceneObject& layer = NodeBuilder::Require(ui, texts.String("layer"), uiData);
    SceneObject& templateObject = NodeBuilder::Require(layer, texts.String("template"), uiData);
    // The template is a pattern for copies and would show on the screen as a text of its own if it
    // started active.
    if (templateObject.ActiveSelf()) {
        texts.Fail("template", "the coin text template must start hidden");
    }
    auto& prefeb = templateObject.AddComponent<ui::UI_CoinTextPrefeb>();
    prefeb.CollectedCash =
        &RequireComponent<engine::Text>(templateObject, texts.String("label"), uiData);
    auto& fly = layer.AddComponent<ui::UI_CoinsText>();
    fly.Prefeb = &prefeb;
    // The fly-out gets the main camera because hits happen in the world while the texts live on a
    // canvas.
    fly.cam = &mainCamera;

    for (const engine::DataNode& c : data.Array("coinCounters")) {
        c.AllowOnly({"label", "Delay", "Speed", "threshold", "SetOnInit"});
        // The counter component goes on the same object as its label. BuildCoinFlyOut looks for
        // these counters by that object's name, so this loop has to have run before it.
        auto& counter = RequireComponent<engine::Text>(ui, c.String("label"), uiData)
                            .GetSceneObject()
                            .AddComponent<ui::UIUpdate>();
        counter.Text = counter.GetSceneObject().GetComponent<engine::Text>();
        counter.Delay = c.FloatIn("Delay", 0, 60);
        counter.Speed = c.FloatIn("Speed", 0.01f, 100);
        counter.threshold = c.IntIn("threshold", 0, 1000000000);
        counter.SetOnInit = c.BoolOr("SetOnInit", false);
    }
}

// The payoff of a win: coins from the earnings into the counter, on a layer of the canvas.
void BuildCoinFlyOut(SceneObject& ui, const engine::DataNode& uiData, const engine::DataNode& data,
                     ui::UI_XRewardPanel& rewardPanel) {
    engine::DataNode c = data.Child("coinFlyOut");
    c.AllowOnly({"layer", "template", "from", "to", "counters", "lift", "CoinCount",
                 "FlightSeconds", "Stagger", "Spread"});
    SceneObject& layer = NodeBuilder::Require(ui, c.String("layer"), uiData);
    auto& fly = layer.AddComponent<ui::CoinFlyOut>();
    fly.rewardPanel = &rewardPanel;
    // The template is taken from the layer's own children, while the two end points below may sit
    // anywhere in the UI tree.
    fly.Template = &NodeBuilder::Require(layer, c.String("template"), uiData);
    if (fly.Template->ActiveSelf()) {
        c.Fail("template", "the coin template must start hidden");
    }
    fly.From = &RequireComponent<engine::RectTransform>(ui, c.String("from"), uiData);
    fly.To = &RequireComponent<engine::RectTransform>(ui, c.String("to"), uiData);
    for (const engine::DataNode& n : c.Array("counters")) {
        const std::string name = n.Json().is_string() ? n.Json().get<std::string>() : "";
        // Requires the UIUpdate component that BuildCoinTexts has added. A counter named here but
        // missing from "coinCounters" has the object but not the component, and fails the load.
        fly.Counters.emplace_back(&RequireComponent<ui::UIUpdate>(ui, name, uiData));
    }
    // Optional: with no "lift" in the data the reference stays empty.
    if (c.Has("lift")) {
        fly.Lift = &NodeBuilder::Require(ui, c.String("lift"), uiData);
    }
    fly.CoinCount = c.IntIn("CoinCount", 0, 100);
    fly.FlightSeconds = c.FloatIn("FlightSeconds", 0.05f, 10);
    fly.Stagger = c.FloatIn("Stagger", 0, 1);
    fly.Spread = c.FloatIn("Spread", 0, 1000);
}

// A boss level's introduction and health bar, on the bar's object (always there: the bar
// itself shows only in a boss battle).
void BuildBossBar(SceneObject& ui, const engine::DataNode& uiData, const engine::DataNode& data,
                  battle::PlayerController& player,
                  std::vector<std::unique_ptr<SceneObject>>& roots) {
    engine::DataNode b = data.Child("bossBar");
    b.AllowOnly({"intro", "IntroSeconds", "bar", "fill"});
    auto holder = SceneObject::Create("BossBar");
    auto& bar = holder->AddComponent<ui::BossBar>();
    // Refers to the controller that BuildRoots has made already; the bar does not own it.
    bar.controller = &player;
    bar.Intro = &NodeBuilder::Require(ui, b.String("intro"), uiData);
    bar.IntroSeconds = b.FloatIn("IntroSeconds", 0, 30);
    bar.Bar = &NodeBuilder::Require(ui, b.String("bar"), uiData);
    bar.Fill = &RequireComponent<engine::Image>(ui, b.String("fill"), uiData);
    // An image of another type would have the component asked for and so pass the lookup, yet only
    // a filled image can show a part of itself as remaining health.
    if (bar.Fill->type != engine::ImageType::Filled) {
        b.Fail("fill", "the bar's fill must be a filled image");
    }
    roots.push_back(std::move(holder));
}

// Calls an operation of the live collection panel, if there is one.
template <class F>
std::function<void()> OnCollection(F f) {
    // Same pattern as OnGameManager, for the collection panel: found at each press, ignored when
    // there is none.
    return [f] {
        if (ui::UI_UpgradePanel* panel = ui::UI_UpgradePanel::Instance.Get()) {
            f(*panel);
        }
    };
}

// The collection panel on its own canvas, with its records and its card template (kept hidden
// under the panel's object: every card is a copy). Evolved characters are presented in the new
// unlock panel's model view. Adds the canvas and the panel's object to `roots`.
void BuildCollection(const engine::DataNode& data, const GameContent& content,
                     const ui::UI_NewUnlock& unlock,
                     std::vector<std::unique_ptr<SceneObject>>& roots) {
    engine::DataNode collection = data.Child("collection");
    collection.AllowOnly({"panel", "card", "cardSpacing", "cardColumns", "displayIDs"});
    engine::DataNode panelData = collection.Child("panel");
    NodeBuilder::Operations operations = GameplaySceneBuilder::Operations();
    NodeBuilder nodes(&operations);
    // A canvas separate from the main UI tree, which is why its objects are looked up through find
    // and not through the ui root that the other helpers use.
    auto canvas = nodes.Build(panelData);
    auto find = [&](const std::string& name) -> SceneObject& {
        return NodeBuilder::Require(*canvas, name, panelData);
    };

    auto holder = SceneObject::Create("UI_UpgradePanel");
    auto& panel = holder->AddComponent<ui::UI_UpgradePanel>();
    SceneObject& display = find("DisplayCharacters");
    // The component joins the existing object whose children are the pictures, and the IDs are
    // matched to those children by position. Five pictures need five IDs, in the same order.
    auto& characters = display.AddComponent<ui::CharactersDisplay>();
    for (const engine::DataNode& id : collection.Array("displayIDs")) {
        characters.characterIDs.push_back(static_cast<int32_t>(id.AsFloat()));
    }
    if (characters.characterIDs.size() !=
        static_cast<size_t>(display.GetTransform().ChildCount())) {
        collection.Fail("displayIDs", "needs one character per picture of DisplayCharacters");
    }
    panel.displayCharacters = &display;
    panel.UpgradePanel = &find("UpgradePanel");
    panel.Popup = &find("Popup").GetTransform();
    panel.UnlockAllBtn = &find("UnlockAll_Btn").GetTransform();
    panel.Content_All = &find("Content_All").GetTransform();
    panel.Content_Melee = &find("Content_Melee").GetTransform();
    panel.Content_Projectile = &find("Content_Projectile").GetTransform();
    panel.AllCollection = &find("AllCollection");
    panel.MeleeCollection = &find("MeleeCollection");
    panel.ProjectileCollection = &find("ProjectileCollection");
    panel.Handle = &find("TabHandle").GetTransform();
    panel.LeftArrow = &find("CollectionLeftArrow");
    panel.RightArrow = &find("CollectionRightArrow");
    // The records were checked when the content was loaded, including that the combined list is
    // the two families interleaved, so they are passed on without another check.
    panel.AllMelee = content.collection.melee;
    panel.AllProjectile = content.collection.projectile;
    panel.AllCollectionData = content.collection.all;
    // Shares the unlock panel's models and view instead of building a second set. These fields are
    // filled by BuildNewUnlock, so that helper has to run first, and a change to a model made
    // through one panel is seen by the other.
    panel.AllModels = unlock.AllModels;
    panel.NewUnlockedPanel = unlock.NewUpgradedPanel;
    panel.cardSpacing = collection.Vec2("cardSpacing");
    panel.cardColumns = collection.IntIn("cardColumns", 1, 10);

    engine::DataNode cardData = collection.Child("card");
    // The card is a child of the panel's object and not of the canvas, so it is destroyed together
    // with the panel and takes no part in the canvas layout.
    SceneObject& cardObject = holder->AddChild(nodes.Build(cardData));
    cardObject.SetActive(false);
    auto& card = cardObject.AddComponent<ui::UI_ItemManager>();
    // Each state has a branch of its own in the card, with its parts named after it: "Locked"
    // needs Card_Locked, Icon_Locked, Health_Locked and Damage_Locked. The icons, healths and
    // damages are filled in step, so index 0 is Unlocked, 1 is Locked and 2 is Active in each
    // list.
    for (const char* state : {"Unlocked", "Locked", "Active"}) {
        const std::string s = state;
        SceneObject& shown = NodeBuilder::Require(cardObject, "Card_" + s, cardData);
        (s == "Unlocked" ? card.Unlocked : s == "Locked" ? card.Locked : card.Active) = &shown;
        card.ItemIcons.emplace_back(&RequireComponent<engine::Image>(shown, "Icon_" + s, cardData));
        card.Healths.emplace_back(&RequireComponent<engine::Text>(shown, "Health_" + s, cardData));
        card.Damages.emplace_back(&RequireComponent<engine::Text>(shown, "Damage_" + s, cardData));
    }
    card.Btn = &RequireComponent<engine::Button>(cardObject, "Card_EvolveBtn", cardData);
    panel.ItemTemplate = &card;

    // Both go to the scene as roots; pushing them only moves ownership, so the references the
    // panel holds into the canvas stay good.
    roots.push_back(std::move(canvas));
    roots.push_back(std::move(holder));
}

// The tutorial's mask, battle-button pointer and prompt (in the UI tree) and its drag-path hand, a
// world sprite under the tutorial's own object so that it hides with it.
void BuildTutorial(ui::Tutorial_Control& tutorial, SceneObject& ui, const engine::DataNode& uiData,
                   const engine::DataNode& data) {
    engine::DataNode t = data.Child("tutorial");
    t.AllowOnly({"mask", "buttonHand", "hand", "prompt"});
    // The tutorial component already exists when this runs; the helper only fills in its
    // references and texts.
    tutorial.Mask = &NodeBuilder::Require(ui, t.String("mask"), uiData).GetTransform();
    tutorial.buttonHand = &NodeBuilder::Require(ui, t.String("buttonHand"), uiData);
    engine::DataNode p = t.Child("prompt");
    p.AllowOnly({"panel", "label", "buy", "merge", "battle"});
    tutorial.PromptPanel = &NodeBuilder::Require(ui, p.String("panel"), uiData);
    tutorial.Prompt = &RequireComponent<engine::Text>(ui, p.String("label"), uiData);
    tutorial.BuyPrompt = p.String("buy");
    tutorial.MergePrompt = p.String("merge");
    tutorial.BattlePrompt = p.String("battle");
    engine::DataNode h = t.Child("hand");
    h.AllowOnly({"name", "sprite", "size", "lift"});
    // The hand object moves between the units' feet; its picture rides `lift` above, over
    // the units, so that neither the ground nor a unit cuts it.
    auto hand = SceneObject::Create(h.String("name"));
    // Two objects, so that the outer one can be moved to a point on the ground while the inner one
    // keeps its fixed height. With a lift of 2, moving the hand to (1, 0, 3) puts the picture at
    // (1, 2, 3).
    auto picture = SceneObject::Create(h.String("name") + "_Sprite");
    auto& sprite = picture->AddComponent<engine::SpriteRenderer>();
    sprite.sprite = h.String("sprite");
    sprite.size = h.Vec2("size");
    sprite.faceCamera = true;
    // Height alone would not be enough, since a tall unit nearer to the camera could still cover
    // the picture; as an overlay it is drawn over the scene.
    sprite.overlay = true;
    picture->GetTransform().SetLocalPosition({0, h.FloatIn("lift", 0, 10), 0});
    // Ownership passes to the hand here, so `picture` must not be used after this line; the sprite
    // settings above come first for that reason.
    hand->AddChild(std::move(picture));
    hand->SetActive(false);
    // AddChild returns the object in its final place. That is the reference to keep, because the
    // local pointer is empty after the move.
    tutorial.Hand = &tutorial.GetSceneObject().AddChild(std::move(hand));
}

// The battle screen's speed toggle and skip button, on an object of their own that is never
// hidden (a skip runs on until the result screen shows). Adds it to `roots`.
void BuildBattleSpeed(SceneObject& ui, const engine::DataNode& uiData, const engine::DataNode& data,
                      const flow::GameManager& gm, battle::BattleReferee& referee,
                      std::vector<std::unique_ptr<SceneObject>>& roots) {
    engine::DataNode b = data.Child("battleSpeed");
    b.AllowOnly({"toggle", "label", "labels", "skip", "SkipAfterSeconds", "SkipStepsPerFrame"});
    auto holder = SceneObject::Create("BattleSpeed");
    auto& speed = holder->AddComponent<flow::BattleSpeed>();
    // The referee belongs to the player controller; this is a reference to it, so the controller
    // has to be built before this helper runs.
    speed.referee = &referee;
    speed.SpeedButton = &NodeBuilder::Require(ui, b.String("toggle"), uiData);
    speed.SpeedLabel = &RequireComponent<engine::Text>(ui, b.String("label"), uiData);
    for (const engine::DataNode& n : b.Array("labels")) {
        if (!n.Json().is_string()) {
            n.Fail("expected the toggle's label");
        }
        speed.SpeedLabels.push_back(n.Json().get<std::string>());
    }
    // One label for each of the two speeds, in the order x1, x2. Swapping them in the data would
    // pass this check and show the wrong speed.
    if (speed.SpeedLabels.size() != 2) {
        b.Fail("labels", "needs two labels: at x1 and at x2");
    }
    speed.SkipButton = &NodeBuilder::Require(ui, b.String("skip"), uiData);
    // Copied from the level flow, so the manager's two screens have to be assigned before this
    // helper is called; BuildRoots does so.
    speed.LevelCompleteScreen = gm.LevelCompleteScreen;
    speed.FailScreen = gm.FailScreen;
    speed.SkipAfterSeconds = b.FloatIn("SkipAfterSeconds", 0, 600);
    // The upper bound is the clock's own limit of steps in one frame, so the data cannot ask for
    // more than the clock allows.
    speed.SkipStepsPerFrame = b.IntIn("SkipStepsPerFrame", 1, engine::Clock::MaxStepsPerFrame);
    roots.push_back(std::move(holder));
}

// Finds the settings panel, which stays inactive (and so unregistered) until it is shown.
template <class F>
std::function<void()> OnSettings(F f) {
    // Walks the live objects because there is no registered instance to ask while the panel has
    // not been shown. The walk does not stop at a hit, so the test on `found` keeps the first
    // panel and leaves later ones aside.
    return [f] {
        ui::SettingsPanel* found = nullptr;
        engine::World::Current().ForEachLiveObject([&found](SceneObject& o) {
            if (!found) {
                found = o.GetComponent<ui::SettingsPanel>();
            }
        });
        if (found) {
            f(*found);
        }
    };
}

// Only the image is resolved to an object; the two states are sprite names that are read here and
// kept as text for the panel to swap.
ui::BttonsOnOff ToggleLook(SceneObject& ui, const engine::DataNode& uiData,
                           const engine::DataNode& n) {
    n.AllowOnly({"btn", "OnState", "OffState"});
    ui::BttonsOnOff look;
    look.btn = &RequireComponent<engine::Image>(ui, n.String("btn"), uiData);
    look.OnState = n.String("OnState");
    look.OffState = n.String("OffState");
    return look;
}

// The settings panel on its own object in the UI tree, with its two toggles' looks.
void BuildSettings(SceneObject& ui, const engine::DataNode& uiData, const engine::DataNode& data) {
    engine::DataNode s = data.Child("settingsPanel");
    s.AllowOnly({"panel", "vibration", "music"});
    // The component goes on the very object that is hidden and shown, unlike the unlock panel with
    // its separate holder. This is why OnSettings has to search for it.
    auto& panel =
        NodeBuilder::Require(ui, s.String("panel"), uiData).AddComponent<ui::SettingsPanel>();
    panel._Vibration = ToggleLook(ui, uiData, s.Child("vibration"));
    panel.Music = ToggleLook(ui, uiData, s.Child("music"));
}

// The HUD's level label.
void BuildLevelLabel(SceneObject& ui, const engine::DataNode& uiData,
                     const engine::DataNode& data) {
    engine::DataNode l = data.Child("levelLabel");
    l.AllowOnly({"label", "offset", "PreString"});
    auto& label = RequireComponent<engine::Text>(ui, l.String("label"), uiData);
    // Placed on the label's own object, so the component lives and hides together with the text it
    // writes.
    auto& level = label.GetSceneObject().AddComponent<ui::LevelId_Text>();
    level.txt = &label;
    level.offset = l.IntIn("offset", -1000000, 1000000);
    level.PreString = l.StringOr("PreString", "");
}

// The store page of the app: an https store address and the package identifier.
platform::StoreListing LoadStoreListing(const engine::DataNode& data) {
    engine::DataNode store = data.Child("store");
    store.AllowOnly({"packageIdentifier", "storeHost"});
    // Filled by position, so the host has to come before the package identifier; both are plain
    // text, and a swap would compile.
    platform::StoreListing listing{store.String("storeHost"), store.String("packageIdentifier")};
    if (listing.packageIdentifier.empty()) {
        store.Fail("packageIdentifier", "must not be empty");
    }
    // rfind with position 0 can match only at the very start, so it is a prefix test. It narrows
    // the general web check, which also lets plain http through: an http address passes the second
    // test but stops at the first.
    if (listing.storeHost.rfind("https://", 0) != 0 ||
        !platform::AdService::IsWebUrl(listing.storeHost)) {
        store.Fail("storeHost", "must be an https address, is '" + listing.storeHost + "'");
    }
    return listing;
}

// The star panel (in the UI tree) on the rating object, and the store's review flow on its own
// object, which it adds to `roots`.
void BuildRating(monetization::FakeRating& rating, SceneObject& ui, const engine::DataNode& uiData,
                 const engine::DataNode& data, std::vector<std::unique_ptr<SceneObject>>& roots) {
    engine::DataNode r = data.Child("rating");
    r.AllowOnly({"popup", "stars", "submit"});
    rating.Popup = &NodeBuilder::Require(ui, r.String("popup"), uiData);
    // The stars are stored in the order of the data, so that order must follow the order on the
    // screen.
    for (const engine::DataNode& star : r.Array("stars")) {
        const std::string name = star.Json().is_string() ? star.Json().get<std::string>() : "";
        rating.stars.emplace_back(&NodeBuilder::Require(ui, name, uiData));
    }
    rating.Submit = &RequireComponent<engine::Button>(ui, r.String("submit"), uiData);
    // Loaded and checked once, then copied below, so the star panel and the review flow lead to
    // the same store page.
    rating.storeListing = LoadStoreListing(data);

    // The review flow has an object of its own, apart from the rating object that BuildRoots
    // creates and adds itself.
    auto review = SceneObject::Create("AppRating");
    review->AddComponent<monetization::AppRating>().storeListing = rating.storeListing;
    roots.push_back(std::move(review));
}

// The main menu's cross-promotion widget, privacy button and in-game ad countdown.
void BuildMenuExtras(SceneObject& ui, const engine::DataNode& uiData,
                     const engine::DataNode& data) {
    engine::DataNode c = data.Child("crossPromo");
    c.AllowOnly({"Name", "URL", "IconsSp", "widget", "Popup", "Txt", "icon"});
    // The component is put on the widget itself. OnLive finds it there later by its type, so no
    // name or reference has to be kept for the promoClick button.
    auto& promo = NodeBuilder::Require(ui, c.String("widget"), uiData)
                      .AddComponent<monetization::CrossProm>();
    promo.Name = c.String("Name");
    promo.URL = c.String("URL");
    // Checked at load, because a bad address would otherwise show only when a player taps the
    // widget.
    if (!platform::AdService::IsWebUrl(promo.URL)) {
        c.Fail("URL", "must be an http or https address, is '" + promo.URL + "'");
    }
    promo.IconsSp = SpriteNames(c.Array("IconsSp"));
    promo.Popup = &NodeBuilder::Require(ui, c.String("Popup"), uiData);
    promo.Txt = &RequireComponent<engine::Text>(ui, c.String("Txt"), uiData);
    promo.icon = &RequireComponent<engine::Image>(ui, c.String("icon"), uiData);

    // Needs no settings; the VisitWebsite operation finds the component by its type.
    NodeBuilder::Require(ui, data.String("privacyPolicyButton"), uiData)
        .AddComponent<monetization::PrivacyPolicyBtn>();

    engine::DataNode a = data.Child("inGameAd");
    a.AllowOnly({"holder", "adTimer", "Timer", "CountBefore", "placementName"});
    auto& ad = NodeBuilder::Require(ui, a.String("holder"), uiData)
                   .AddComponent<monetization::ShowAd_InGame>();
    ad.adTimer = &NodeBuilder::Require(ui, a.String("adTimer"), uiData);
    ad.Timer = &RequireComponent<engine::Text>(ui, a.String("Timer"), uiData);
    ad.CountBefore = a.IntIn("CountBefore", 1, 3600);
    ad.placementName = a.String("placementName");
    // No unit stays held under the ad.
    ad.OnDropObj.AddListener(OnArmy([](battle::PlayerController& pc) { pc.DropObj(); }));
}

// The first live component of type T, active or not (buttons reach their component so).
template <class T, class F>
std::function<void()> OnLive(F f) {
    // The same search as in OnSettings for a type chosen by the caller. It visits every live
    // object at each press, which suits a button but not something done each frame. With two
    // components of one type alive, only the first one met is used.
    return [f] {
        T* found = nullptr;
        engine::World::Current().ForEachLiveObject([&found](SceneObject& o) {
            if (!found) {
                found = o.GetComponent<T>();
            }
        });
        if (found) {
            f(*found);
        }
    };
}

// The ad-blocker detector on its popup's canvas, above every other one; its settings come from
// the ads file. One detector serves the whole run: the copy of a later load destroys itself.
std::unique_ptr<SceneObject> BuildAdBlocker(const engine::DataNode& data,
                                            const GameContent& content) {
    engine::DataNode section = data.Child("adBlocker");
    section.AllowOnly({"node"});
    engine::DataNode node = section.Child("node");
    // Built straight from the JSON and not cloned from a template, and without an operations
    // table: the retry button is therefore wired by hand below and its node must not count on a
    // named operation.
    auto root = NodeBuilder().Build(node);
    auto& detector = root->AddComponent<monetization::AdBlockerDetector>();
    // The values were checked by AdBlockerSettingsLoader, so they are copied without another range
    // test.
    const AdBlockerSettingsLoader::Settings& s = content.adBlocker;
    detector.adBlockerProbeUrl = s.adBlockerProbeUrl;
    detector.probeTimeoutSeconds = s.probeTimeoutSeconds;
    detector.PauseTimeScale = s.PauseTimeScale;
    detector.MuteAudioListner = s.MuteAudioListner;
    detector.PopUp = &NodeBuilder::Require(*root, "PopUp", node);
    detector.RetryBusy = &NodeBuilder::Require(*root, "RetryBusy", node);
    auto& retry = RequireComponent<engine::Button>(*root, "RetryBtn", node);
    // Greyed while its probe runs.
    retry.colors = engine::Button::Colors{};
    // Captures an engine::Ref and not a pointer, and asks it again at each click: if the detector
    // has been destroyed by then, Get gives null and the click does nothing.
    retry.onClick.AddListener([self = engine::Ref<monetization::AdBlockerDetector>(detector)] {
        if (monetization::AdBlockerDetector* d = self.Get()) {
            d->Retry();
        }
    });
    detector.RetryBtn = &retry;
    return root;
}
}  // namespace

// Maps the operation names that the data's buttons use to code. The entries capture no scene
// object, so a table made at one time equals one made at another, and each builder can have its
// own. A new button action in the data needs an entry here under the same name.
NodeBuilder::Operations GameplaySceneBuilder::Operations() {
    NodeBuilder::Operations ops;
    ops["Restart_Btn"] = OnGameManager([](flow::GameManager& gm) { gm.Restart_Btn(); });
    ops["StartFight"] = [] {
        if (battle::PlayerController* pc = battle::PlayerController::instance.Get()) {
            pc->StartFight();
        }
    };
    ops["SpawnMeleeToy"] = OnArmy([](battle::PlayerController& pc) { pc.SpawnMeleeToy(true); });
    ops["SpawnProjectileToy"] =
        OnArmy([](battle::PlayerController& pc) { pc.SpawnProjectileToy(true); });
    // The flag is true for projectile units here, the reverse of BUTTON_SwitchTabs further down,
    // where true opens the melee tab. Mixing them up would compile and act on the wrong family.
    ops["SpawnWithVideoMelee"] =
        OnArmy([](battle::PlayerController& pc) { pc.SpawnWithVideo(false); });
    ops["SpawnWithVideoProjectile"] =
        OnArmy([](battle::PlayerController& pc) { pc.SpawnWithVideo(true); });
    ops["ClaimNewUnlock"] = OnNewUnlock([](ui::UI_NewUnlock& p) { p.BUTTON_ClosePanel(true); });
    ops["DeclineNewUnlock"] = OnNewUnlock([](ui::UI_NewUnlock& p) { p.BUTTON_ClosePanel(false); });
    // Calls the panel's own skip method and does not close it, so a player who skips the reveal
    // still has a choice to claim or decline.
    ops["SkipReveal"] = OnNewUnlock([](ui::UI_NewUnlock& p) { p.SkipTransition(); });
    ops["CloseUpgradedView"] = OnNewUnlock([](ui::UI_NewUnlock& p) { p.CloseUpgradedView(); });
    // The collection: the main menu opens the tabbed view; the combined view has its own.
    ops["OpenCollection"] = OnCollection([](ui::UI_UpgradePanel& p) { p.ShowPopup(); });
    ops["OpenCollectionPanel"] = OnCollection([](ui::UI_UpgradePanel& p) { p.BUTTON_OpenPanel(); });
    ops["CloseCollection"] = OnCollection([](ui::UI_UpgradePanel& p) { p.BUTTON_ClosePanel(); });
    ops["SwitchCollectionTab"] = OnCollection([](ui::UI_UpgradePanel& p) { p.BUTTON_SwitchTab(); });
    ops["CollectionTabMelee"] =
        OnCollection([](ui::UI_UpgradePanel& p) { p.BUTTON_SwitchTabs(true); });
    ops["CollectionTabProjectile"] =
        OnCollection([](ui::UI_UpgradePanel& p) { p.BUTTON_SwitchTabs(false); });
    // The reward of the collection's rewarded unlock-all button.
    ops["UnlockAll"] = OnCollection([](ui::UI_UpgradePanel& p) { p.UnlockAll(); });
    ops["showSettings"] = OnSettings([](ui::SettingsPanel& p) { p.showSettings(); });
    ops["CloseSettings"] = OnSettings([](ui::SettingsPanel& p) { p.close(); });
    ops["VibBtn"] = OnSettings([](ui::SettingsPanel& p) { p.VibBtn(); });
    ops["SoundBtn"] = OnSettings([](ui::SettingsPanel& p) { p.SoundBtn(); });
    ops["PrivacyPolicyLink"] = OnSettings([](ui::SettingsPanel& p) { p.PrivacyPolicyLink(); });
    // Makes Rate_1 to Rate_5. The star count is captured by value, since the loop variable is gone
    // when the button is pressed; a reference to it would dangle.
    for (int stars = 1; stars <= 5; ++stars) {
        ops["Rate_" + std::to_string(stars)] = [stars] {
            if (monetization::FakeRating* rating = monetization::FakeRating::instance.Get()) {
                rating->Rate(stars);
            }
        };
    }
    // The panel may be put off; it is offered again at the next load of its level.
    ops["CloseRatePopup"] = [] {
        // Only the popup is hidden. Rate is not called, so no number of stars is passed on by this
        // button.
        if (monetization::FakeRating* rating = monetization::FakeRating::instance.Get()) {
            engine::SetActive(rating->Popup, false);
        }
    };
    ops["promoClick"] = OnLive<monetization::CrossProm>([](auto& p) { p.promoClick(); });
    ops["VisitWebsite"] = OnLive<monetization::PrivacyPolicyBtn>([](auto& p) { p.VisitWebsite(); });
    ops["ToggleBattleSpeed"] = OnLive<flow::BattleSpeed>([](auto& s) { s.ToggleSpeed(); });
    ops["SkipBattle"] = OnLive<flow::BattleSpeed>([](auto& s) { s.Skip(); });
    return ops;
}

// Builds a complete set of roots that belongs to the caller and leaves the templates in the
// content as they are. LoadGameplay calls it once and throws the result away, so nothing here may
// count on the roots ever being added to a scene.
std::vector<std::unique_ptr<SceneObject>> GameplaySceneBuilder::BuildRoots(
    const GameContent& content) {
    // A view of the gameplay JSON held by the content; the helpers read their tuning values
    // through it, and it names the file in their errors.
    engine::DataNode data(content.gameplayFile, content.gameplayJson);
    std::vector<std::unique_ptr<SceneObject>> roots;

    auto sound = SceneObject::Create("SoundManager");
    auto& soundManager = sound->AddComponent<services::SoundManager>();
    // Two sources on one object, one for single sounds and one for the looping background, so each
    // has its own volume. They are told apart only by the references set below, since their type
    // is the same.
    auto& oneShotSound = sound->AddComponent<engine::AudioSource>();
    oneShotSound.SetVolume(content.sounds.oneShotVolume);
    auto& bgSound = sound->AddComponent<engine::AudioSource>();
    bgSound.SetVolume(content.sounds.bgVolume);
    bgSound.SetLoop(true);
    soundManager.soundData = content.sounds.soundData;
    soundManager.OneShotSound = &oneShotSound;
    soundManager.BgSound = &bgSound;
    roots.push_back(std::move(sound));

    auto particles = SceneObject::Create("ParticleManager");
    particles->AddComponent<services::ParticleManager>().particleData =
        content.particles.particleData;
    roots.push_back(std::move(particles));

    // The template is const and is copied for each scene; the component is then added to the copy,
    // so a second load starts again from a bare template.
    auto fader = engine::World::Clone(*content.fader);
    auto& sceneFader = fader->AddComponent<services::SceneFader>();
    sceneFader.fadeTime = content.fadeTime;
    sceneFader.fadeImage =
        &RequireComponent<engine::Image>(*fader, "FadeImage", data.Child("fader"));
    roots.push_back(std::move(fader));

    auto ads = engine::World::Clone(*content.ads);
    auto& adsUtility = ads->AddComponent<monetization::AdsUtility>();
    adsUtility.adLoadingDuration = content.adLoadingDuration;
    adsUtility.loadingAdFillBar =
        &RequireComponent<engine::Image>(*ads, "AdLoadingFillBar", data.Child("ads"));
    roots.push_back(std::move(ads));
    roots.push_back(BuildAdBlocker(data, content));

    auto arenas = SceneObject::Create("Arenas");
    std::vector<engine::Ref<SceneObject>> arenaRefs;
    for (const auto& a : content.arenas) {
        // AddChild returns the clone inside the tree. These references go to the level flow
        // further down, in the order of the data's arenas.
        arenaRefs.emplace_back(&arenas->AddChild(engine::World::Clone(*a)));
    }
    roots.push_back(std::move(arenas));

    // The cameras are grouped under one root so that the four lookups below search only among
    // them.
    auto cameras = SceneObject::Create("Cameras");
    for (const auto& c : content.cameras) {
        cameras->AddChild(engine::World::Clone(*c));
    }
    engine::DataNode camData = data;
    auto& mainCamera = RequireComponent<engine::Camera>(*cameras, "MainCamera", camData);
    // The tag is set here and not in the data, so that the object named MainCamera is the one
    // found by that tag.
    mainCamera.GetSceneObject().SetTag(engine::Camera::MainTag);
    auto& mmCam = RequireComponent<engine::CameraShake>(*cameras, "MMCam", camData);
    SceneObject& gpCam = NodeBuilder::Require(*cameras, "GPCam", camData);
    SceneObject& unlockCam = NodeBuilder::Require(*cameras, "UnlockCam", camData);

    auto confetti = engine::World::Clone(*content.confetti);
    // Looked up on the root object itself, so the particle system has to sit there in the data.
    // The raw pointer stays good when the owning pointer is moved into the list at the end.
    auto* confettiSystem = confetti->GetComponent<engine::ParticleSystem>();
    if (!confettiSystem) {
        data.Fail("confetti", "needs a particle system");
    }

    auto ui = engine::World::Clone(*content.ui);
    engine::DataNode uiData = data.Child("ui");

    // The rating and tutorial objects are made bare here and filled in by BuildRating and
    // BuildTutorial later. The tutorial is needed sooner, because the level flow takes a reference
    // to it.
    auto rating = SceneObject::Create("FakeRating");
    auto& fakeRating = rating->AddComponent<monetization::FakeRating>();

    auto tutorialObject = SceneObject::Create("Tutorial");
    auto& tutorial = tutorialObject->AddComponent<ui::Tutorial_Control>();

    auto evolution = SceneObject::Create("CharacterEvolution");
    evolution->AddComponent<battle::CharacterEvolution>();

    auto battlefield = SceneObject::Create("Battlefield");
    SceneObject& ground = battlefield->AddChild(engine::World::Clone(*content.ground));
    SceneObject& playerGrid = battlefield->AddChild(engine::World::Clone(*content.playerGrid));
    SceneObject& enemyGrid = battlefield->AddChild(engine::World::Clone(*content.enemyGrid));
    SceneObject& portal = battlefield->AddChild(engine::World::Clone(*content.portal));
    SceneObject& finish = battlefield->AddChild(engine::World::Clone(*content.enemyFinishPoint));

    auto playerObject = SceneObject::Create("PlayerController");
    // AddTo has to supply the controller's companions as well: the referee, the shop and the
    // dragger are dereferenced below without a test.
    auto& player = battle::PlayerController::AddTo(*playerObject);
    player.PlayerGrid = playerGrid.GetComponent<battle::GridController>();
    player.AiGrid = enemyGrid.GetComponent<battle::GridController>();
    // Copies of the catalogue lists; their entries point at unit templates owned by the content,
    // so the content has to outlive the scene.
    player.ToysList_Melee = content.catalogue.melee;
    player.ToysList_Projectile = content.catalogue.projectile;
    player.ToysList_Bosses = content.catalogue.bosses;
    player.preparationShake = &mmCam;
    battle::BattleReferee& referee = *player.referee;
    referee.finalPortal = &portal;
    referee.enemyFinishPoint = &finish;
    referee.arenaFloor = ground.GetComponent<engine::BoxCollider>();
    referee.Battle_Btn = &NodeBuilder::Require(*ui, "Battle_Btn", uiData);
    // References into the shop itself, so the buttons and price texts set below land in the shop
    // and not in a copy.
    battle::ShopFamily& melee = player.shop->Of(battle::PlayerWeapon::Melee);
    battle::ShopFamily& projectile = player.shop->Of(battle::PlayerWeapon::Projectile);
    melee.button = &NodeBuilder::Require(*ui, "SpawnMelee_Btn", uiData);
    projectile.button = &NodeBuilder::Require(*ui, "SpawnProjectile_Btn", uiData);
    melee.videoButton = &NodeBuilder::Require(*ui, "FreeSpawnMelee_Btn", uiData);
    projectile.videoButton = &NodeBuilder::Require(*ui, "FreeSpawnProjectile_Btn", uiData);
    melee.priceText = &RequireComponent<engine::Text>(*ui, "SpawnPrizeMelee_Text", uiData);
    projectile.priceText =
        &RequireComponent<engine::Text>(*ui, "SpawnPrizeProjectile_Text", uiData);
    battle::GridDragger& dragger = *player.dragger;
    engine::DataNode controllerData = data.Child("playerController");
    controllerData.AllowOnly({"touchLayers", "ObjDragOffset"});
    // The ray can hit only these layers. A grid cell is on the GridPoint layer, so that name has
    // to be in the data's list for cells to be found.
    dragger.Layer = LayerMask(content, controllerData, "touchLayers");
    dragger.ObjDragOffset = controllerData.Vec3("ObjDragOffset");
    dragger.Cam = &mainCamera;
    engine::DataNode highlightData = data.Child("placementHighlight");
    SceneObject& highlight = battlefield->AddChild(BuildHighlight(highlightData));
    dragger.PlacementGrid = &highlight.GetTransform();
    // Reads the look's name from the data again, the same key BuildHighlight used to name the
    // child, so renaming it in the data needs no change here.
    dragger.PlacementGridGreen =
        &NodeBuilder::Require(highlight, highlightData.Child("green").String("name"), highlightData)
             .GetTransform();
    dragger.PlacementGridRed =
        &NodeBuilder::Require(highlight, highlightData.Child("red").String("name"), highlightData)
             .GetTransform();

    // The run's device fitting; a handler from an earlier scene keeps the run's and this goes.
    auto performance = SceneObject::Create("PerformanceHandler");
    performance->AddComponent<services::PerformanceHandler>();
    roots.push_back(std::move(performance));

    auto gmObject = SceneObject::Create("GameManager");
    auto& gm = gmObject->AddComponent<flow::GameManager>();
    gm.CanTest = content.canTest;
    gm.LevelID = content.levelId;
    gm.Levels = content.levels;
    // The arena clones themselves, not the templates: the level flow switches between objects that
    // are part of this scene.
    gm.AllLevels = arenaRefs;
    gm.player = &player;
    gm.tutorial = &tutorial;
    gm.MainCamera = &mainCamera;
    gm.MMCam = &mmCam;
    gm.GPCam = &gpCam;
    gm.UnlockCam = &unlockCam;
    gm.FinishConfiti = confettiSystem;
    // The screens are set before the feature helpers run, because BuildBattleSpeed copies two of
    // them and the tutorial takes the spawn buttons from here.
    gm.MainMenuScreen = &NodeBuilder::Require(*ui, "MainMenuScreen", uiData);
    gm.GamePlayScreen = &NodeBuilder::Require(*ui, "GamePlayScreen", uiData);
    gm.LevelCompleteScreen = &NodeBuilder::Require(*ui, "LevelCompleteScreen", uiData);
    gm.FailScreen = &NodeBuilder::Require(*ui, "FailScreen", uiData);
    gm.TouchFeild = &NodeBuilder::Require(*ui, "TouchFeild", uiData);
    // The touch component is added here and not by the data, and sits on the object that receives
    // the touches.
    gm.TouchFeild->AddComponent<battle::FixedTouchField>();
    gm.ShopPanel = &NodeBuilder::Require(*ui, "ShopPanel", uiData);
    gm.SpawnBtnGroup = &NodeBuilder::Require(*ui, "SpawnBtnGroup", uiData);
    gm.coinsText = &RequireComponent<engine::Text>(*ui, "coinsText", uiData);
    // The balance label follows the wallet by itself.
    gm.coinsText->GetSceneObject().AddComponent<ui::CoinsLabel>().label = gm.coinsText;
    for (const std::string& dot : content.levelDotNames) {
        gm.levelDots.emplace_back(&NodeBuilder::Require(*ui, dot, data.Child("ui")));
    }
    SceneObject& keyBarObject = NodeBuilder::Require(*ui, "KeyBar", uiData);
    auto& keyBar = keyBarObject.AddComponent<ui::KeyBar>();
    for (const std::string& key : content.keyIconNames) {
        // Searched inside the key bar only, so another object with the same name elsewhere in the
        // UI cannot be picked by mistake.
        keyBar.keys.emplace_back(&NodeBuilder::Require(keyBarObject, key, uiData));
    }
    gm.m_Keybar = &keyBar;

    // Has to come before BuildCollection, which shares its models, and before the tutorial flow
    // and the dragger get their references to the panel. The cameras and the skip area are set
    // afterwards because the helper is not given them.
    ui::UI_NewUnlock& unlock = BuildNewUnlock(*ui, uiData, data, content, roots);
    unlock.MainCamera = &mainCamera;
    unlock.MMCam = &mmCam;
    unlock.UnlockCam = &unlockCam;
    unlock.SkipArea = &NodeBuilder::Require(*ui, "RevealSkip", uiData);
    // Through this reference the dragger hands a new character to the panel, and OnNewUnlock finds
    // the panel by the same way.
    dragger.NewUnlockPanel = &unlock;
    BuildCollection(data, content, unlock, roots);
    // The fly-out needs both the reward panel returned here and the counters that BuildCoinTexts
    // adds, so it comes third.
    ui::UI_XRewardPanel& rewardPanel = BuildRewardPanel(*ui, uiData, data);
    BuildCoinTexts(*ui, uiData, data, mainCamera);
    BuildCoinFlyOut(*ui, uiData, data, rewardPanel);
    BuildBossBar(*ui, uiData, data, player, roots);
    BuildTutorial(tutorial, *ui, uiData, data);
    tutorial.SpawnBtnGroup = gm.SpawnBtnGroup;
    // On the same object as the tutorial's display component, so hiding or destroying that object
    // affects both.
    auto& tutorialFlow = tutorialObject->AddComponent<flow::TutorialFlow>();
    tutorialFlow.player = &player;
    tutorialFlow.tutorial = &tutorial;
    tutorialFlow.unlockPanel = &unlock;
    tutorialFlow.SpawnBtnGroup = gm.SpawnBtnGroup;
    BuildBattleSpeed(*ui, uiData, data, gm, referee, roots);
    BuildSettings(*ui, uiData, data);
    BuildLevelLabel(*ui, uiData, data);
    BuildRating(fakeRating, *ui, uiData, data, roots);
    BuildMenuExtras(*ui, uiData, data);

    // The remaining roots are handed over only now, since the helpers above still used them
    // through their local pointers; after these moves those locals are empty. The list's order is
    // the order in which the scene receives them.
    roots.push_back(std::move(evolution));
    roots.push_back(std::move(battlefield));
    roots.push_back(std::move(cameras));
    roots.push_back(std::move(confetti));
    roots.push_back(std::move(ui));
    roots.push_back(std::move(rating));
    roots.push_back(std::move(tutorialObject));
    roots.push_back(std::move(playerObject));
    roots.push_back(std::move(gmObject));
    return roots;
}

// The roots are complete before AddRoots is called: if building throws, the scene has not been
// given a part of them.
void GameplaySceneBuilder::Build(engine::Scene& scene, const GameContent& content) {
    scene.AddRoots(BuildRoots(content));
}

}  // namespace content
