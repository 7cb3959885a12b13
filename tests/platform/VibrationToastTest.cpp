/*
 * Exercises the vibration and toast services through recording versions that keep a tally of the
 * calls. The vibration tests write the preference into a World, call Vibrate and compare the
 * requests with the vibrations let through. The service returned by Current is shared by the whole
 * process, so a test that installs its own does it in an inner scope and then checks that the
 * built-in one is back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/World.h"
#include "platform/RecordingToast.h"
#include "platform/RecordingVibration.h"

using platform::RecordingToast;
using platform::RecordingVibration;
using platform::Toast;
using platform::Vibration;

namespace {

// Vibration is on unless the player set the preference to 0.
TEST(Vibration, SilentOnlyWhilePreferenceIsZero) {
    struct Case {
        std::optional<int> preference;
        int vibrations;
    };
    const Case cases[] = {{std::nullopt, 3}, {1, 3}, {0, 0}, {2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference.value_or(-99));
        engine::World world;
        if (c.preference) {
            world.Prefs().SetInt("Vibration", *c.preference);
        }
        RecordingVibration vibration;
        for (int i = 0; i < 3; ++i) {
            vibration.Vibrate();
        }
        // A suppressed call still counts as a request: preference 0 gives 3 requests and 0
        // vibrations.
        EXPECT_EQ(vibration.RequestCount(), 3);
        EXPECT_EQ(vibration.VibrationCount(), c.vibrations);
    }
}

TEST(Vibration, FollowsThePreferenceAsItChanges) {
    engine::World world;
    RecordingVibration vibration;
    vibration.Vibrate();
    world.Prefs().SetInt("Vibration", 0);
    vibration.Vibrate();
    vibration.Vibrate();
    world.Prefs().SetInt("Vibration", 1);
    vibration.Vibrate();
    // Calls one and four get through, two and three do not, so the preference has to take effect
    // between calls on the same object.
    EXPECT_EQ(vibration.RequestCount(), 4);
    EXPECT_EQ(vibration.VibrationCount(), 2);
}

TEST(Vibration, WorksWithoutAWorld) {
    ASSERT_EQ(engine::World::TryCurrent(), nullptr);
    RecordingVibration vibration;
    vibration.Vibrate();
    EXPECT_EQ(vibration.VibrationCount(), 1);
}

TEST(Vibration, CurrentIsSafeBeforeAndAfterInstalling) {
    Vibration& builtIn = Vibration::Current();
    builtIn.Vibrate();
    {
        RecordingVibration recording;
        Vibration::SetCurrent(&recording);
        Vibration::Current().Vibrate();
        EXPECT_EQ(recording.RequestCount(), 1);
    }
    // The recording was not uninstalled by hand, so its destruction must have brought the built-in
    // service back.
    EXPECT_EQ(&Vibration::Current(), &builtIn) << "a destroyed service must not stay current";
    Vibration::Current().Vibrate();
}

TEST(Toast, RecordsMessagesInOrderThroughCurrent) {
    Toast& builtIn = Toast::Current();
    builtIn.Show("dropped");
    {
        RecordingToast toast;
        Toast::SetCurrent(&toast);
        Toast::Current().Show("Not enough coins");
        Toast::Current().Show("");
        Toast::Current().Show("Not enough coins");
        EXPECT_EQ(toast.Messages(),
                  (std::vector<std::string>{"Not enough coins", "", "Not enough coins"}));
        // Null uninstalls, so the next message must not reach this recording. Installing it again
        // lets the end of the scope test removal by destruction as well.
        Toast::SetCurrent(nullptr);
        Toast::Current().Show("after uninstall");
        EXPECT_EQ(toast.Messages().size(), 3u);
        Toast::SetCurrent(&toast);
    }
    EXPECT_EQ(&Toast::Current(), &builtIn);
}

}  // namespace
