/*
 * Drives tweens through a real World, one frame at a time, and compares the animated value with
 * numbers worked out by hand. A test picks a transform or a local variable to animate, starts a
 * tween on it, notes the clock as the start and then steps frames until start plus a sample time.
 * Tweens advance in the world's step, so one can still be configured between its creation and the
 * next frame. Many samples use linear ease, where the value is simply the start plus the elapsed
 * share of the distance. Table tests run their cases in one shared world, so the clock keeps
 * growing from case to case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../../support/Frame.h"
#include "engine/AnimationCurve.h"
#include "engine/Log.h"
#include "engine/MeshRenderer.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"

namespace engine {
namespace {

// Has the fields UI images and texts expose, for the colour, fade and fill shortcuts.
class Swatch : public Cloneable<Swatch> {
public:
    Color color = Color::White();
    float fillAmount = 1.0f;
};

// MeshRenderer fails the colour trait, yet the colour test below tweens one: what changes there is
// material.color, not a field of the renderer itself.
static_assert(HasTweenableColor<Swatch> && HasTweenableFill<Swatch>);
static_assert(!HasTweenableColor<MeshRenderer> && !HasTweenableFill<Transform>);

// Creates a tween from inside a component's OnUpdate, i.e. during a frame.
class Starter : public Cloneable<Starter> {
public:
    std::function<void()> onFirstUpdate;
    void OnUpdate() override {
        if (onFirstUpdate) {
            // The function is moved to a local and the member cleared before the call, so it runs
            // once and may set a new onFirstUpdate without destroying itself while running. The
            // explicit nullptr is needed because a moved-from std::function is left in an
            // unspecified state.
            auto fn = std::move(onFirstUpdate);
            onFirstUpdate = nullptr;
            fn();
        }
    }
};

// Compares each component on its own, with the tolerance included. A NaN component fails, since
// its comparison is false.
testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f) {
    if (std::abs(actual.x - expected.x) <= tolerance &&
        std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.z - expected.z) <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// Measures the angle between the two rotations instead of comparing Euler numbers, because
// different triples can mean the same rotation: (0, 270, 0) equals (0, -90, 0). For the same
// reason it cannot see whole turns.
testing::AssertionResult SameRotation(const Quat& actual, const Vec3& expectedEuler,
                                      float toleranceDeg = 0.05f) {
    float angle = Quat::Angle(actual, Quat::Euler(expectedEuler));
    if (angle <= toleranceDeg) {
        return testing::AssertionSuccess();
    }
    Vec3 e = actual.EulerAngles();
    return testing::AssertionFailure() << "rotation (" << e.x << ", " << e.y << ", " << e.z
                                       << ") is " << angle << " degrees off";
}

// Signed difference of two angles in degrees, in (-180, 180].
float DeltaAngle(float from, float to) {
    // fmod keeps the sign of its first argument and stays within one turn, so a single correction
    // is enough. From 350 to 10 gives -340, which becomes 20; exactly -180 becomes 180.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d <= -180.0f) {
        d += 360.0f;
    }
    return d;
}

class TweenTest : public testing::Test {
protected:
    // The generator is shared by the whole program, so seeding it here keeps the shakes the same
    // whichever tests ran before. GoogleTest builds a new fixture, and with it a new world, for
    // each test.
    TweenTest() { Random::Seed(7); }

    // The object is handed to the world, so the returned reference is good only while the world
    // keeps that object.
    Transform& Spawn(const Vec3& position = {}) {
        auto object = SceneObject::Create("Tweened");
        object->GetTransform().SetLocalPosition(position);
        return world.Add(std::move(object)).GetTransform();
    }
    // 60 frames make one second: 30 of them bring a linear one-second tween from 0 to 5 out of 10.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(Frame);
        }
    }
    // Steps until the game time reaches t.
    void RunUntil(double t) {
        // The slack absorbs rounding in the summed frame times; without it a time that falls just
        // short of t would cost one more frame. Time moves in whole frames, so a t between two
        // frames is overshot. The loop ends only if stepping moves the clock on.
        while (Now() < t - 1e-6) {
            world.Step(Frame);
        }
    }
    double Now() { return world.GetClock().Time(); }

    World world;
};

// A tween made at time T with duration D must complete in the first later frame whose time reaches
// T + D. For 0.11 s, which is 6.6 frames, that is the seventh frame. A duration of 0 still takes
// one step, because the tween does not finish inside the call that creates it.
TEST_F(TweenTest, EndsInTheFrameWhoseTimeReachesCreationTimePlusDuration) {
    // Created between frames and from inside a frame's update, at various game times.
    struct Case {
        float duration;
        int framesBefore;
        bool fromUpdate;
    };
    const Case cases[] = {{0.25f, 0, false}, {1.0f, 7, false}, {0.11f, 3, false},
                          {0.5f, 5, true},   {0.0f, 2, false}, {0.3f, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duration " << c.duration << " after " << c.framesBefore
                                        << " frames" << (c.fromUpdate ? " from OnUpdate" : ""));
        Frames(c.framesBefore);
        Transform& t = Spawn({0.5f, 0.5f, 0.5f});
        const Vec3 end(0.3f, -1.7f, 2.9f);
        // -1 stands for "has not happened", which no clock reading here can be mistaken for.
        double created = -1;
        double completed = -1;
        auto start = [&] {
            created = Now();
            Tweens::Move(t, end, c.duration).OnComplete([&] { completed = Now(); });
        };
        if (c.fromUpdate) {
            t.GetSceneObject().AddComponent<Starter>().onFirstUpdate = start;
            // This step runs Starter's OnUpdate, so the tween is created in the middle of a frame.
            // The object must still be exactly where it was when that frame is over.
            Frames(1);
            ASSERT_GE(created, 0);
            EXPECT_EQ(t.Position(), Vec3(0.5f, 0.5f, 0.5f)) << "moved in its creation frame";
        } else {
            start();
        }
        // The first frame after the creation frame whose time reaches the end.
        const double due = created + c.duration - 1e-6;
        double expected = -1;
        // The limit keeps a tween that never completes from hanging the test. The loop stops in
        // the completing frame: if that is too early, expected is still -1, and if it is too late,
        // expected holds the earlier frame's time, so the comparison below fails either way.
        for (int i = 0; i < 200 && completed < 0; ++i) {
            world.Step(Frame);
            if (expected < 0 && Now() >= due) {
                expected = Now();
            }
        }
        ASSERT_GE(completed, 0);
        // Exact equality of doubles works because both values are read from the clock within the
        // same frame.
        EXPECT_EQ(completed, expected);
        EXPECT_EQ(t.Position(), end) << "the last frame must land exactly on the end value";
    }
}

// The value runs from 0 to 1, so it equals the eased progress and can be read straight against the
// ease formula.
TEST_F(TweenTest, EasesShapeTheProgress) {
    struct Case {
        const char* name;
        std::function<void(Tween&)> setEase;
        float expectedAtQuarter;
    };
    // Progress at x = 0.25: OutQuad is 1 - 0.75 * 0.75 = 0.4375, InQuad is 0.25 * 0.25 = 0.0625,
    // the smooth curve is 3x^2 - 2x^3 = 0.1875 - 0.03125 = 0.15625, and the cube is 0.015625.
    const Case cases[] = {
        {"default is OutQuad", [](Tween&) {}, 0.4375f},
        {"Linear", [](Tween& t) { t.SetEase(Ease::Linear); }, 0.25f},
        {"InQuad", [](Tween& t) { t.SetEase(Ease::InQuad); }, 0.0625f},
        {"curve", [](Tween& t) { t.SetEase(AnimationCurve::EaseInOut(0, 0, 1, 1)); }, 0.15625f},
        {"function", [](Tween& t) { t.SetEase([](float x) { return x * x * x; }); }, 0.015625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float value = 0;
        Tween t = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f);
        c.setEase(t);
        const double start = Now();
        RunUntil(start + 0.25);
        EXPECT_NEAR(value, c.expectedAtQuarter, 1e-3f);
        RunUntil(start + 1.0);
        EXPECT_EQ(value, 1.0f);
        // The handle can still be asked after the tween has finished; it then reports itself
        // inactive.
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenTest, LoopsRestartYoyoAndIncrement) {
    struct Sample {
        double time;
        float value;
    };
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        Ease ease;
        // Times must ascend, since RunUntil only goes forward. The last sample must be the end of
        // the last loop, because its value is compared again, exactly, once the tween is over.
        std::vector<Sample> samples;
        // Equals the loop count: the last loop reports its step as well, besides completing the
        // tween.
        int steps;
    };
    // 0 to 10 in 1 s per loop.
    const Case cases[] = {
        {"restart",
         3,
         LoopType::Restart,
         Ease::Linear,
         {{0.5, 5}, {1.25, 2.5}, {2.5, 5}, {3.0, 10}},
         3},
        {"yoyo back to start",
         2,
         LoopType::Yoyo,
         Ease::Linear,
         {{0.5, 5}, {1.0, 10}, {1.25, 7.5}, {2.0, 0}},
         2},
        // The way back mirrors the way out in time, ease included.
        {"yoyo eased",
         2,
         LoopType::Yoyo,
         Ease::InQuad,
         {{0.25, 0.625}, {1.25, 5.625}, {2.0, 0}},
         2},
        {"yoyo odd count ends at the end",
         3,
         LoopType::Yoyo,
         Ease::Linear,
         {{1.5, 5}, {2.5, 5}, {3.0, 10}},
         3},
        {"incremental",
         3,
         LoopType::Incremental,
         Ease::Linear,
         {{0.5, 5}, {1.5, 15}, {2.75, 27.5}, {3.0, 30}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float value = 0;
        int steps = 0;
        int completes = 0;
        Tweens::To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f)
            .SetEase(c.ease)
            .SetLoops(c.loops, c.type)
            .OnStepComplete([&] { ++steps; })
            .OnComplete([&] { ++completes; });
        const double start = Now();
        for (const Sample& s : c.samples) {
            RunUntil(start + s.time);
            EXPECT_NEAR(value, s.value, 2e-3f) << "at " << s.time << " s";
        }
        // Half a second more shows that a finished tween neither writes its value nor calls back
        // again.
        Frames(30);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(completes, 1);
        EXPECT_EQ(value, c.samples.back().value) << "the end of the last loop is exact";
    }
}

// A loop count of -1 has no end. After 10.25 s at 0.5 s per loop, 20 loops are done and the next
// is half way. With 20 being even it runs forwards, so the value is 5.
TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    float value = 0;
    int steps = 0;
    bool completed = false;
    Tween t = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 0.5f)
                  .SetEase(Ease::Linear)
                  .SetLoops(-1, LoopType::Yoyo)
                  .OnStepComplete([&] { ++steps; })
                  .OnComplete([&] { completed = true; });
    const double start = Now();
    RunUntil(start + 10.25);
    EXPECT_EQ(steps, 20);
    EXPECT_NEAR(value, 5.0f, 1e-2f);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(t.CompletedLoops(), 20);
}

// Pins the order of callbacks when one step covers more time than the whole tween needs: four
// loops of 0.05 s take 0.2 s, and the step is 0.3 s.
TEST_F(TweenTest, AFrameSpanningSeveralLoopsRunsEachInOrder) {
    std::vector<std::string> events;
    float value = 0;
    Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.05f)
        .SetLoops(4)
        .OnUpdate([&] { events.push_back("update " + std::to_string(value)); })
        .OnStepComplete([&] { events.push_back("step " + std::to_string(value)); })
        .OnComplete([&] { events.push_back("complete"); })
        .OnKill([&] { events.push_back("kill"); });
    world.Step(0.3f);
    // The first three loops report their steps, then comes the frame's single update, and only
    // after it the last loop's step, the completion and the kill. std::to_string writes six
    // decimals, hence the form of the numbers.
    const std::vector<std::string> expected = {
        "step 1.000000", "step 1.000000", "step 1.000000", "update 1.000000",
        "step 1.000000", "complete",      "kill"};
    EXPECT_EQ(events, expected);

    // Endless: the long frame lands inside the right loop, going the right way.
    float yoyo = 0;
    int steps = 0;
    Tweens::To([&] { return yoyo; }, [&](float v) { yoyo = v; }, 10.0f, 0.1f)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Yoyo)
        .OnStepComplete([&] { ++steps; });
    // 0.25 s is two and a half loops of 0.1 s. The third loop runs forwards again, so half way is
    // 5.
    world.Step(0.25f);
    EXPECT_EQ(steps, 2);
    EXPECT_NEAR(yoyo, 5.0f, 1e-3f);
}

TEST_F(TweenTest, IncrementalLoadingBarTurnsTwentyFiveQuarterTurns) {
    Transform& bar = Spawn();
    double completedAt = -1;
    const double start = Now();
    Tweens::RotateLocal(bar, Vec3(0, 0, -90), 0.25f)
        .SetEase(Ease::Linear)
        .SetLoops(25, LoopType::Incremental)
        .OnComplete([&] { completedAt = Now(); });
    // The turn, summed frame by frame (a rotation alone forgets whole turns).
    float total = 0;
    float last = bar.LocalEulerAngles().z;
    // 25 loops of 0.25 s take 6.25 s, or 375 frames, so 500 leaves room and still ends if the
    // tween does not.
    for (int i = 0; i < 500 && completedAt < 0; ++i) {
        world.Step(Frame);
        float z = bar.LocalEulerAngles().z;
        // A frame turns the bar by 6 degrees, far below the 180 at which DeltaAngle could no
        // longer tell the direction.
        total += DeltaAngle(last, z);
        last = z;
    }
    ASSERT_GE(completedAt, 0);
    EXPECT_NEAR(completedAt - start, 6.25, Frame);
    EXPECT_NEAR(total, -2250.0f, 0.05f);
    // -2250 is six whole turns and -90, so this check alone would accept a bar that turned just
    // once by -90. The sum above is what proves the whole turns.
    EXPECT_TRUE(SameRotation(bar.LocalRotation(), Vec3(0, 0, -2250)));
}

// Start value and delay are taken once: the tween starts at 0.5 s from x = 2, where the object is
// by then, not from x = 1, where it was at creation. Two loops of one second follow, so it
// completes at 2.5 s.
TEST_F(TweenTest, DelayWaitsOnceAndTheStartValueIsReadWhenItEnds) {
    Transform& t = Spawn({1, 0, 0});
    double startedAt = -1;
    double completedAt = -1;
    const double created = Now();
    Tweens::Move(t, Vec3(10, 0, 0), 1.0f)
        .SetEase(Ease::Linear)
        .SetDelay(0.5f)
        .SetLoops(2)
        .OnStart([&] { startedAt = Now(); })
        .OnComplete([&] { completedAt = Now(); });
    RunUntil(created + 0.25);
    EXPECT_EQ(t.Position(), Vec3(1, 0, 0));
    // Moved by someone else while the tween waits: the tween starts from there.
    t.SetPosition({2, 0, 0});
    // Half a second into the first loop: 2 + 8 * 0.5 = 6. One second later the second loop is at
    // the same point, which it would not be if the delay were repeated.
    RunUntil(created + 1.0);
    EXPECT_NEAR(startedAt - created, 0.5, Frame);
    EXPECT_TRUE(Near(t.Position(), {6, 0, 0}, 0.01f));
    // The second loop starts straight away: no delay between loops.
    RunUntil(created + 2.0);
    EXPECT_TRUE(Near(t.Position(), {6, 0, 0}, 0.01f));
    RunUntil(created + 3.0);
    EXPECT_NEAR(completedAt - created, 2.5, 1e-6);
    EXPECT_EQ(t.Position(), Vec3(10, 0, 0));
}

TEST_F(TweenTest, UnscaledTweensIgnoreTheTimeScale) {
    struct Case {
        float timeScale;
        float scaledAfterHalfSecond;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.5f, 2.5f}, {2.0f, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time scale " << c.timeScale);
        world.GetClock().SetTimeScale(c.timeScale);
        float scaled = 0;
        float unscaled = 0;
        Tween s = Tweens::To([&] { return scaled; }, [&](float v) { scaled = v; }, 10.0f, 1.0f)
                      .SetEase(Ease::Linear);
        Tweens::To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 10.0f, 1.0f)
            .SetEase(Ease::Linear)
            .SetUpdate(true);
        // Counts frames instead of waiting for a game time, which a time scale of 0 would hold
        // still.
        Frames(30);
        EXPECT_NEAR(scaled, c.scaledAfterHalfSecond, 1e-3f);
        EXPECT_NEAR(unscaled, 5.0f, 1e-3f);
        if (c.timeScale == 0.0f) {
            EXPECT_TRUE(s.IsPlaying()) << "frozen, not paused";
        }
        // The clock is shared with the next case, so the scale has to go back to 1. The tween that
        // was frozen still has its full second to run, which takes exactly these 60 frames.
        world.GetClock().SetTimeScale(1.0f);
        Frames(60);
        EXPECT_EQ(scaled, 10.0f);
        EXPECT_EQ(unscaled, 10.0f);
    }
}

// A relative tween adds the object's x of 1 to the numbers it is given: 5 becomes 6, and a From
// value of 2 becomes 3. A From without a value swaps the two ends, so the relative form runs from
// 6 back to 1.
TEST_F(TweenTest, FromAndRelativeChooseTheStartAndEnd) {
    struct Case {
        const char* name;
        std::function<void(Tween&)> configure;
        float first;  // just after the first frame
        float half;
        float end;
    };
    // The object starts at x = 1 and the tween is given x = 5.
    const Case cases[] = {
        {"plain", [](Tween&) {}, 1, 3, 5},
        {"From swaps", [](Tween& t) { t.From(); }, 5, 3, 1},
        {"From value", [](Tween& t) { t.From(Vec3(9, 0, 0)); }, 9, 7, 5},
        {"relative", [](Tween& t) { t.SetRelative(); }, 1, 3.5f, 6},
        {"From relative", [](Tween& t) { t.From().SetRelative(); }, 6, 3.5f, 1},
        {"From value relative", [](Tween& t) { t.From(Vec3(2, 0, 0)).SetRelative(); }, 3, 4.5f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& t = Spawn({1, 0, 0});
        Tween tween = Tweens::Move(t, Vec3(5, 0, 0), 1.0f).SetEase(Ease::Linear);
        c.configure(tween);
        const double start = Now();
        // Even a From tween leaves the object alone until its first frame; only then does it jump
        // to the From value.
        EXPECT_EQ(t.Position().x, 1.0f) << "nothing moves before the tween starts";
        world.Step(Frame);
        // One frame has already passed, and the longest way here, 5 units in a second, covers
        // about 0.083 in it. The tolerance of 0.1 allows for that.
        EXPECT_NEAR(t.Position().x, c.first, 0.1f);
        RunUntil(start + 0.5);
        EXPECT_NEAR(t.Position().x, c.half, 1e-3f);
        RunUntil(start + 1.0);
        EXPECT_EQ(t.Position(), Vec3(c.end, 0, 0));
    }
}

TEST_F(TweenTest, MisusedOptionsAreIgnoredWithAWarning) {
    LogCapture log;
    Transform& t = Spawn({1, 0, 0});
    // A single float does not fit a tween of Vec3, so the call is dropped and the tween keeps its
    // own start.
    Tween move = Tweens::Move(t, Vec3(5, 0, 0), 1.0f).From(2.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "From ignored"));
    Frames(1);
    // Drops the first warning, so the next check sees only what the late calls write.
    Log::ClearCaptured();
    move.From(Vec3(3, 0, 0)).SetRelative();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "already started"));
    Frames(60);
    // Had the late SetRelative taken effect, the end would be x = 6.
    EXPECT_EQ(t.Position(), Vec3(5, 0, 0));
}

// The delay takes 0.25 s, so at 0.75 s the tween is half way, at 5.
TEST_F(TweenTest, PauseHoldsPlayResumesAndRestartStartsOver) {
    float value = 0;
    Tween t = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f)
                  .SetEase(Ease::Linear)
                  .SetDelay(0.25f);
    const double start = Now();
    RunUntil(start + 0.75);
    EXPECT_NEAR(value, 5.0f, 1e-3f);

    t.Pause();
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_TRUE(t.IsActive());
    const float elapsed = t.Elapsed();
    Frames(30);
    EXPECT_NEAR(value, 5.0f, 1e-3f);
    EXPECT_EQ(t.Elapsed(), elapsed);

    t.Play();
    // 15 frames add a quarter, from 5 to 7.5. The 30 frames spent paused are not caught up.
    Frames(15);
    EXPECT_NEAR(value, 7.5f, 1e-3f);

    // Back to the start value at once, then the delay again.
    t.Restart();
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(t.Elapsed(), 0.0f);
    const double restarted = Now();
    RunUntil(restarted + 0.25);
    EXPECT_NEAR(value, 0.0f, 1e-4f);
    RunUntil(restarted + 0.75);
    EXPECT_NEAR(value, 5.0f, 1e-3f);
    RunUntil(restarted + 1.25);
    EXPECT_FALSE(t.IsActive());
    // Restart revives a paused or running tween, but on one that has completed it does nothing.
    t.Restart();
    EXPECT_FALSE(t.IsActive()) << "a finished tween stays finished";
}

// Halfway points tell the modes apart where the end does not: Fast and FastBeyond360 both end at
// 270 degrees, but one passes -45 and the other 135.
TEST_F(TweenTest, RotateModesTakeTheirOwnWay) {
    struct Case {
        const char* name;
        Vec3 startEuler;
        Vec3 euler;
        RotateMode mode;
        Vec3 half;
        Vec3 end;
    };
    // The add modes need a tilted start. Multiplying the turn on the right applies it about the
    // object's own axes, on the left about the world's; from an untilted start both products would
    // be the same.
    const Quat tilt = Quat::Euler(0, 0, 90);
    const Case cases[] = {
        {"fast takes the short way", {}, {0, 270, 0}, RotateMode::Fast, {0, -45, 0}, {0, 270, 0}},
        {"beyond 360 follows the numbers",
         {},
         {0, 270, 0},
         RotateMode::FastBeyond360,
         {0, 135, 0},
         {0, 270, 0}},
        {"local axis add",
         {0, 0, 90},
         {0, 90, 0},
         RotateMode::LocalAxisAdd,
         (tilt * Quat::Euler(0, 45, 0)).EulerAngles(),
         (tilt * Quat::Euler(0, 90, 0)).EulerAngles()},
        {"world axis add",
         {0, 0, 90},
         {0, 90, 0},
         RotateMode::WorldAxisAdd,
         (Quat::Euler(0, 45, 0) * tilt).EulerAngles(),
         (Quat::Euler(0, 90, 0) * tilt).EulerAngles()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& t = Spawn();
        t.SetEulerAngles(c.startEuler);
        Tweens::Rotate(t, c.euler, 1.0f, c.mode).SetEase(Ease::Linear);
        const double start = Now();
        RunUntil(start + 0.5);
        EXPECT_TRUE(SameRotation(t.Rotation(), c.half));
        RunUntil(start + 1.0);
        EXPECT_TRUE(SameRotation(t.Rotation(), c.end));
    }
}

// 3600 degrees in 5 s is 12 per frame, small enough for DeltaAngle to sum. The tween needs 300
// frames; the other ten show that it stays at its end.
TEST_F(TweenTest, BeyondThreeSixtyTurnsAsOftenAsTheNumbersSay) {
    Transform& t = Spawn();
    Tweens::Rotate(t, Vec3(0, 3600, 0), 5.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
    float total = 0;
    float last = t.EulerAngles().y;
    for (int i = 0; i < 310; ++i) {
        world.Step(Frame);
        float y = t.EulerAngles().y;
        total += DeltaAngle(last, y);
        last = y;
    }
    EXPECT_NEAR(total, 3600.0f, 0.05f);
}

// The ends are half a turn apart, so neither way round is shorter. The samples at 1 and 3 s fix
// the way through 0. The speed is 90 degrees a second, which gives -45 after half a second, 90 at
// 2 s and -90 again at 4 s.
TEST_F(TweenTest, YoyoFromSwingsBetweenTheFromValueAndTheEnd) {
    Transform& arrow = Spawn();
    Tweens::RotateLocal(arrow, Vec3(0, 0, 90), 2.0f)
        .From(Vec3(0, 0, -90))
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Yoyo);
    const double start = Now();
    const std::pair<double, float> samples[] = {{0.5, -45}, {1, 0}, {2, 90}, {3, 0}, {4, -90}};
    for (const auto& [time, z] : samples) {
        RunUntil(start + time);
        EXPECT_TRUE(SameRotation(arrow.LocalRotation(), {0, 0, z})) << "at " << time << " s";
    }
}

TEST_F(TweenTest, PunchShakeAndJumpComeToRestExactly) {
    struct Case {
        const char* name;
        std::function<Tween(Transform&)> make;
        // The position, scale and Euler rotation they end with, from start (1, 2, 3), scale 1.
        Vec3 position;
        Vec3 scale;
        // Compared with the larger of the distance moved or scaled and the angle turned in
        // degrees. The rotation cases use 0, so there a turn of any size will do.
        float minMovement;
    };
    const Vec3 p(1, 2, 3);
    const Vec3 one = Vec3::One();
    const Case cases[] = {
        {"punch position",
         [](Transform& t) { return Tweens::PunchPosition(t, Vec3(0, 2, 0), 0.5f, 3, 0.5f); }, p,
         one, 0.5f},
        {"punch scale",
         [](Transform& t) { return Tweens::PunchScale(t, Vec3(-0.3f, -0.3f, -0.3f), 0.3f, 2); }, p,
         one, 0.1f},
        {"punch rotation",
         [](Transform& t) { return Tweens::PunchRotation(t, Vec3(0, 0, 30), 0.4f); }, p, one, 0},
        {"shake position", [](Transform& t) { return Tweens::ShakePosition(t, 0.5f, 2.0f, 10); }, p,
         one, 0.5f},
        {"shake scale", [](Transform& t) { return Tweens::ShakeScale(t, 0.5f, Vec3(0.5f, 0, 0)); },
         p, one, 0.05f},
        {"shake rotation", [](Transform& t) { return Tweens::ShakeRotation(t, 0.5f, 20.0f); }, p,
         one, 0},
        {"jump",
         [](Transform& t) { return Tweens::Jump(t, Vec3(7, -1, 0.5f), 3.0f, 2, 1.0f); },
         {7, -1, 0.5f},
         one,
         3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& t = Spawn(p);
        bool done = false;
        c.make(t).OnComplete([&] { done = true; });
        float moved = 0;
        float turned = 0;
        // Stops in the completing frame, so the checks below see the values that frame wrote. 120
        // frames are two seconds, twice the longest tween here.
        for (int i = 0; i < 120 && !done; ++i) {
            world.Step(Frame);
            moved = std::max(
                {moved, Vec3::Distance(t.Position(), p), Vec3::Distance(t.LocalScale(), one)});
            turned = std::max(turned, Quat::Angle(t.Rotation(), Quat::Identity()));
        }
        ASSERT_TRUE(done);
        // A tween that did nothing would also end at rest, so the resting checks mean little
        // without this one.
        EXPECT_GT(std::max(moved, turned), c.minMovement) << "it should visibly move first";
        EXPECT_EQ(t.Position(), c.position);
        EXPECT_EQ(t.LocalScale(), c.scale);
        EXPECT_TRUE(SameRotation(t.Rotation(), Vec3{}, 1e-3f));
    }
}

// The punch takes the scale from 1 towards 0.7. With elasticity 1 it must come back past 1, and
// with 0 it must not; the single comparison with swingsPast covers both.
TEST_F(TweenTest, PunchElasticityDecidesHowFarItSwingsBack) {
    struct Case {
        float elasticity;
        bool swingsPast;
    };
    for (const Case c : {Case{1.0f, true}, Case{0.0f, false}}) {
        SCOPED_TRACE(testing::Message() << "elasticity " << c.elasticity);
        Transform& icon = Spawn();
        Tweens::PunchScale(icon, Vec3(-0.3f, -0.3f, -0.3f), 0.3f, 2, c.elasticity)
            .SetEase(Ease::Linear);
        float lowest = 1;
        float highest = 1;
        // 0.3 s is 18 frames, so 20 include the end.
        for (int i = 0; i < 20; ++i) {
            world.Step(Frame);
            lowest = std::min(lowest, icon.LocalScale().x);
            highest = std::max(highest, icon.LocalScale().x);
        }
        EXPECT_LT(lowest, 0.8f) << "the punch goes the way it is given first";
        EXPECT_EQ(highest > 1.01f, c.swingsPast);
        EXPECT_EQ(icon.LocalScale(), Vec3::One());
    }
}

TEST_F(TweenTest, ShakesStayWithinStrengthAndRepeatForTheSameSeed) {
    // Each run shakes a new object from the same place and records 61 frames, one more than the
    // second the shake lasts, so the last entry is the resting position.
    auto run = [&](bool snapping) {
        Transform& t = Spawn({10, 10, 10});
        Tweens::ShakePosition(t, 1.0f, Vec3(3, 1, 0), 12, 90.0f, snapping, false)
            .SetEase(Ease::Linear);
        std::vector<Vec3> path;
        for (int i = 0; i < 61; ++i) {
            world.Step(Frame);
            path.push_back(t.LocalPosition());
        }
        return path;
    };
    Random::Seed(99);
    const std::vector<Vec3> first = run(false);
    // Seeding again right before the second run is what makes the paths equal. Another draw from
    // Random between the seed and the shake would change the path.
    Random::Seed(99);
    EXPECT_EQ(run(false), first);
    float widest = 0;
    for (const Vec3& p : first) {
        EXPECT_LE(std::abs(p.x - 10), 3.0f + 1e-4f);
        EXPECT_LE(std::abs(p.y - 10), 1.0f + 1e-4f);
        // An axis with strength 0 must not move at all, hence the exact comparison.
        EXPECT_EQ(p.z, 10.0f);
        widest = std::max(widest, std::abs(p.x - 10));
    }
    // Guards against a shake that keeps within its bounds by hardly moving.
    EXPECT_GT(widest, 1.0f);
    EXPECT_EQ(first.back(), Vec3(10, 10, 10));
    for (const Vec3& p : run(true)) {
        EXPECT_EQ(p, TweenMath::Round(p)) << "snapping keeps whole units";
    }
}

TEST_F(TweenTest, JumpArcPeaksAtItsPowerOncePerHop) {
    struct Case {
        int jumps;
        double lowPoint;  // a time the object is back on the straight way
    };
    // Each low point is a landing: with 2 jumps the first hop ends at 0.5 s, with 4 jumps the
    // third ends at 0.75 s.
    for (const Case c : {Case{1, 1.0}, Case{2, 0.5}, Case{4, 0.75}}) {
        SCOPED_TRACE(testing::Message() << c.jumps << " jumps");
        Transform& t = Spawn();
        Tweens::Jump(t, Vec3(10, 0, 0), 3.0f, c.jumps, 1.0f).SetEase(Ease::Linear);
        const double start = Now();
        float peak = 0;
        while (Now() < start + 1.0 - 1e-6) {
            world.Step(Frame);
            peak = std::max(peak, t.Position().y);
            // Picks out the one frame that falls on the landing, with room for rounding in the
            // clock. There the height is 0 and x is simply 10 times the elapsed time.
            if (std::abs(Now() - (start + c.lowPoint)) < 1e-4) {
                EXPECT_NEAR(t.Position().y, 0.0f, 1e-3f);
                EXPECT_NEAR(t.Position().x, 10.0f * c.lowPoint, 1e-3f);
            }
        }
        // With 4 jumps a hop lasts 15 frames and its top lies between the seventh and eighth, so
        // the highest sample can be a little under 3. Above 3 only rounding is allowed.
        EXPECT_NEAR(peak, 3.0f, 0.02f);
        EXPECT_LE(peak, 3.0f + 1e-5f);
        EXPECT_EQ(t.Position(), Vec3(10, 0, 0));
    }
}

TEST_F(TweenTest, ColourFadeAndFillReachAnyObjectWithThoseFields) {
    SceneObject& object = Spawn().GetSceneObject();
    Swatch& swatch = object.AddComponent<Swatch>();
    MeshRenderer& renderer = object.AddComponent<MeshRenderer>();
    // The fill starts at 0 instead of the default 1, so half way to 0.25 is 0.125.
    swatch.fillAmount = 0.0f;

    Tweens::Color(swatch, Color(1, 0, 0, 1), 1.0f).SetEase(Ease::Linear);
    Tweens::Fill(swatch, 0.25f, 1.0f).SetEase(Ease::Linear);
    Tweens::Color(renderer, Color(0, 0, 1, 0.5f), 1.0f).SetEase(Ease::Linear);
    const double start = Now();
    RunUntil(start + 0.5);
    EXPECT_NEAR(swatch.color.g, 0.5f, 1e-3f);
    EXPECT_NEAR(swatch.fillAmount, 0.125f, 1e-3f);
    EXPECT_NEAR(renderer.material.color.r, 0.5f, 1e-3f);
    EXPECT_NEAR(renderer.material.color.a, 0.75f, 1e-3f);
    RunUntil(start + 1.0);
    EXPECT_EQ(swatch.color, Color(1, 0, 0, 1));
    EXPECT_EQ(swatch.fillAmount, 0.25f);
    EXPECT_EQ(renderer.material.color, Color(0, 0, 1, 0.5f));

    // Fades touch alpha alone.
    swatch.color = Color(0.2f, 0.4f, 0.6f, 1);
    Tweens::Fade(swatch, 0.0f, 0.5f);
    Tweens::Fade(renderer, 1.0f, 0.5f);
    // The fades take 30 frames; one more makes sure they are over.
    Frames(31);
    EXPECT_EQ(swatch.color, Color(0.2f, 0.4f, 0.6f, 0));
    EXPECT_EQ(renderer.material.color, Color(0, 0, 1, 1));
}

TEST_F(TweenTest, GetterSetterTweensAnimateEveryValueKind) {
    float f = 0;
    int i = 0;
    Vec2 v2;
    Vec3 v3;
    Color c = Color::Black();
    Tweens::To([&] { return f; }, [&](float v) { f = v; }, 100.0f, 1.0f).SetEase(Ease::Linear);
    Tweens::To([&] { return i; }, [&](int v) { i = v; }, 10, 1.0f).SetEase(Ease::Linear);
    Tweens::To([&] { return v2; }, [&](Vec2 v) { v2 = v; }, Vec2(2, -2), 1.0f)
        .SetEase(Ease::Linear);
    Tweens::To([&] { return v3; }, [&](const Vec3& v) { v3 = v; }, Vec3(4, 0, -4), 1.0f)
        .SetEase(Ease::Linear)
        .From(Vec3(0, 8, 0));
    Tweens::To([&] { return c; }, [&](Color v) { c = v; }, Color::White(), 1.0f)
        .SetEase(Ease::Linear);
    const double start = Now();
    RunUntil(start + 0.3);
    EXPECT_NEAR(f, 30.0f, 1e-3f);
    // The exact value is 3, but float arithmetic may land just below it, where cutting off the
    // fraction would give 2.
    EXPECT_EQ(i, 3) << "ints round to the nearest";
    EXPECT_NEAR(v2.x, 0.6f, 1e-3f);
    EXPECT_TRUE(Near(v3, {1.2f, 5.6f, -1.2f}));
    EXPECT_NEAR(c.g, 0.3f, 1e-3f);
    RunUntil(start + 1.0);
    EXPECT_EQ(f, 100.0f);
    EXPECT_EQ(i, 10);
    EXPECT_EQ(v2, Vec2(2, -2));
    EXPECT_EQ(v3, Vec3(4, 0, -4));
    EXPECT_EQ(c, Color::White());
}

}  // namespace
}  // namespace engine
