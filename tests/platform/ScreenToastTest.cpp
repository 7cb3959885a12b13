/*
 * Drives ScreenToast in headless worlds and checks when its view exists, how long a message shows
 * and that the toast stays out of the way of input. Show records the message whether or not toasts
 * are visible; the view belongs to the world that was alive when the message was shown and goes
 * with it.
 */
#include "platform/ScreenToast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/HeadlessHost.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/ui/UiRaycaster.h"

namespace {

using platform::ScreenToast;
using platform::ToastView;
using Lines = std::vector<std::string>;

TEST(ScreenToast, AMessageShowsForAShortWhileInRealTimeEvenWhilePaused) {
    engine::World world;
    engine::HeadlessHost host(world);
    ScreenToast toast;
    toast.SetVisible(true);
    engine::Time::SetTimeScale(0);
    toast.Show("Not Connected!");
    ASSERT_TRUE(toast.View());
    EXPECT_TRUE(toast.View()->Showing());
    EXPECT_EQ(toast.View()->Message(), "Not Connected!");
    host.StepFrames(110);  // 1.83 s
    EXPECT_TRUE(toast.View()->Showing());
    // A newer message replaces it and gets its own while.
    toast.Show("Again");
    // By now 220 frames, about 3.67 s, have passed since the first message, so the toast can still
    // be up only because the second one restarted its time.
    host.StepFrames(110);
    EXPECT_TRUE(toast.View()->Showing());
    EXPECT_EQ(toast.View()->Message(), "Again");
    // This makes 122 frames, about 2.03 s, for the second message, so its time runs out somewhere
    // between 1.83 s and 2.03 s.
    host.StepFrames(12);
    EXPECT_FALSE(toast.View()->Showing());
    EXPECT_EQ(toast.Messages(), (Lines{"Not Connected!", "Again"}));
}

TEST(ScreenToast, TheToastLetsThePointerThroughAndSurvivesSceneLoads) {
    engine::World world;
    world.SetBuildList({{"Scene", nullptr}});
    world.LoadSceneNow(0);
    ScreenToast toast;
    toast.SetVisible(true);
    toast.Show("Hello");
    world.ReloadActiveScene();
    engine::HeadlessHost(world).StepFrame();
    ASSERT_TRUE(toast.View());
    EXPECT_TRUE(toast.View()->Showing());
    const engine::Vec2 centre{engine::Screen::Width() / 2.0f, engine::Screen::Height() * 0.13f};
    // Null means that nothing at this point takes a press, the toast included.
    EXPECT_EQ(engine::UiRaycaster::Raycast(world, centre), nullptr);
}

TEST(ScreenToast, HiddenToastsAreOnlyKept) {
    engine::World world;
    ScreenToast toast;
    toast.Show("Quiet");
    EXPECT_EQ(toast.View(), nullptr);
    EXPECT_EQ(toast.Messages(), Lines{"Quiet"});
}

TEST(ScreenToast, ANewWorldGetsAViewOfItsOwn) {
    ScreenToast toast;
    toast.SetVisible(true);
    {
        engine::World first;
        toast.Show("One");
        EXPECT_TRUE(toast.View());
    }
    EXPECT_EQ(toast.View(), nullptr);
    engine::World second;
    toast.Show("Two");
    ASSERT_TRUE(toast.View());
    EXPECT_EQ(toast.View()->Message(), "Two");
}

}  // namespace
