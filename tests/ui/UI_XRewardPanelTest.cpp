/*
 * Drives the reward panel through a headless engine, frame by frame, and checks the arrow's zones,
 * the claim amounts, the ad requests and the scene reload after a payment. The fixture installs a
 * scripted ad service, registers a scene builder and loads the scene. Tests then show the panel
 * with some earnings, place the arrow, click a button and step frames until the effect is visible.
 * Ad results arrive on a later frame, so a click must be followed by a step before the payment can
 * be checked. The wallet and the collected coins are static state outside the scene and are set
 * explicitly.
 */
#include "../support/AdProbe.h"
#include "ui/UI_XRewardPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../support/Frame.h"
#include "app/ServicePump.h"
#include "core/GameData.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Image.h"
#include "flow/GameManager.h"
#include "platform/ScriptedAdService.h"
#include "services/SceneFader.h"
#include "ui/CoinsLabel.h"

namespace {

using engine::SceneObject;
using platform::RewardedOutcome;
using ui::UI_XRewardPanel;

// A "Gameplay" scene with what the panel reaches: a fader, a level flow with its coin label,
// and the level-complete screen (hidden) holding the panel. Every load is counted, so a test
// sees the reload that a claim ends with.
class RewardScene : public ::testing::Test {
protected:
    testsupport::AdProbe ads;
    // Declared before the host, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    engine::World world;
    engine::HeadlessHost host{world};
    // SetUp's own load brings this to 1, so a test that claims once ends with 2.
    int loads = 0;

    // The ad service, log capture and build list must be in place before the load, because the
    // load runs Build. The frame after it lets the new objects start before a test touches them.
    void SetUp() override {
        platform::AdService::SetCurrent(&ads);
        engine::Log::BeginCapture();
        // Rewarded ads close at the start of the next frame, as on a device.
        world.AddSubsystem<app::ServicePump>();
        // The builder runs again on a reload, so m_panel and m_screen then point at the new
        // objects.
        world.SetBuildList({{"Gameplay", [this](engine::Scene& scene) {
                                 ++loads;
                                 Build(scene);
                             }}});
        world.LoadSceneNow(0);
        host.StepFrame();
        ASSERT_TRUE(m_panel);
        core::GameData::SetCoins(1000);
    }

    void TearDown() override { engine::Log::EndCapture(); }

    // The level's earnings come in, then the complete screen shows the panel.
    void Show(int32_t earnings) {
        // Set before the screen is activated, so the panel finds the earnings as soon as it comes
        // up.
        core::GameData::CoinsCollected = earnings;
        m_screen->SetActive(true);
        host.StepFrame();
    }

    UI_XRewardPanel& Panel() { return *m_panel; }
    engine::Transform& NoThanksTransform() { return m_panel->NoThanks->GetTransform(); }
    const std::string& CoinLabel() { return flow::GameManager::Instance->coinsText->text; }

    // Stops the swing and puts the arrow at `degrees`; the panel reads it in the next frame.
    void HoldArrowAt(float degrees) {
        // Paused first, otherwise the swing would move the arrow off the chosen angle in the next
        // frame.
        Panel().ArrowMovement.Pause();
        // Negative angles are allowed: -30 lands in the same zone as 330, which is x4.
        Panel().Arrow->SetLocalEulerAngles({0, 0, degrees});
        host.StepFrame();
    }

    // Steps frames until the next load; the frames taken, or -1.
    int FramesUntilReload(int limit = 300) {
        // Compares with the count at the call, so earlier loads don't matter. The result starts at
        // 1, meaning the load happened in the first frame stepped.
        const int before = loads;
        for (int i = 1; i <= limit; ++i) {
            host.StepFrame();
            if (loads > before) {
                return i;
            }
        }
        return -1;
    }

    // The rewarded ads asked for, by placement.
    std::vector<std::string> RewardedAds() {
        std::vector<std::string> out;
        for (const auto& r : ads.OfKind("rewarded")) {
            out.push_back(r.placement);
        }
        return out;
    }

    int Warnings(const std::string& containing) {
        int n = 0;
        for (const auto& e : engine::Log::Captured()) {
            // The comparison adds 1 for a message that contains the text and 0 otherwise; npos
            // means not found.
            n += e.message.find(containing) != std::string::npos;
        }
        return n;
    }

private:
    static SceneObject& Child(SceneObject& parent, const char* name) {
        return parent.AddChild(SceneObject::Create(name));
    }

