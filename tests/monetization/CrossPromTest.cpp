/*
 * Checks a cross-promotion button that cycles through icons and reports its clicks, and a privacy
 * button that opens the policy page through the ad service. The fixture installs a recording
 * browser and analytics as the current services, builds a one-scene world in Start and then steps
 * frames by hand, so timing comes from simulated game time. A test that wants other icons or
 * another RemoveAds value has to set it before the scene loads, because the widget is built and
 * started there. The last test needs no scene and installs its services itself.
 */
#include "monetization/CrossProm.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/HeadlessHost.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"
#include "monetization/PrivacyPolicyBtn.h"
#include "platform/AnalyticsRecorder.h"
#include "platform/RecordingUrlOpener.h"
#include "platform/ScriptedAdService.h"

namespace {

using monetization::CrossProm;
using Strings = std::vector<std::string>;

// The widget on its own (the button, its icon "editor" and its name label), with the
// store's RemoveAds set as given before the scene loads.
struct CrossPromTest : ::testing::Test {
    platform::RecordingUrlOpener browser;
    platform::AnalyticsRecorder analytics;
    engine::World world;
    engine::HeadlessHost host{world};
    Strings icons{"a", "b", "c"};

    void SetUp() override {
        platform::UrlOpener::SetCurrent(&browser);
        platform::Analytics::SetCurrent(&analytics);
    }
    // The recorders are members and die with the fixture, so the global pointers are cleared
    // before that.
    void TearDown() override {
        platform::UrlOpener::SetCurrent(nullptr);
        platform::Analytics::SetCurrent(nullptr);
    }

    // With nullopt the key is left as it is, so a value from an earlier call in the same test
    // stays stored. The returned reference belongs to the scene just loaded; take a new one after
    // a further Start.
    CrossProm& Start(std::optional<int> removeAds = std::nullopt) {
        if (removeAds) {
            world.Prefs().SetInt("RemoveAds", *removeAds);
        }
        world.SetBuildList({{"Gameplay", [this](engine::Scene& scene) {
                                 auto root = engine::SceneObject::Create("CrossPromo");
                                 auto& promo = root->AddComponent<CrossProm>();
                                 engine::SceneObject& button =
                                     root->AddChild(engine::SceneObject::Create("CrossPromBtn"));
                                 auto& image = button.AddChild(engine::SceneObject::Create("Icon"))
                                                   .AddComponent<engine::Image>();
                                 image.sprite = "editor";
                                 promo.icon = &image;
                                 promo.Txt = &button.AddChild(engine::SceneObject::Create("Name"))
                                                  .AddComponent<engine::Text>();
                                 // The part that gets hidden is the button, a child. The object
                                 // carrying CrossProm stays active and can still be found when ads
                                 // are removed.
                                 promo.Popup = &button;
                                 promo.IconsSp = icons;
                                 promo.Name = "Puzzle";
                                 promo.URL = "https://example.org/puzzle";
                                 scene.AddRoot(std::move(root));
                             }}});
        world.LoadSceneNow(0);
        host.StepFrame();
        return *world.FindObjectOfType<CrossProm>();
    }
    std::string Sprite(CrossProm& p) { return p.icon->sprite; }
};

TEST_F(CrossPromTest, OnlyRemoveAdsOfExactlyOneHidesTheWidget) {
    struct Case {
        std::optional<int> removeAds;
        bool shown;
    };
    // The absent key has to come first: the prefs live in the shared world and Start cannot unset
    // them. The values 2 and -1 show that the rule is not simply non-zero.
    const Case cases[] = {{std::nullopt, true}, {0, true}, {1, false}, {2, true}, {-1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removeAds ? std::to_string(*c.removeAds) : "absent");
        CrossProm& promo = Start(c.removeAds);
        EXPECT_EQ(promo.Popup->ActiveSelf(), c.shown);
        EXPECT_EQ(promo.Txt->text, c.shown ? "Puzzle" : "");
        // Changes fall at about 0.3 s and 2.6 s, so after 3 s the second icon, b, is on show.
        host.AdvanceSeconds(3);
        EXPECT_EQ(Sprite(promo), c.shown ? "b" : "editor") << "hidden, nothing animates";
    }
}

TEST_F(CrossPromTest, IconsChangeWithAPunchInTurnEvery2Point3Seconds) {
    CrossProm& promo = Start();
    Strings shown;
    std::vector<double> at;
    const double start = engine::Time::GameTime();
    float smallest = 1.0f;
    // With changes at 0.3 s and then 2.3 s apart, the sixth comes at 11.8 s and the seventh would
    // come at 14.1 s, just past the end.
    while (engine::Time::GameTime() - start < 14.0) {
        host.StepFrame();
        // Comparing with the last recorded sprite notes a change once, on the frame where it
        // appears. This works because neighbouring icons differ.
        if (shown.empty() ? Sprite(promo) != "editor" : Sprite(promo) != shown.back()) {
            shown.push_back(Sprite(promo));
            at.push_back(engine::Time::GameTime() - start);
        }
        smallest = std::min(smallest, promo.icon->GetTransform().LocalScale().x);
    }
    EXPECT_EQ(shown, (Strings{"a", "b", "c", "a", "b", "c"}));
    ASSERT_EQ(at.size(), 6u);
    EXPECT_NEAR(at[0], 0.3, 0.05) << "the first change ends the first punch";
    for (size_t k = 1; k < at.size(); ++k) {
        EXPECT_NEAR(at[k] - at[k - 1], 2.3, 0.05) << k;
    }
    EXPECT_LT(smallest, 0.9f) << "the punch squeezes the icon";
    // The sixth loop ended near 13.8 s (6 times 2.3), so 15.0 s lies in the seventh, well past its
    // 0.3 s punch.
    host.AdvanceSeconds(1.0);  // 1.2 s into a loop: its interval
    EXPECT_FLOAT_EQ(promo.icon->GetTransform().LocalScale().x, 1.0f) << "and lets it go again";
}

TEST_F(CrossPromTest, WithoutIconsNothingAnimatesAndNothingIsIndexed) {
    icons.clear();
    CrossProm& promo = Start();
    EXPECT_TRUE(promo.Popup->ActiveSelf());
    // An empty list must start no tween, since a running one would have to pick an icon by index
    // from nothing.
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0u);
    host.AdvanceSeconds(5);
    EXPECT_EQ(Sprite(promo), "editor");
    EXPECT_EQ(promo.i, 0);
}

