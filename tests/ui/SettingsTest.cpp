/*
 * Runs a whole game session without a display and checks the settings panel, the level label and
 * the key bar. HudScene seeds the prefs, starts the session and steps a few frames; tests then tap
 * buttons by name and read the outcome from state dumps, stored prefs and recorded sounds,
 * vibrations and ad requests. The save has to be in place before the session starts, because the
 * label and the key bar are checked as they first appear. Label formatting is also tested alone,
 * without a scene.
 */
#include "ui/SettingsPanel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../support/ShippedData.h"
#include "app/GameSession.h"
#include "app/SessionRecords.h"
#include "app/StateDump.h"
#include "content/GameContent.h"
#include "core/GameData.h"
#include "engine/HeadlessHost.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/ButtonPresser.h"
#include "flow/GameManager.h"
#include "platform/AdRequest.h"
#include "services/SoundManager.h"
#include "ui/KeyBar.h"
#include "ui/LevelId_Text.h"

namespace {

using engine::SceneObject;

// The game's own gameplay scene, built from data, on a save that holds `save`.
class HudScene {
public:
    explicit HudScene(std::map<std::string, int32_t> save = {})
        : session(testsupport::ShippedContent(), {"", "", 1}), host(session.World()) {
        // Comes before Start so that sounds are recorded from the beginning; the opening test
        // dereferences Records().
        session.KeepRecords();
        for (const auto& [key, value] : save) {
            session.World().Prefs().SetInt(key, value);
        }
        session.Start(false);
        host.StepFrames(2);
    }

    // A failed ASSERT returns from this helper only: the frame is skipped, the failure is recorded
    // and the calling test carries on.
    void Tap(const char* name) {
        ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(session.World(), name));
        host.StepFrame();
    }
    // Captures a fresh snapshot on each call, so a value kept from before a tap does not follow
    // later changes.
    nlohmann::json Settings() { return app::StateDump::Capture(session)["settings"]; }
    // Goes through a static instance, as Keys does, so keep just one HudScene alive at a time.
    float MusicVolume() { return services::SoundManager::Instance->BgSound->Volume(); }
    // Gives -1 when the key was never written, which is how tests prove that an action left a
    // setting alone.
    int32_t Stored(const char* key) { return session.World().Prefs().GetInt(key, -1); }
    ui::KeyBar& Keys() { return *flow::GameManager::Instance->m_Keybar; }
    std::vector<bool> KeysShown() {
        std::vector<bool> shown;
        for (const auto& key : Keys().keys) {
            shown.push_back(key->ActiveSelf());
        }
        return shown;
    }

    // Must stay above the host, whose constructor takes this session's world.
    app::GameSession session;
    engine::HeadlessHost host;
};

// With an empty save both keys are missing, and missing counts as on.
TEST(SettingsTest, OpeningOnAFreshInstallShowsBothSettingsOn) {
    HudScene scene;
    EXPECT_EQ(scene.Settings()["shown"], false);
    scene.Tap("showSettings");
    scene.host.StepFrame();  // the panel's first frame
    auto s = scene.Settings();
    EXPECT_EQ(s["shown"], true);
    EXPECT_EQ(s["soundSprite"], "sound_on");
    EXPECT_EQ(s["vibrationSprite"], "vibration_on");
    EXPECT_FLOAT_EQ(scene.MusicVolume(), 1.0f);
    // Opening buzzes once as feedback, and clicks at full volume.
    EXPECT_EQ(scene.session.Vibration().Durations(), std::vector<int>{50});
    // Durations lists what was asked for, while this counts what was let through; with vibration
    // on, the two agree.
    EXPECT_EQ(scene.session.Vibration().VibrationCount(), 1);
    const auto& played = scene.session.Records()->Sounds();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().type, services::SoundType::BtnClick);
    EXPECT_FLOAT_EQ(played.back().volume, 1.0f);
    // Nothing is written by looking.
    EXPECT_EQ(scene.Stored("SoundVolume"), -1);
    EXPECT_EQ(scene.Stored("Vibration"), -1);

    scene.Tap("CloseSettings");
    EXPECT_EQ(scene.Settings()["shown"], false);
}