    void Build(engine::Scene& scene) {
        auto fader = SceneObject::Create("SceneFader");
        auto& image = Child(*fader, "FadeImage").AddComponent<engine::Image>();
        // Black with zero alpha, so the fade starts from a fully clear screen.
        image.color = engine::Color(0, 0, 0, 0);
        auto& sceneFader = fader->AddComponent<services::SceneFader>();
        sceneFader.fadeImage = &image;
        // The reload test derives its expected frame count from this half second.
        sceneFader.fadeTime = 0.5f;
        // The move passes on ownership but the objects stay where they are, so the pointers wired
        // above remain valid.
        scene.AddRoot(std::move(fader));

        auto flow = SceneObject::Create("GameManager");
        auto& coins = Child(*flow, "coinsText").AddComponent<engine::Text>();
        // As the scene builder wires it: the label follows the wallet.
        coins.GetSceneObject().AddComponent<ui::CoinsLabel>().label = &coins;
        auto& gm = flow->AddComponent<flow::GameManager>();
        gm.Levels = {core::LevelProperties{}};
        gm.coinsText = &coins;

        auto screen = SceneObject::Create("LevelCompleteScreen");
        // Hidden before the panel is added, so the panel's start-up work waits until Show
        // activates the screen.
        screen->SetActive(false);
        SceneObject& panelObject = Child(*screen, "XRewardPanel");
        auto& panel = panelObject.AddComponent<UI_XRewardPanel>();
        panel.EarnMoneyText = &Child(panelObject, "EarnMoneyText").AddComponent<engine::Text>();
        panel.RewardClaimText = &Child(panelObject, "RewardClaimText").AddComponent<engine::Text>();
        SceneObject& dial = Child(panelObject, "RewardDial");
        panel.Arrow = &Child(dial, "RewardArrow").GetTransform();
        // Index i holds the label for multiplier i + 2, and currentMultiplier uses the same index:
        // x3 is index 1.
        const char* zones[] = {"Multiplier_X2", "Multiplier_X3", "Multiplier_X4", "Multiplier_X5"};
        for (size_t i = 0; i < 4; ++i) {
            panel.multiplierTexts[i] = &Child(dial, zones[i]);
        }
        panel.RewardBtn = &Child(panelObject, "RewardBtn").AddComponent<engine::Button>();
        panel.NoThanks = &Child(panelObject, "NoThanks").AddComponent<engine::Button>();
        m_panel = &panel;
        // Taken before the move below, which leaves the local pointer empty.
        m_screen = screen.get();
        scene.AddRoot(std::move(screen));
        // Added last: the level flow's reset hides the screen objects it knows, none here.
        scene.AddRoot(std::move(flow));
    }

