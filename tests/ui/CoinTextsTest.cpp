/*
 * Tests the two ways coins show on screen: the texts that pop up where a hit lands, and the label
 * that counts up to a new balance. CoinTexts builds a small scene and steps it frame by frame,
 * recording every request the fly-out announces; CoinTextsInBattle adds an army, so that hits
 * arrive through its referee. CoinCounter drives counters through the static start and target
 * values that all of them share, and these must be put back around each test. Times are game time
 * from the headless host, so the checks depend on frames stepped and not on the real clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../support/Frame.h"
#include "battle/BattleReferee.h"
#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "engine/Camera.h"
#include "engine/EventRecorder.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "ui/UIUpdate.h"
#include "ui/UI_CoinTextPrefeb.h"
#include "ui/UI_CoinsText.h"

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using ui::UI_CoinsText;
using ui::UI_CoinTextPrefeb;
using ui::UIUpdate;

// A canvas with the fly-out's layer and its hidden text template, and the main camera at the
// origin looking down +z, as the gameplay scene has them.
class CoinTexts : public ::testing::Test {
protected:
    engine::World world;
    // Declared after the world it refers to, so it is destroyed first.
    engine::HeadlessHost host{world};
    UI_CoinsText* fly = nullptr;
    engine::Camera* camera = nullptr;
    // Kept so that the counts can tell the template from its copies, which sit on the same layer
    // and carry the same component.
    const SceneObject* templateObject = nullptr;
    engine::EventRecorder<UI_CoinsText::Request> requests;

    void SetUp() override {
        // A fixed seed gives the scatter of the texts the same values on every run.
        engine::Random::Seed(5);
        engine::Log::BeginCapture();
        auto cameraObject = SceneObject::Create("MainCamera");
        cameraObject->SetTag(engine::Camera::MainTag);
        camera = &cameraObject->AddComponent<engine::Camera>();
        // The camera goes in before the canvas, so it is already in the world when the fly-out
        // arrives and takes it.
        world.Add(std::move(cameraObject));

        auto canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::RectTransform>().SetStretch();
        SceneObject& layer = canvas->AddChild(SceneObject::Create("CoinTexts"));
        layer.AddComponent<engine::RectTransform>().SetStretch();
        SceneObject& templ = layer.AddChild(SceneObject::Create("CoinText"));
        templ.AddComponent<engine::RectTransform>().sizeDelta = {220, 80};
        auto& prefeb = templ.AddComponent<UI_CoinTextPrefeb>();
        prefeb.CollectedCash =
            &templ.AddChild(SceneObject::Create("CollectedCash")).AddComponent<engine::Text>();
        // The template stays inactive, so any active child of the layer is a copy in use.
        templ.SetActive(false);
        templateObject = &templ;
        fly = &layer.AddComponent<UI_CoinsText>();
        fly->Prefeb = &prefeb;
        // Followed before the canvas enters the world, so no request can be missed.
        requests.Follow(fly, &UI_CoinsText::requested);
        world.Add(std::move(canvas));
        host.StepFrame();
    }

    void TearDown() override { engine::Log::EndCapture(); }

    // Copies of the template on the layer (the template itself not counted).
    int Texts() const {
        int n = 0;
        for (const auto& child : fly->GetSceneObject().Children()) {
            // The condition adds 1 or 0. Hidden copies count as well, so the total shows how many
            // texts were ever made and still exist.
            n += child->GetComponent<UI_CoinTextPrefeb>() && child.get() != templateObject;
        }
        return n;
    }
    // Slots that hold a living text, whether it is showing or waiting to be reused.
    int FilledSlots() const {
        int n = 0;
        for (const auto& slot : fly->Pool) {
            n += static_cast<bool>(slot);
        }
        return n;
    }
    // A hit straight ahead of the camera, which lands at the centre of the screen apart from the
    // scatter.
    void Hit(const char* text = "15K") { fly->Spawn({0, 0, 10}, text); }
};

TEST_F(CoinTexts, TheFlyOutRegistersOnceAndTakesTheMainCamera) {
    EXPECT_EQ(UI_CoinsText::Instance.Get(), fly);
    EXPECT_EQ(fly->cam.Get(), camera);
    auto second = SceneObject::Create("Second");
    auto& other = second->AddComponent<UI_CoinsText>();
    world.Add(std::move(second));
    EXPECT_EQ(UI_CoinsText::Instance.Get(), fly) << "the first live one stays";
    world.Destroy(&fly->GetSceneObject());
    host.StepFrame();
    // The second fly-out is still alive here but does not step in: the instance goes empty with
    // the one that registered.
    EXPECT_FALSE(UI_CoinsText::Instance);
    (void)other;
}

TEST_F(CoinTexts, ATextGrowsHoldsShrinksAndGoesOffAtNineTenths) {
    Hit("22.5K");
    UI_CoinTextPrefeb* text = fly->Pool[0].Get();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->CollectedCash->text, "22.5K");
    EXPECT_TRUE(text->GetSceneObject().ActiveSelf());
    // The text starts at scale zero and only grows from the next frame on.
    EXPECT_EQ(text->GetTransform().LocalScale().x, 0.0f);

    // Each change of the text's state, with the time since the hit.
    struct Note {
        std::string what;
        double at;
    };
    std::vector<Note> notes;
    std::string state = "growing";
    const double start = engine::Time::GameTime();
    // 70 frames are about 1.17 s, enough to pass the last change at 0.9 s and to notice any change
    // after it.
    for (int i = 0; i < 70; ++i) {
        host.StepFrame();
        float s = text->GetTransform().LocalScale().x;
        std::string now = state;
        // Being switched off is checked first, as it can follow any state. The other states are
        // only reached in order, so a text that skipped one would leave a shorter list of notes.
        if (!text->GetSceneObject().ActiveSelf()) {
            now = "off";
        } else if (state == "growing" && s >= 1.0f) {
            now = "held";
        } else if (state == "held" && s < 1.0f) {
            now = "shrinking";
        } else if (state == "shrinking" && s <= 0.0f) {
            now = "gone";
        }
        if (now != state) {
            notes.push_back({now, engine::Time::GameTime() - start});
            state = now;
        }
    }
    // So 0.3 s of growing, 0.3 s at full size, 0.2 s of shrinking, and 0.1 s at scale zero before
    // the object goes off.
    const std::vector<Note> expected = {
        {"held", 0.3}, {"shrinking", 0.6}, {"gone", 0.8}, {"off", 0.9}};
    ASSERT_EQ(notes.size(), expected.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].what, expected[i].what);
        // Changes are only seen at the end of a frame, so the times may be off by two and a half
        // frames, about 0.04 s.
        EXPECT_NEAR(notes[i].at, expected[i].at, 2.5 * FrameTime) << notes[i].what;
    }
}

TEST_F(CoinTexts, ThePoolFillsOneSlotAtATimeAndASixthTextStaysOutsideIt) {
    // Hits far apart reuse the first text and never fill a second slot.
    for (int i = 0; i < 3; ++i) {
        Hit();
        // A second is longer than the 0.9 s a text lasts, so the text is off and free before the
        // next hit.
        host.AdvanceSeconds(1.0);
    }
    EXPECT_EQ(FilledSlots(), 1);
    EXPECT_EQ(Texts(), 1);

    // A burst: five texts fill the pool, the sixth is made outside it.
    std::vector<const UI_CoinTextPrefeb*> firstBurst;
    // Six hits a frame apart take 0.1 s, so none of the earlier texts is off yet and each hit
    // needs another one.
    for (int i = 0; i < 6; ++i) {
        Hit();
        host.StepFrame();
    }
    EXPECT_EQ(FilledSlots(), 5);
    EXPECT_EQ(fly->ExtraTexts(), 1);
    EXPECT_EQ(Texts(), 6);
    for (const auto& slot : fly->Pool) {
        firstBurst.push_back(slot.Get());
    }

    // After 0.9 s the pool's texts come back; nothing new is made, the extra one stays off.
    host.AdvanceSeconds(1.0);
    for (int i = 0; i < 5; ++i) {
        Hit();
    }
    EXPECT_EQ(Texts(), 6);
    EXPECT_EQ(fly->ExtraTexts(), 1);
    int active = 0;
    for (const auto& child : fly->GetSceneObject().Children()) {
        active += child->ActiveSelf();
    }
    EXPECT_EQ(active, 5) << "the five pooled texts, neither the extra one nor the template";
    for (size_t i = 0; i < fly->Pool.size(); ++i) {
        // The same objects in the same slots: the pool was reused and not rebuilt.
        EXPECT_EQ(fly->Pool[i].Get(), firstBurst[i]);
    }
    EXPECT_FALSE(templateObject->ActiveSelf()) << "the template itself is never shown";
}

TEST_F(CoinTexts, BurstsBeyondThePoolReuseTheirExtraTextsOnceOff) {
    // Bursts of seven, each past the pool by two, again and again as in a long battle: the
    // two extra texts of the first burst serve every later one.
    for (int burst = 0; burst < 4; ++burst) {
        // Seven frames are about 0.12 s, so all seven texts of a burst show at the same time: five
        // from the pool and two extra.
        for (int i = 0; i < 7; ++i) {
            Hit();
            host.StepFrame();
        }
        EXPECT_EQ(Texts(), 7) << "burst " << burst;
        EXPECT_EQ(fly->ExtraTexts(), 2) << "burst " << burst;
        int active = 0;
        for (const auto& child : fly->GetSceneObject().Children()) {
            active += child->ActiveSelf();
        }
        EXPECT_EQ(active, 7) << "every text of the burst shows, burst " << burst;
        host.AdvanceSeconds(1.0);
    }
}

TEST_F(CoinTexts, ADestroyedTextLeavesAnEmptySlotThatIsFilledAgain) {
    Hit();
    host.AdvanceSeconds(1.0);
    // A reference that empties itself when its object is destroyed, which a plain pointer would
    // not do.
    engine::Ref<UI_CoinTextPrefeb> old = fly->Pool[0];
    world.Destroy(&fly->Pool[0]->GetSceneObject());
    host.StepFrame();
    ASSERT_FALSE(old);
    // The pool has to see that its first slot is empty and make a new copy there, instead of
    // reusing a text that is gone.
    Hit();
    ASSERT_TRUE(fly->Pool[0]);
    EXPECT_TRUE(fly->Pool[0]->GetSceneObject().ActiveSelf());
    EXPECT_EQ(FilledSlots(), 1);
}

TEST_F(CoinTexts, ATextSitsWithinTenPixelsOfItsHitOnScreen) {
    struct Case {
        Vec3 hit;
    };
    const Case cases[] = {{{0, 0, 10}}, {{2, 1, 8}}, {{-3, -2, 12}}};
    for (const Case& c : cases) {
        fly->Spawn(c.hit, "1K");
        const UI_CoinsText::Request& r = requests.Values().back();
        // Where the hit would land without scatter; the difference to the request is the scatter
        // alone.
        Vec3 exact = camera->WorldToScreenPoint(c.hit);
        Vec2 offset{r.screenPoint.x - exact.x, r.screenPoint.y - exact.y};
        EXPECT_LE(offset.Length(), UI_CoinsText::Scatter + 1e-3f);
        EXPECT_EQ(fly->rand.z, 0.0f);
        // The random vector is scaled by ten pixels: with x at 0.5 the text sits 5 pixels to the
        // right of the hit.
        EXPECT_NEAR(offset.x, fly->rand.x * 10.0f, 1e-3f);
        // The layer fills the canvas at scale 1 on the reference screen: pixels are units.
        const UI_CoinTextPrefeb* text = nullptr;
        // Only one frame passes between the cases, so earlier texts are still active. The pool
        // fills from the front, which makes the last active slot the newest text; hence no break
        // in this loop.
        for (const auto& slot : fly->Pool) {
            if (slot && slot->GetSceneObject().ActiveSelf()) {
                text = slot.Get();
            }
        }
        ASSERT_NE(text, nullptr);
        engine::Rect rect =
            text->GetSceneObject().GetComponent<engine::RectTransform>()->WorldRect();
        EXPECT_NEAR(rect.Center().x, r.screenPoint.x, 0.01f);
        EXPECT_NEAR(rect.Center().y, r.screenPoint.y, 0.01f);
        host.StepFrame();
    }
    // Screen centre for the hit straight ahead.
    EXPECT_NEAR(camera->WorldToScreenPoint({0, 0, 10}).x, 540.0f, 0.5f);
}

TEST_F(CoinTexts, TextsOverOneSpotStackUpInsteadOfCoveringEachOther) {
    // All offsets below are measured from this point, the unscattered place of every hit of the
    // burst.
    const Vec3 exact = camera->WorldToScreenPoint({0, 0, 10});
    auto offset = [&](const UI_CoinsText::Request& r) {
        return Vec2{r.screenPoint.x - exact.x, r.screenPoint.y - exact.y};
    };
    // A burst over one target, as on a boss: every text shows, none covers another.
    for (int i = 0; i < 4; ++i) {
        Hit("30K");
        host.StepFrame();
    }
    std::vector<engine::Rect> rects;
    for (const auto& slot : fly->Pool) {
        if (slot && slot->GetSceneObject().ActiveSelf()) {
            rects.push_back(
                slot->GetSceneObject().GetComponent<engine::RectTransform>()->WorldRect());
        }
    }
    ASSERT_EQ(rects.size(), 4u);
    for (size_t a = 0; a < rects.size(); ++a) {
        for (size_t b = a + 1; b < rects.size(); ++b) {
            const Vec2 apart = rects[a].Center() - rects[b].Center();
            // Two texts count as apart when their centres differ by half a width across or by a
            // full height up or down.
            EXPECT_TRUE(std::abs(apart.x) >= rects[a].Size().x * 0.5f ||
                        std::abs(apart.y) >= rects[a].Size().y - 1e-3f)
                << a << " and " << b << " overlap";
        }
    }
    // Upwards from the hit, never sideways.
    for (const auto& r : requests.Values()) {
        EXPECT_LE(std::abs(offset(r).x), UI_CoinsText::Scatter + 1e-3f);
        // A text may sit below the hit by the scatter at most, while there is no bound above it,
        // where the stack grows.
        EXPECT_GE(offset(r).y, -UI_CoinsText::Scatter - 1e-3f);
    }
    // A hit far to the side keeps its own place.
    fly->Spawn({3, 0, 10}, "1K");
    const Vec3 side = camera->WorldToScreenPoint({3, 0, 10});
    const UI_CoinsText::Request& far = requests.Values().back();
    EXPECT_LE(Vec2(far.screenPoint.x - side.x, far.screenPoint.y - side.y).Length(),
              UI_CoinsText::Scatter + 1e-3f);
    // Once the burst is off, the spot is free again.
    host.AdvanceSeconds(1.0);
    // The new text is back at the hit itself and no longer on top of the earlier stack.
    Hit("30K");
    EXPECT_LE(offset(requests.Values().back()).Length(), UI_CoinsText::Scatter + 1e-3f);
}

// A crowd of hits (hundreds of units fighting at once) shows at most MaxTexts texts: the hits
// beyond are only noted, and no more texts are made for them, then or later.
TEST_F(CoinTexts, ACrowdOfHitsShowsNoMoreThanTheMostTexts) {
    const int crowd = static_cast<int>(UI_CoinsText::MaxTexts) + 20;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The recorder keeps the requests of the earlier round, so each round is measured from its
        // own start.
        const std::size_t noted = requests.Values().size();
        // No frame is stepped between these hits, so no text can go off and be reused within the
        // crowd.
        for (int i = 0; i < crowd; ++i) {
            Hit();
        }
        host.StepFrame();
        EXPECT_EQ(requests.Values().size(), noted + static_cast<std::size_t>(crowd));
        EXPECT_EQ(Texts(), static_cast<int>(UI_CoinsText::MaxTexts));
        int active = 0;
        for (const auto& child : fly->GetSceneObject().Children()) {
            active += child->ActiveSelf();
        }
        EXPECT_EQ(active, static_cast<int>(UI_CoinsText::MaxTexts));
        host.AdvanceSeconds(1.0);
    }
}

TEST_F(CoinTexts, WithoutATemplateAHitIsOnlyNoted) {
    // With no template there is nothing to copy, but the request is still announced for each hit.
    fly->Prefeb = nullptr;
    Hit("5K");
    Hit("5K");
    ASSERT_EQ(requests.Values().size(), 2u);
    EXPECT_EQ(requests.Values()[1].text, "5K");
    EXPECT_EQ(Texts(), 0);
    // The missing template is reported in the log, which has been captured since SetUp.
    EXPECT_FALSE(engine::Log::Captured().empty());
}

// The same layer with an army whose battle announces its hits, as in the gameplay scene.
class CoinTextsInBattle : public CoinTexts {
protected:
    battle::BattleReferee* referee = nullptr;

    void SetUp() override {
        world.Prefs().SetInt("Tutorial", 1);
        auto army = SceneObject::Create("PlayerController");
        referee = battle::PlayerController::AddTo(*army).referee.Get();
        // The army enters the world before the base SetUp adds the fly-out, so its referee is
        // already there to be listened to.
        world.Add(std::move(army));
        CoinTexts::SetUp();
    }

    battle::ObjProperties& Unit(battle::PlayerType side) {
        auto o = SceneObject::Create(side == battle::PlayerType::AI ? "Enemy" : "Ally");
        auto& unit = o->AddComponent<battle::ObjProperties>();
        // The side is set before the unit enters the world, so it never takes part with the
        // default one.
        unit._PlayerType = side;
        world.Add(std::move(o));
        return unit;
    }
};

TEST_F(CoinTextsInBattle, AHitOnAnEnemyShowsItsPrizeWhereItLandedAndOneOnTheArmyShowsNothing) {
    battle::ObjProperties& ally = Unit(battle::PlayerType::Player);
    battle::ObjProperties& enemy = Unit(battle::PlayerType::AI);
    // The prize of 45000 is shown in the short format, and the request carries the point of the
    // hit unchanged.
    referee->ReportHit({&ally, &enemy, 20, 45000, {2, 1, 8}});
    ASSERT_EQ(requests.Values().size(), 1u);
    EXPECT_EQ(requests.Values()[0].text, "45K");
    EXPECT_EQ(requests.Values()[0].worldPoint, (Vec3{2, 1, 8}));
    EXPECT_EQ(Texts(), 1);

    referee->ReportHit({&enemy, &ally, 20, 0, {0, 0, 10}});
    // Still one request: the hit on the army's own unit added none.
    EXPECT_EQ(requests.Values().size(), 1u);

    // Gone with its layer, the fly-out no longer listens.
    world.Destroy(&fly->GetSceneObject());
    host.StepFrame();
    EXPECT_EQ(referee->OnHit.ListenerCount(), 0u);
    // A hit reported with the fly-out destroyed must still run through without reaching it.
    referee->ReportHit({&ally, &enemy, 20, 15000, {0, 0, 10}});
}

// A coin label with a counter, and a probe of every text it shows with the time it appeared.
class CoinCounter : public ::testing::Test {
protected:
    engine::World world;
    engine::HeadlessHost host{world};

    struct Shown {
        std::string text;
        double at;
    };

    void SetUp() override {
        // Both values are static, so they outlive the counters. Without the reset, one test's
        // leftover target would start a count in the next.
        UIUpdate::oldvalue = 0;
        UIUpdate::newValue = 0;
    }
    void TearDown() override {
        UIUpdate::oldvalue = 0;
        UIUpdate::newValue = 0;
    }

    UIUpdate& AddCounter(float delay = 0.0f, float speed = 1.0f, int32_t threshold = 50) {
        auto o = SceneObject::Create("CoinsTotal_Text");
        auto& label = o->AddComponent<engine::Text>();
        auto& counter = o->AddComponent<UIUpdate>();
        // The label and the settings are filled in before the object enters the world, where the
        // counter first runs.
        counter.Text = &label;
        counter.Delay = delay;
        counter.Speed = speed;
        counter.threshold = threshold;
        world.Add(std::move(o));
        return counter;
    }

    // Runs `seconds` and returns each new text of the label with the time since the start.
    std::vector<Shown> Watch(const UIUpdate& counter, double seconds) {
        std::vector<Shown> out;
        std::string last = counter.Text->text;
        const double start = engine::Time::GameTime();
        // The 0.5 rounds to the nearest frame. The float 1/60 lies slightly above the exact value,
        // so 2 s come to 119.99999 frames, which a plain cast would cut to 119 instead of 120.
        for (int i = 0; i < static_cast<int>(seconds / FrameTime + 0.5); ++i) {
            host.StepFrame();
            // Only a change of the text is noted, so writing the same text again does not show up.
            if (counter.Text->text != last) {
                last = counter.Text->text;
                out.push_back({last, engine::Time::GameTime() - start});
            }
        }
        return out;
    }
};

TEST_F(CoinCounter, EnablingShowsTheBalanceInTheShortFormat) {
    struct Case {
        int32_t coins;
        const char* shown;
    };
    // The format keeps one decimal, rounded, and drops it when it is zero: 1250000 becomes 1.3M
    // and 15000 becomes 15K.
    const Case cases[] = {{0, "0"},       {750, "750"},     {999, "999"},      {1000, "1K"},
                          {15000, "15K"}, {22500, "22.5K"}, {1250000, "1.3M"}, {2000000000, "2B"}};
    UIUpdate& counter = AddCounter();
    for (const Case& c : cases) {
        core::GameData::SetCoins(c.coins);
        // The label takes the balance when it is enabled, so each case switches the object off and
        // on again.
        counter.GetSceneObject().SetActive(false);
        counter.GetSceneObject().SetActive(true);
        EXPECT_EQ(counter.Text->text, c.shown) << c.coins;
        EXPECT_EQ(counter.lastVisible, c.coins);
    }
}

TEST_F(CoinCounter, WithTargetAndStartEqualTheLabelNeverChanges) {
    core::GameData::SetCoins(1200);
    UIUpdate& counter = AddCounter(0.5f);
    host.StepFrame();
    // A new balance alone does not move the label: a count needs the shared target to differ from
    // the shared start.
    core::GameData::SetCoins(99999);
    EXPECT_TRUE(Watch(counter, 10.0).empty());
    EXPECT_EQ(counter.Text->text, "1.2K");
    EXPECT_EQ(counter.t, 0.0f);
}

TEST_F(CoinCounter, ACountWritesOnlyBigStepsAndEndsOnTheTargetAfterItsPause) {
    struct Case {
        const char* what;
        int32_t from, to;
        float delay, speed;
        int32_t threshold;
        // How many texts the label shows, the target's included.
        size_t writes;
        // When the target's text first appears, from the start; the count ends at delay + 1 s.
        double targetAt;
        // The largest value shown before the target.
        int32_t highestBefore;
    };
    // The value moves by (to - from) * speed each second, and a text is written only when it is
    // more than the threshold above the last one. From 0 to 900 that is 15 a frame: with 300 as
    // threshold about 315 and 630 are shown, then the target. At double speed, 600 comes in steps
    // of 20, so every third frame passes 50 and ten texts appear. At half speed only 300 is
    // reached after 1 s: 105, 210, then the jump to 600.
    const Case cases[] = {
        {"below the threshold", 0, 40, 0.0f, 1.0f, 50, 1, 1.0, 0},
        {"falling shows only the end", 900, 40, 0.25f, 1.0f, 50, 1, 1.25, 0},
        {"steps of more than 300", 0, 900, 0.0f, 1.0f, 300, 3, 1.0, 900},
        {"twice as fast reaches it halfway", 0, 600, 0.0f, 2.0f, 50, 10, 0.5, 600},
        {"half as fast jumps at the end", 0, 600, 0.5f, 0.5f, 100, 3, 1.5, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIUpdate::oldvalue = c.from;
        // Start and target are equal at first, so the counter stays idle until the target is
        // changed below.
        UIUpdate::newValue = c.from;
        core::GameData::SetCoins(c.from);
        UIUpdate& counter = AddCounter(c.delay, c.speed, c.threshold);
        host.StepFrame();
        UIUpdate::newValue = c.to;
        std::vector<Shown> shown = Watch(counter, c.delay + 2.0);
        ASSERT_EQ(shown.size(), c.writes);
        // Every target here is below 1000, so the short format is the plain number and the texts
        // can be read back with stoi.
        EXPECT_EQ(shown.back().text, std::to_string(c.to));
        EXPECT_NEAR(shown.back().at, c.targetAt, 2.5 * FrameTime);
        int32_t last = c.from;
        // The last text is left out, as the target is shown even when the step to it is below the
        // threshold.
        for (size_t i = 0; i + 1 < shown.size(); ++i) {
            int32_t v = std::stoi(shown[i].text);
            EXPECT_GT(v - last, c.threshold) << "a step of " << v - last;
            EXPECT_LE(v, c.highestBefore);
            EXPECT_GE(shown[i].at, c.delay) << "nothing is shown during the pause";
            last = v;
        }
        EXPECT_EQ(UIUpdate::oldvalue, c.to) << "the count is over";
        EXPECT_EQ(counter.lastVisible, c.to);
        // Removed before the next case, as a counter left behind would act on the same shared
        // values.
        world.Destroy(&counter.GetSceneObject());
        host.StepFrame();
    }
}

TEST_F(CoinCounter, CountersShareTheirTargetAndEachWaitsItsOwnPause) {
    // With a threshold of 0 any rise of the value is written, so the labels follow the count
    // closely.
    UIUpdate& quick = AddCounter(0.0f, 1.0f, 0);
    UIUpdate& slow = AddCounter(1.0f, 1.0f, 0);
    host.StepFrame();
    UIUpdate::newValue = 500;
    host.AdvanceSeconds(0.5);
    EXPECT_GT(quick.a, 0);
    EXPECT_EQ(slow.Text->text, "0") << "still pausing";
    EXPECT_GT(slow.d, 0.0f);
    // Now 1.1 s in: the quick count ended at about 1 s, just as the pause of the slow one ran out.
    host.AdvanceSeconds(0.6);
    // The quick one finished and set the shared start: the slow one sees nothing left to do.
    EXPECT_EQ(quick.Text->text, "500");
    EXPECT_EQ(UIUpdate::oldvalue, 500);
    host.AdvanceSeconds(2.0);
    // The slow label keeps its old text for good, since start and target are equal once the quick
    // counter is done.
    EXPECT_EQ(slow.Text->text, "0");
}

TEST_F(CoinCounter, ANewTargetMidCountRestartsFromTheLabelWhenItReadsAsANumber) {
    struct Case {
        int32_t target;
        int32_t newTarget;
        int32_t restartFrom;
    };
    // The first count is stopped halfway; "5K" does not read as a number.
    const Case cases[] = {{800, 100, 400}, {10000, 20000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        UIUpdate::oldvalue = 0;
        UIUpdate::newValue = 0;
        UIUpdate& counter = AddCounter(0.0f, 1.0f, 0);
        host.StepFrame();
        UIUpdate::newValue = c.target;
        while (counter.t < 0.5f) {
            host.StepFrame();
        }
        // Exactly halfway on the label, as the count would show it.
        counter.Text->text = core::GameData::Sortrn(static_cast<float>(c.target / 2));
        counter.coinUpdate(c.newTarget);
        EXPECT_EQ(counter.t, 0.0f);
        EXPECT_EQ(UIUpdate::oldvalue, c.restartFrom);
        EXPECT_EQ(UIUpdate::newValue, c.newTarget);
        world.Destroy(&counter.GetSceneObject());
        host.StepFrame();
    }
    // An idle counter keeps its start.
    UIUpdate::oldvalue = 70;
    UIUpdate::newValue = 70;
    UIUpdate& idle = AddCounter();
    host.StepFrame();
    idle.coinUpdate(90);
    EXPECT_EQ(UIUpdate::oldvalue, 70);
    EXPECT_EQ(UIUpdate::newValue, 90);
}

}  // namespace