TEST(SettingsTest, SoundToggleSetsTheMusicVolumeAtOnce) {
    struct Case {
        int32_t stored;
        int32_t after;
        const char* sprite;
        float volume;
    };
    // Any value but 1 counts as off, and turns on.
    const Case cases[] = {
        {1, 0, "sound_off", 0.0f},
        {0, 1, "sound_on", 1.0f},
        {2, 1, "sound_on", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The stored Tutorial value marks the tutorial as done, so it stays hidden and does not
        // interfere with the taps.
        HudScene scene({{"SoundVolume", c.stored}, {"Tutorial", 1}});
        scene.Tap("showSettings");
        scene.Tap("SoundBtn");
        EXPECT_EQ(scene.Stored("SoundVolume"), c.after);
        EXPECT_EQ(scene.Settings()["soundSprite"], c.sprite);
        EXPECT_FLOAT_EQ(scene.MusicVolume(), c.volume);
        // Toggling the sound must not write the other setting's key.
        EXPECT_EQ(scene.Stored("Vibration"), -1);
    }
}

TEST(SettingsTest, VibrationToggleFeedbackIsFeltOnlyWhenTurnedOn) {
    struct Case {
        int32_t stored;
        int32_t after;
        const char* sprite;
        int buzzesFromToggle;
    };
    const Case cases[] = {
        {1, 0, "vibration_off", 0},
        {0, 1, "vibration_on", 1},
        {5, 1, "vibration_on", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        HudScene scene({{"Vibration", c.stored}, {"Tutorial", 1}});
        scene.Tap("showSettings");
        // Lets the panel's opening feedback happen now; otherwise it could be counted as the
        // toggle's.
        scene.host.StepFrame();
        platform::RecordingVibration& vibration = scene.session.Vibration();
        // Baselines, since opening the panel has already asked for a buzz. From stored 1 the
        // toggle adds one request and no buzz; from stored 0 it adds one of each, so the new
        // setting must be in force before the feedback is asked for.
        const int before = vibration.VibrationCount();
        const size_t asked = vibration.Durations().size();
        scene.Tap("VibBtn");
        EXPECT_EQ(scene.Stored("Vibration"), c.after);
        EXPECT_EQ(scene.Settings()["vibrationSprite"], c.sprite);
        // Asked for every time; the service lets it through only while vibration is on.
        ASSERT_EQ(vibration.Durations().size(), asked + 1);
        EXPECT_EQ(vibration.Durations().back(), ui::SettingsPanel::FeedbackMilliseconds);
        EXPECT_EQ(vibration.VibrationCount() - before, c.buzzesFromToggle);
        EXPECT_FLOAT_EQ(scene.MusicVolume(), 1.0f);
    }
}

TEST(SettingsTest, PrivacyLinkPostponesTheAppOpenAdFirst) {
    HudScene scene({{"Tutorial", 1}});
    scene.Tap("showSettings");
    // Drops the requests made during startup, so the exact list below covers the link alone.
    scene.session.Ads().ClearRequests();
    scene.Tap("PrivacyPolicyLink");
    std::vector<std::string> kinds;
    for (const platform::AdRequest& r : scene.session.Ads().Requests()) {
        kinds.push_back(r.kind);
    }
    // The comparison is ordered: the postponement has to be in place before the policy page is
    // requested.
    EXPECT_EQ(kinds, (std::vector<std::string>{"postpone_app_open", "privacy_policy"}));
    EXPECT_GT(scene.session.Ads().AppOpenBlockedUntil(), 0.0);
}

TEST(LevelId_TextTest, NumbersBelowTenGetALeadingZero) {
    struct Case {
        int32_t n;
        const char* shown;
    };
    // Two digits is a minimum width, not a limit: 9 becomes "09", while 100 keeps all three
    // digits.
    const Case cases[] = {
        {1, "LEVEL 01"}, {9, "LEVEL 09"}, {10, "LEVEL 10"}, {100, "LEVEL 100"}, {0, "LEVEL 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::LevelId_Text::Format("LEVEL ", c.n), c.shown);
    }
}

TEST(LevelId_TextTest, TheLabelShowsTheStoredLevelWhenEnabled) {
    struct Case {
        int32_t visibleLevelId;
        int32_t offset;
        const char* shown;
    };
    // The label shows the stored id plus the offset plus one, so 3 with offset 10 reads 14.
    const Case cases[] = {
        {0, 0, "LEVEL 01"},
        {9, 0, "LEVEL 10"},
        {8, 0, "LEVEL 09"},
        {3, 10, "LEVEL 14"},
        // The largest id a save can hold saturates instead of wrapping to a negative number.
        {2147483646, 0, "LEVEL 2147483647"},
        {2147483647, 0, "LEVEL 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        HudScene scene({{"VisibleLevelId", c.visibleLevelId}, {"LevelNo", c.visibleLevelId}});
        auto* label = scene.session.World().Find("LevelId_Text")->GetComponent<ui::LevelId_Text>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->PreString, "LEVEL ");
        if (c.offset != 0) {
            // The offset counts from the next enable.
            label->offset = c.offset;
            // The label was already enabled when the scene loaded, so it has to go off and on
            // again to read the new offset.
            label->GetSceneObject().SetActive(false);
            label->GetSceneObject().SetActive(true);
        }
        EXPECT_EQ(app::StateDump::Capture(scene.session)["levelLabel"], c.shown);
    }
}

TEST(LevelId_TextTest, ALaterLevelShowsOnlyAfterReenabling) {
    HudScene scene({{"Tutorial", 1}});
    auto* label = scene.session.World().Find("LevelId_Text")->GetComponent<ui::LevelId_Text>();
    core::GameData::SetVisibleLevelId(4);
    scene.host.StepFrame();
    // Stepping a frame does not refresh the label: it keeps the 0 + 1 it read at load, although 4
    // is now stored.
    EXPECT_EQ(label->txt->text, "LEVEL 01");
    label->GetSceneObject().SetActive(false);
    label->GetSceneObject().SetActive(true);
    // Enabling rewrites the text at once, with no frame in between: 4 + 1 gives "05".
    EXPECT_EQ(label->txt->text, "LEVEL 05");
}

TEST(KeyBarTest, ShowsTheFirstKeysUpToThree) {
    struct Case {
        int32_t keys;
        std::vector<bool> shown;
    };
    // The bar has three key objects, so a save with 5 keys lights all three and the surplus is not
    // shown.
    const Case cases[] = {
        {0, {false, false, false}},
        {2, {true, true, false}},
        {5, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        HudScene scene({{"KeyVal", c.keys}, {"Tutorial", 1}});
        EXPECT_EQ(scene.KeysShown(), c.shown);
        // The bar's own rule agrees with what it shows at creation.
        scene.Keys().ShowKeys(0);
        scene.Keys().ShowKeys(c.keys);
        EXPECT_EQ(scene.KeysShown(), c.shown);
    }
}

TEST(KeyBarTest, HideWithDelayWaitsGameTime) {
    HudScene scene({{"Tutorial", 1}});
    SceneObject& bar = scene.Keys().GetSceneObject();
    scene.Keys().HideWithDelay(1.0f);
    // Checked at 0.95 s and again at 1.05 s, which leaves a margin on both sides of the 1 s delay
    // for the size of a frame step.
    scene.host.AdvanceSeconds(0.95);
    EXPECT_TRUE(bar.ActiveSelf());
    scene.host.AdvanceSeconds(0.1);
    EXPECT_FALSE(bar.ActiveSelf());
}

}  // namespace