    engine::Ref<UI_XRewardPanel> m_panel;
    engine::Ref<SceneObject> m_screen;
};

// The open ranges are 45 to 90 for x2, 0 to 45 for x3, 315 to 360 for x4 and 270 to 315 for x5. A
// bound itself, or an angle off the dial such as 180, returns the previous multiplier.
TEST(UI_XRewardPanelZones, BoundsAreExclusiveAndKeepThePreviousMultiplier) {
    struct Case {
        float degrees;
        int32_t previous;
        int32_t expected;
    };
    // 45 appears with both neighbours as the previous value: after x2 it stays 2, after x3 it
    // stays 3, so neither zone owns the bound. 270 after 0 stays 0, which is the panel's starting
    // state.
    const Case cases[] = {
        {60.0f, 0, 2},  {45.01f, 3, 2},  {89.99f, 3, 2}, {90.0f, 2, 2},   {45.0f, 2, 2},
        {45.0f, 3, 3},  {44.99f, 2, 3},  {30.0f, 0, 3},  {0.01f, 4, 3},   {0.0f, 3, 3},
        {0.0f, 4, 4},   {359.99f, 3, 4}, {330.0f, 0, 4}, {315.01f, 5, 4}, {315.0f, 5, 5},
        {315.0f, 4, 4}, {314.99f, 4, 5}, {300.0f, 0, 5}, {270.01f, 4, 5}, {270.0f, 0, 0},
        {270.0f, 5, 5}, {180.0f, 3, 3},  {120.0f, 2, 2}, {269.0f, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " after x" << c.previous);
        EXPECT_EQ(UI_XRewardPanel::ZoneMultiplier(c.degrees, c.previous), c.expected);
    }
}

TEST_F(RewardScene, NothingHappensUntilTheScreenIsShown) {
    host.StepFrames(30);
    EXPECT_FALSE(Panel().ArrowMovement.IsActive());
    EXPECT_EQ(Panel().multiplyer, 0);
    // -1 means no label is chosen yet, since 0 is already the index of the x2 label.
    EXPECT_EQ(Panel().currentMultiplier, -1);
    EXPECT_EQ(Panel().RewardBtn->onClick.ListenerCount(), 0u);
}

TEST_F(RewardScene, TheArrowSweepsTheDialBothWaysAndEachNewZonePulsesItsLabel) {
    Show(1200);
    EXPECT_EQ(Panel().EarnMoneyText->text, "+1.2K");
    // The arrow starts at the far end, on the 270 boundary, where no zone holds yet.
    EXPECT_NEAR(Panel().value, 270.0f, 2.0f);

    // Every change of zone over one full swing, and every label pulse as it starts.
    std::vector<int32_t> zones;
    std::vector<std::string> pulses;
    // Starts at the resting scale, so a label that never pulses stays at 1 and fails the 1.25
    // check below.
    std::vector<float> peak(4, 1.0f);
    float highest = 0.0f;
    // A pulse is recognised by the tween handle changing, so the handle from before the loop is
    // the baseline.
    engine::Tween lastPulse = Panel().multiplierAnimation;
    for (int i = 0; i < 240; ++i) {
        host.StepFrame();
        if (zones.empty() || zones.back() != Panel().multiplyer) {
            zones.push_back(Panel().multiplyer);
        }
        if (Panel().multiplierAnimation != lastPulse) {
            lastPulse = Panel().multiplierAnimation;
            // Starting a pulse goes with choosing a label, so the index is no longer -1 here.
            pulses.push_back(Panel().multiplierTexts[Panel().currentMultiplier]->Name());
        }
        for (size_t k = 0; k < 4; ++k) {
            peak[k] = std::max(peak[k], Panel().multiplierTexts[k]->GetTransform().LocalScale().x);
        }
        float v = Panel().value;
        // The x4 and x5 side reads as 270 to 360 and would hide the turning point, so only angles
        // on the x2 and x3 side count towards the maximum.
        if (v < 180.0f) {
            highest = std::max(highest, v);
        }
        EXPECT_EQ(Panel().RewardClaimText->text,
                  core::GameData::Sortrn(1200.0f * static_cast<float>(Panel().multiplyer)));
    }
    // The leading 0 is the start on the 270 bound. It doesn't come back at the end of the swing,
    // because the bound then keeps x5. x2 appears once, as the arrow turns inside it.
    EXPECT_EQ(zones, (std::vector<int32_t>{0, 5, 4, 3, 2, 3, 4, 5}));
    EXPECT_EQ(pulses, (std::vector<std::string>{"Multiplier_X5", "Multiplier_X4", "Multiplier_X3",
                                                "Multiplier_X2", "Multiplier_X3", "Multiplier_X4",
                                                "Multiplier_X5"}));
    EXPECT_NEAR(highest, 90.0f, 1.0f) << "the sweep turns at the x2 end";
    // With the arrow paused no new pulse can begin, and the 30 frames let the last one return to
    // scale 1.
    Panel().ArrowMovement.Pause();
    host.StepFrames(30);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(peak[k], 1.25f, 0.02f) << "label " << k;
        EXPECT_NEAR(Panel().multiplierTexts[k]->GetTransform().LocalScale().x, 1.0f, 1e-3f)
            << "each pulse goes out and back";
    }
}

TEST_F(RewardScene, OnABoundaryTheZoneAndItsPulseStay) {
    Show(100);
    HoldArrowAt(30.0f);
    ASSERT_EQ(Panel().multiplyer, 3);
    engine::Tween pulse = Panel().multiplierAnimation;
    // 0 is the bound between x3 and x4. Coming from 30 degrees the panel keeps x3, so 100 earned
    // still shows 300; only at -30 does it become x4 and 400.
    HoldArrowAt(0.0f);
    EXPECT_EQ(Panel().multiplyer, 3);
    EXPECT_EQ(Panel().currentMultiplier, 1);
    EXPECT_EQ(Panel().multiplierAnimation, pulse) << "no new pulse without a new zone";
    EXPECT_EQ(Panel().RewardClaimText->text, "300");
    HoldArrowAt(-30.0f);
    EXPECT_EQ(Panel().multiplyer, 4);
    EXPECT_NE(Panel().multiplierAnimation, pulse);
    EXPECT_EQ(Panel().RewardClaimText->text, "400");
}

