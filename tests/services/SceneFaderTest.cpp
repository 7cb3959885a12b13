/*
 * Steps a headless world frame by frame and checks how the fader darkens its image, runs an
 * action, and brightens again after a scene reload. The fixture loads a one-scene build list, and
 * its loader builds a fresh fader on each load, so a reload puts a second fader beside the
 * surviving one. Tests start a fade with FadeBeforeAction, step the host, and read the image's
 * alpha or the load counter. The expected frame counts rest on one rule: a pass is made at the
 * call itself and one more per stepped frame, so a one-second fade needs 60 passes but only 59
 * steps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/ui/Image.h"
#include "services/SceneFader.h"

namespace {

using services::SceneFader;

// A world whose one scene holds a fader, as every load of the gameplay scene does.
struct SceneFaderTest : ::testing::Test {
    engine::World world;
    engine::HeadlessHost host{world};
    int loads = 0;
    float fadeTime = 1.0f;

    // The loader lambda runs again on every later load, so loads is already 1 when a test body
    // begins and the first reload makes it 2. The step after the load gives the scene a full frame
    // before the test touches the fader.
    void SetUp() override {
        world.SetBuildList({{"Gameplay", [this](engine::Scene& scene) {
                                 ++loads;
                                 scene.AddRoot(MakeFader());
                             }}});
        world.LoadSceneNow(0);
        host.StepFrame();
        ASSERT_TRUE(SceneFader::Instance);
    }

    // Builds the object detached and returns ownership to the caller, which hands it to the scene.
    // The image starts fully transparent, so the first fade begins from alpha 0. The fader gets a
    // pointer to the image on its own child, so the two live and die together.
    std::unique_ptr<engine::SceneObject> MakeFader() {
        auto root = engine::SceneObject::Create("SceneFader");
        auto& image =
            root->AddChild(engine::SceneObject::Create("FadeImage")).AddComponent<engine::Image>();
        image.color = engine::Color(0, 0, 0, 0);
        auto& fader = root->AddComponent<SceneFader>();
        fader.fadeImage = &image;
        fader.fadeTime = fadeTime;
        return root;
    }

    // Dereferences Instance without a check, so it needs a registered fader; SetUp asserts that
    // one exists.
    SceneFader& Fader() { return *SceneFader::Instance; }
    float Alpha() { return Fader().fadeImage->color.a; }

    // Fader components, and objects built from the fader's template, in the whole world.
    int LiveFaders() {
        // Counts components rather than objects. Together with FaderObjects, which counts by
        // object name, it tells a removed component from a removed object: a leftover empty object
        // would show up only in the second count.
        int n = 0;
        world.ForEachLiveObject([&](engine::SceneObject& o) {
            n += static_cast<int>(o.GetComponents<SceneFader>().size());
        });
        return n;
    }
    int FaderObjects() {
        int n = 0;
        world.ForEachLiveObject([&](engine::SceneObject& o) { n += o.Name() == "SceneFader"; });
        return n;
    }

    // Steps frames until `done` holds; the frames taken, or -1 after `limit`.
    template <class F>
    int FramesUntil(F done, int limit = 600) {
        // Steps before it tests, so a condition that already holds still costs one frame and the
        // smallest result is 1.
        for (int i = 1; i <= limit; ++i) {
            host.StepFrame();
            if (done()) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(SceneFaderTest, FadeOutRunsTheActionOneFrameAfterFullBlack) {
    struct Case {
        float fadeTime;
        int framesToBlack;  // including the pass made at the call
    };
    const Case cases[] = {{1.0f, 60}, {0.5f, 30}, {2.0f, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fadeTime);
        Fader().fadeTime = c.fadeTime;
        // The same fader serves all three cases, so the image must go back to transparent or the
        // next fade would start from black.
        Fader().fadeImage->color.a = 0;
        int64_t ranAt = -1;
        std::vector<float> alphas;
        int64_t start = world.GetClock().FrameCount();
        Fader().FadeBeforeAction([&] { ranAt = world.GetClock().FrameCount() - start; });
        // Sampled after the call but before any step, so alphas[i] is the alpha i frames after the
        // call. The checks below depend on that indexing.
        alphas.push_back(Alpha());
        // The cap of 1000 samples ends the loop if the action never runs; the longest case needs
        // only about 120.
        while (ranAt < 0 && alphas.size() < 1000) {
            host.StepFrame();
            alphas.push_back(Alpha());
        }
        ASSERT_GE(ranAt, 0);
        // The first pass runs at the call; alpha rises every frame, never jumps.
        EXPECT_NEAR(alphas[0], engine::HeadlessHost::FrameSeconds / c.fadeTime, 1e-4);
        for (size_t i = 1; i < alphas.size(); ++i) {
            EXPECT_GE(alphas[i], alphas[i - 1]);
        }
        // Index of the first fully black sample. With a one-second fade that is about 59, which
        // makes 60 passes once the one at the call is counted, and the action then runs at frame
        // 60.
        size_t black = 0;
        while (alphas[black] < 1.0f) {
            ++black;
        }
        EXPECT_NEAR(static_cast<int>(black) + 1, c.framesToBlack, 1);
        EXPECT_EQ(ranAt, static_cast<int64_t>(black) + 1) << "the action waits one frame more";
        // The last step may overshoot 1, but by less than two steps' worth: for the one-second
        // fade alpha stays below about 1.033.
        EXPECT_LT(alphas[black], 1.0f + 2 * engine::HeadlessHost::FrameSeconds / c.fadeTime);
    }
}

TEST_F(SceneFaderTest, ReloadBlackensThenBrightensOnTheSameFader) {
    // Kept as a raw pointer so that identity can be compared after the reload; an equally
    // configured new fader would not pass.
    SceneFader* first = &Fader();
    Fader().FadeBeforeAction([this] { world.LoadScene("Gameplay"); });
    int reloadFrame = FramesUntil([this] { return loads == 2; });
    EXPECT_NEAR(reloadFrame, 60, 1);
    // The new scene brought its own fader: it is gone and the first one fades in.
    EXPECT_EQ(SceneFader::Instance.Get(), first);
    EXPECT_EQ(LiveFaders(), 1);
    EXPECT_EQ(FaderObjects(), 1) << "the duplicate takes its whole object with it";
    EXPECT_LT(Alpha(), 1.0f) << "the fade-in makes its first pass in the load frame";
    EXPECT_GT(Alpha(), 0.95f);

    // One fade-in only: two would reach 0 in half the time.
    host.StepFrames(29);
    // One pass in the load frame plus these 29 make 30 passes of 1/60, which is half of a
    // one-second fade. Two fade-ins running together would already be near 0 here.
    EXPECT_NEAR(Alpha(), 0.5f, 0.05f);
    int clear = FramesUntil([this] { return Alpha() <= 0.0f; });
    EXPECT_NEAR(clear + 29, 59, 1);
    EXPECT_GT(Alpha(), -0.05f);
    host.StepFrames(30);
    EXPECT_LE(Alpha(), 0.0f);
    EXPECT_TRUE(Fader().fadeImage->GetSceneObject().ActiveInHierarchy());

    // The survivor keeps working for the next reload too.
    Fader().FadeBeforeAction([this] { world.LoadScene("Gameplay"); });
    EXPECT_NEAR(FramesUntil([this] { return loads == 3; }), 60, 1);
    EXPECT_EQ(SceneFader::Instance.Get(), first);
    EXPECT_EQ(LiveFaders(), 1);
    EXPECT_NEAR(FramesUntil([this] { return Alpha() <= 0.0f; }), 59, 1);
}

TEST_F(SceneFaderTest, AnEmptyActionLeavesTheScreenBlack) {
    Fader().FadeBeforeAction(nullptr);
    // 59 rather than 60, because the pass made at the call happens before FramesUntil starts
    // counting.
    EXPECT_NEAR(FramesUntil([this] { return Alpha() >= 1.0f; }), 59, 1);
    float black = Alpha();
    host.StepFrames(120);
    EXPECT_EQ(Alpha(), black);
    EXPECT_EQ(loads, 1);
}

TEST_F(SceneFaderTest, TimeScaleZeroFreezesAFade) {
    int ran = 0;
    Fader().FadeBeforeAction([&] { ++ran; });
    host.StepFrames(20);
    float frozen = Alpha();
    engine::Time::SetTimeScale(0);
    host.StepFrames(300);
    EXPECT_EQ(Alpha(), frozen);
    EXPECT_EQ(ran, 0);
    engine::Time::SetTimeScale(1);
    host.StepFrames(1);
    EXPECT_GT(Alpha(), frozen);
    // 22 passes are done by now: one at the call, 20 before the freeze and one after it. That
    // leaves 38 to reach black and one more frame for the action, hence 39.
    EXPECT_NEAR(FramesUntil([&] { return ran == 1; }), 39, 1);
}

TEST_F(SceneFaderTest, FadeInFreezesTooAndFinishesWhenTimeRuns) {
    Fader().FadeBeforeAction([this] { world.LoadScene("Gameplay"); });
    ASSERT_GT(FramesUntil([this] { return loads == 2; }), 0);
    host.StepFrames(10);
    engine::Time::SetTimeScale(0);
    float frozen = Alpha();
    host.StepFrames(120);
    EXPECT_EQ(Alpha(), frozen);
    engine::Time::SetTimeScale(1);
    // The load frame made the first fade-in pass and the 10 steps made ten more, so 49 of the 60
    // remain. The 120 frozen frames add nothing.
    EXPECT_NEAR(FramesUntil([this] { return Alpha() <= 0.0f; }), 49, 1);
}

// One fade-out, one action: a request while a fade-out runs is refused, and one after it (in
// its action or later) starts a fade of its own.
TEST_F(SceneFaderTest, ASecondFadeOutWhileOneRunsIsRefused) {
    std::vector<std::string> ran;
    EXPECT_FALSE(Fader().IsFading());
    Fader().FadeBeforeAction([&] {
        ran.push_back("first");
        Fader().FadeBeforeAction([&] { ran.push_back("from the action"); });
    });
    EXPECT_TRUE(Fader().IsFading());
    host.StepFrames(20);
    {
        engine::LogCapture log;
        Fader().FadeBeforeAction([&] { ran.push_back("second"); });
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "already under way"));
    }
    // 65 frames after the first call: the first action ran at about frame 60 and its nested fade
    // is some five frames in. Had the refused request been queued, "second" could appear in the
    // list here or after the next wait.
    host.StepFrames(45);
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(Fader().IsFading()) << "the action's own fade";
    host.StepFrames(65);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "from the action"}));
    EXPECT_FALSE(Fader().IsFading());
    Fader().FadeBeforeAction([&] { ran.push_back("later"); });
    host.StepFrames(70);
    EXPECT_EQ(ran.back(), "later");
}

TEST_F(SceneFaderTest, AFadeInCountsAsFadingUntilItEnds) {
    Fader().FadeBeforeAction([this] { world.ReloadActiveScene(); });
    // The reload comes at about frame 60, so the fade-in is only just under way at 62. The 61
    // further frames carry it past its end.
    host.StepFrames(62);
    ASSERT_EQ(loads, 2);
    EXPECT_TRUE(Fader().IsFading());
    host.StepFrames(61);
    EXPECT_FALSE(Fader().IsFading());
}

}  // namespace