TEST_F(CrossPromTest, AClickIsReportedThenOpensTheAddress) {
    CrossProm& promo = Start();
    promo.promoClick();
    ASSERT_EQ(analytics.Events().size(), 1u);
    EXPECT_EQ(analytics.Events()[0].code, static_cast<int>(platform::AnalyticsType::Extras));
    EXPECT_EQ(analytics.Events()[0].values, (Strings{"CrossPromo", "Puzzle_Click"}));
    EXPECT_EQ(browser.Opened(), Strings{"https://example.org/puzzle"});

    // An address that is not a web page is reported but never opened.
    promo.URL = "file:///etc/passwd";
    promo.promoClick();
    EXPECT_EQ(analytics.Events().size(), 2u);
    EXPECT_EQ(browser.Opened().size(), 1u);
    EXPECT_EQ(browser.RefusedUrls(), Strings{"file:///etc/passwd"});
}

TEST(PrivacyPolicyBtn, OpensThePolicyWithoutPostponingTheAppOpenAd) {
    engine::World world;
    platform::ScriptedAdService ads;
    platform::RecordingUrlOpener browser;
    platform::AdService::SetCurrent(&ads);
    platform::UrlOpener::SetCurrent(&browser);
    ads.SetPrivacyPolicyUrl("https://example.org/privacy");
    monetization::PrivacyPolicyBtn button;
    button.VisitWebsite();
    ASSERT_EQ(ads.Requests().size(), 1u);
    EXPECT_EQ(ads.Requests()[0].kind, "privacy_policy");
    EXPECT_EQ(browser.Opened(), Strings{"https://example.org/privacy"});
    // Postponing would move this to the current time plus a delay. A value of 0.0 means it was not
    // touched, and the single request above shows that no extra call was made.
    EXPECT_EQ(ads.AppOpenBlockedUntil(), 0.0);
    platform::AdService::SetCurrent(nullptr);
    platform::UrlOpener::SetCurrent(nullptr);
}

}  // namespace
