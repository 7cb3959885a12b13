#include "app/PanelCloser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../support/ShippedData.h"
#include "app/DesktopConfig.h"
#include "app/GameSession.h"
#include "app/StateDump.h"
#include "content/GameContent.h"
#include "engine/HeadlessHost.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonPresser.h"
#include "platform/TestAdNetwork.h"

namespace {

app::DesktopConfig ShippedConfig() {
    auto c = app::DesktopConfig::Load(testsupport::ShippedDataDir());
    EXPECT_TRUE(c) << c.ErrorMessage();
    return c ? *c : app::DesktopConfig{};
}

// The gameplay scene after the tutorial, two frames in.
class Gameplay {
public:
    explicit Gameplay(platform::AdService* ads = nullptr)
        : session(testsupport::ShippedContent(), {"", "", 1, nullptr, ads}), host(session.World()) {
        session.World().Prefs().SetInt("Tutorial", 1);
        session.Start(false);
        host.StepFrames(2);
    }
    bool SettingsShown() { return app::StateDump::Capture(session)["settings"]["shown"]; }
    void OpenSettings() {
        ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(session.World(), "showSettings"));
        host.StepFrame();
        ASSERT_TRUE(SettingsShown());
    }

    app::GameSession session;
    engine::HeadlessHost host;
};

// A typo in desktop.json would make Escape silently dead for that panel.
TEST(PanelCloser, EveryListedButtonIsInsideItsPanelInTheGameplayScene) {
    Gameplay game;
    for (const auto& target : ShippedConfig().escapeCloses) {
        bool found = false;
        game.session.World().ForEachLiveObject([&](engine::SceneObject& panel) {
            if (panel.Name() != target.panel) {
                return;
            }
            panel.ForEachInTree([&](engine::SceneObject& o) {
                found = found ||
                        (o.Name() == target.button && !o.GetComponents<engine::Button>().empty());
            });
        });
        EXPECT_TRUE(found) << target.panel << " / " << target.button;
    }
}

TEST(PanelCloser, EscapeClosesTheOpenPanelAndNothingElse) {
    Gameplay game;
    app::PanelCloser closer(ShippedConfig().escapeCloses);
    // Nothing open: nothing pressed (the HUD's own buttons are not in the list).
    EXPECT_EQ(closer.CloseTopPanel(game.session.World()), std::nullopt);

    game.OpenSettings();
    // Panels listed above it are closed, so they are passed over.
    {
        // The full path, as a recorded tap names it.
        auto pressed = closer.CloseTopPanel(game.session.World());
        ASSERT_TRUE(pressed);
        EXPECT_TRUE(pressed->ends_with("/CloseSettings")) << *pressed;
    }
    game.host.StepFrame();
    EXPECT_FALSE(game.SettingsShown());
}

// Escape stands for a finger on the close button: while the test network's full-screen
// cards cover the panel, a finger would land on them, so the panel below stays as it is.
TEST(PanelCloser, APanelUnderAFullScreenAdIsNotClosed) {
    platform::TestAdSettings s;
    s.rewardedLoadSeconds = 0;
    platform::TestAdNetwork ads(s);
    Gameplay game(&ads);
    game.OpenSettings();
    app::PanelCloser closer(ShippedConfig().escapeCloses);

    ads.ShowRewarded([] {}, "test");
    ASSERT_TRUE(ads.AdOnScreen());
    game.host.StepFrame();
    EXPECT_EQ(closer.CloseTopPanel(game.session.World()), std::nullopt);
    game.host.StepFrame();
    EXPECT_TRUE(game.SettingsShown());

    // Once the ad is closed, Escape reaches the panel again.
    ASSERT_TRUE(ads.Canvas().RewardedCloseButton()->Click());
    game.host.StepFrame();
    ASSERT_FALSE(ads.AdOnScreen());
    {
        // The full path, as a recorded tap names it.
        auto pressed = closer.CloseTopPanel(game.session.World());
        ASSERT_TRUE(pressed);
        EXPECT_TRUE(pressed->ends_with("/CloseSettings")) << *pressed;
    }
}

TEST(PanelCloser, ALockedCloseButtonIsNotPressed) {
    Gameplay game;
    game.OpenSettings();
    engine::SceneObject* close = game.session.World().Find("CloseSettings");
    ASSERT_NE(close, nullptr);
    for (engine::Button* b : close->GetComponents<engine::Button>()) {
        b->interactable = false;
    }
    app::PanelCloser closer(ShippedConfig().escapeCloses);
    EXPECT_EQ(closer.CloseTopPanel(game.session.World()), std::nullopt);
    game.host.StepFrame();
    EXPECT_TRUE(game.SettingsShown());
}

}  // namespace