TEST_F(RewardScene, NoThanksStaysHiddenForThreeSecondsThenGrowsForHalfASecond) {
    Show(100);
    struct Sample {
        double at;
        float low;
        float high;
    };
    // Seconds since the screen came up (its first frame included).
    const Sample samples[] = {{0.5, 0.0f, 0.0f},   {2.95, 0.0f, 0.0f}, {3.25, 0.4f, 0.6f},
                              {3.45, 0.8f, 0.99f}, {3.55, 1.0f, 1.0f}, {6.0, 1.0f, 1.0f}};
    // Show has already stepped one frame, so the clock starts at one frame time and not at zero.
    double elapsed = FrameTime;
    for (const Sample& s : samples) {
        // The small tolerance absorbs rounding from the repeated addition, which could otherwise
        // cost one extra frame. The 3.25 sample falls halfway through the growth, hence a scale
        // near 0.5.
        while (elapsed + 1e-9 < s.at) {
            host.StepFrame();
            elapsed += FrameTime;
        }
        float scale = NoThanksTransform().LocalScale().x;
        EXPECT_GE(scale, s.low - 1e-4f) << "at " << s.at;
        EXPECT_LE(scale, s.high + 1e-4f) << "at " << s.at;
    }
}

// A reward pays earnings times the zone: -60 reads as 300, which is x5, so 2000 becomes 10000. No
// thanks pays the plain 2000 even in the x5 zone. A payment of 0 still counts as paid and reloads,
// unlike -1.
TEST_F(RewardScene, ClaimPaysByTheButtonTheZoneAndTheAdOutcome) {
    struct Case {
        const char* what;
        int32_t earnings;
        float arrow;
        bool noThanks;
        RewardedOutcome outcome;
        int32_t paid;  // -1: nothing paid, no reload
    };
    const Case cases[] = {
        {"x5 zone, reward earned", 2000, -60.0f, false, RewardedOutcome::Earn, 10000},
        {"x4 zone, reward earned", 2000, -20.0f, false, RewardedOutcome::Earn, 8000},
        {"x3 zone, reward earned", 2000, 20.0f, false, RewardedOutcome::Earn, 6000},
        {"x2 zone, reward earned", 2000, 70.0f, false, RewardedOutcome::Earn, 4000},
        {"ad skipped", 2000, -60.0f, false, RewardedOutcome::Skip, -1},
        {"no ad to show", 2000, -60.0f, false, RewardedOutcome::Unavailable, -1},
        {"no thanks in the x5 zone", 2000, -60.0f, true, RewardedOutcome::Earn, 2000},
        {"nothing earned, reward", 0, -60.0f, false, RewardedOutcome::Earn, 0},
        {"nothing earned, no thanks", 0, -60.0f, true, RewardedOutcome::Earn, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a fresh load with a balance of 1000.
        world.LoadSceneNow(0);
        host.StepFrame();
        core::GameData::SetCoins(1000);
        ads.ClearRequests();
        ads.SetRewardedOutcome(c.outcome);
        Show(c.earnings);
        HoldArrowAt(c.arrow);
        engine::Button& button = c.noThanks ? *Panel().NoThanks : *Panel().RewardBtn;
        ASSERT_TRUE(button.Click());
        // The ad closes at the start of the next frame, so nothing is paid yet when Click returns.
        host.StepFrames(2);
        if (c.paid < 0) {
            EXPECT_FALSE(Panel().PaidAmount());
            EXPECT_EQ(core::GameData::Coins(), 1000);
            EXPECT_TRUE(Panel().ArrowPaused()) << "the arrow waits where it stopped";
            EXPECT_EQ(Panel().RewardBtn->onClick.ListenerCount(), 1u) << "still usable";
            // 120 frames is far longer than the fade, so a reload wrongly started by an unpaid ad
            // would show up here.
            EXPECT_EQ(FramesUntilReload(120), -1);
            continue;
        }
        // PaidAmount is optional: for the zero cases this requires a stored 0, which an empty
        // value would not match.
        EXPECT_EQ(Panel().PaidAmount(), c.paid);
        EXPECT_EQ(core::GameData::Coins(), 1000 + c.paid);
        EXPECT_EQ(CoinLabel(), core::GameData::Sortrn(static_cast<float>(1000 + c.paid)));
        EXPECT_FALSE(Panel().ArrowMovement.IsActive());
        EXPECT_NE(FramesUntilReload(), -1) << "the claim reloads the scene";
    }
}

TEST_F(RewardScene, TheRewardButtonAsksForTheXRewardAdWithTheArrowStopped) {
    Show(500);
    ads.SetRewardedOutcome(RewardedOutcome::Skip);
    HoldArrowAt(300.0f);
    // Set swinging again after the hold, so that the click itself has to stop the arrow.
    Panel().ArrowMovement.Play();
    ASSERT_TRUE(Panel().RewardBtn->Click());
    EXPECT_EQ(RewardedAds(), std::vector<std::string>{"X_Reward"});
    // Read before any frame is stepped, to catch even a small drift over the next 30 frames.
    const float stoppedAt = Panel().Arrow->LocalEulerAngles().z;
    host.StepFrames(30);
    EXPECT_FLOAT_EQ(Panel().Arrow->LocalEulerAngles().z, stoppedAt);
    EXPECT_EQ(Panel().RewardClaimText->text, "2.5K") << "the amount under the arrow stays shown";

    // A second try from where it stopped; this time the reward comes.
    ads.SetRewardedOutcome(RewardedOutcome::Earn);
    ASSERT_TRUE(Panel().RewardBtn->Click());
    host.StepFrame();
    // The arrow still rests in the x5 zone, so 500 pays 2500. The skipped ad left nothing behind
    // that blocks or changes this claim.
    EXPECT_EQ(Panel().PaidAmount(), 2500);
    EXPECT_EQ(RewardedAds().size(), 2u);
}

TEST_F(RewardScene, ThePanelPaysOnceWhateverIsPressedAfter) {
    Show(700);
    HoldArrowAt(300.0f);
    // Two requests before the first reward comes back: both rewards arrive.
    ASSERT_TRUE(Panel().RewardBtn->Click());
    ASSERT_TRUE(Panel().RewardBtn->Click());
    host.StepFrame();
    EXPECT_EQ(Panel().PaidAmount(), 3500);
    // 1000 plus 700 times 5. Paying both rewards would give 8000; the second is turned away and
    // leaves the single warning checked next.
    EXPECT_EQ(core::GameData::Coins(), 4500);
    EXPECT_EQ(Warnings("already paid"), 1);
    EXPECT_EQ(Panel().RewardBtn->onClick.ListenerCount(), 0u);
    EXPECT_EQ(Panel().NoThanks->onClick.ListenerCount(), 0u);

    // The click results are ignored because the listeners are already gone; what matters is that
    // the balance and the ad requests don't change.
    Panel().NoThanks->Click();
    Panel().RewardBtn->Click();
    host.StepFrames(2);
    EXPECT_EQ(core::GameData::Coins(), 4500);
    EXPECT_EQ(RewardedAds().size(), 2u) << "no further ad is asked for";
    // Only three frames have passed since the first click, so the fade is still running and the
    // scene has not been reloaded.
    EXPECT_EQ(loads, 1);
    EXPECT_NE(FramesUntilReload(), -1);
    EXPECT_EQ(loads, 2) << "one reload";
    // Long enough for another complete fade, so a second queued reload would be counted.
    host.StepFrames(60);
    EXPECT_EQ(loads, 2);
}

TEST_F(RewardScene, TheReloadWaitsForTheFadeAndBringsAFreshPanel) {
    Show(100);
    ads.SetRewardedOutcome(RewardedOutcome::Earn);
    // 3.6 seconds is past the 3.5 at which the button has reached full size.
    host.StepFrames(3.6 / FrameTime);
    ASSERT_TRUE(Panel().NoThanks->Click());
    const int frames = FramesUntilReload();
    // A fade time of 0.5 s: 30 frames to black, the action one frame later.
    EXPECT_NEAR(frames, 31, 2);
    // No thanks adds the plain 100 to the 1000, and the balance outlives the reload because Build
    // doesn't touch the wallet.
    EXPECT_EQ(core::GameData::Coins(), 1100);
    // Build has replaced m_panel by now, so this asks the new panel and not the one that paid.
    EXPECT_FALSE(Panel().PaidAmount()) << "the new load's panel has paid nothing";
    EXPECT_FALSE(Panel().GetSceneObject().ActiveInHierarchy());
}

TEST_F(RewardScene, HidingThePanelStopsTheSwing) {
    Show(100);
    ASSERT_TRUE(Panel().ArrowMovement.IsActive());
    Panel().GetSceneObject().SetActive(false);
    // Checked without stepping a frame: the swing has to end within SetActive itself.
    EXPECT_FALSE(Panel().ArrowMovement.IsActive());
}

}  // namespace
