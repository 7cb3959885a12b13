/*
 * Exercises how tweens end and what happens to the handles, callbacks and targets around them.
 * Most tests drive a world by fixed steps of Frame, a sixtieth of a second, and compare the
 * animated float and an ordered list of callback names with what is expected. Tests build tweens
 * with getter and setter lambdas over local variables, so those variables have to outlive the
 * tween, and a handle is used after its tween has ended to prove that such calls do nothing.
 * Endings covered include natural completion, killing, completing early, losing the target, and
 * destroying the world.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../support/Frame.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"

namespace engine {
namespace {

// A component with a colour, so that a tween can write into component memory.
class Tint : public Cloneable<Tint> {
public:
    Color color = Color::White();
    float level = 0.0f;
};

// Shared setup: one running world, which the Tweens shortcuts pick up without being passed it,
// plus the event list that Mark callbacks append to.
class TweenLifetimeTest : public testing::Test {
protected:
    SceneObject& Spawn(const char* name = "Tweened") {
        return world.Add(SceneObject::Create(name));
    }
    // One frame is a sixtieth of a second, so Frames(15) is a quarter of a second and Frames(60)
    // runs a one-second tween to its end.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(Frame);
        }
    }
    // The callback takes its own copy of the name but reaches the event list through the fixture,
    // so clearing the list between phases also applies to callbacks registered earlier.
    std::function<void()> Mark(std::string what) {
        return [this, what] { events.push_back(what); };
    }
    // Both lambdas hold a reference to v, so v must stay alive until the tween ends. The ease is
    // linear so that expected values are plain fractions: a quarter of the way to 10 is 2.5.
    Tween Value(float& v, float end = 10.0f, float duration = 1.0f) {
        return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, end, duration)
            .SetEase(Ease::Linear);
    }

    World world;
    std::vector<std::string> events;
};

TEST(TweenHandleTest, InactiveHandlesIgnoreEveryCall) {
    Tween none;
    EXPECT_FALSE(none.IsActive());
    {
        World world;
        EXPECT_FALSE(none.IsActive());
        // The completion callback fails the test if it ever runs, so the Complete and Kill(true)
        // calls below also prove that an inactive handle never stored it.
        none.SetEase(Ease::InQuad).SetLoops(3).SetDelay(1).OnComplete([] { FAIL(); });
        none.Pause().Play().Restart();
        none.Complete();
        none.Kill(true);
        EXPECT_EQ(none.Elapsed(), 0.0f);
        EXPECT_EQ(none.Duration(), 0.0f);
        EXPECT_EQ(world.Tweens().ActiveCount(), 0u);
    }
    // With no world at all, the shortcuts log and hand back inactive handles.
    LogCapture log;
    // The inner world is gone by this point, so the shortcuts have nowhere to create a tween and
    // must report an error instead of crashing.
    float v = 0;
    Tween orphan = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
    EXPECT_FALSE(orphan.IsActive());
    EXPECT_FALSE(Tweens::NewSequence().IsActive());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no world is running"));
}

TEST(TweenHandleTest, AHandleNeverReachesAnotherWorldsTween) {
    float v = 0;
    Tween old;
    {
        World first;
        // The handle is declared outside the block on purpose: it survives the world whose manager
        // issued it.
        old = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
        EXPECT_TRUE(old.IsActive());
    }
    World second;
    // Same pool slot and generation in a fresh manager: only the manager serial tells them apart.
    Tween fresh = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
    EXPECT_FALSE(old.IsActive());
    // If the handle were matched by slot and generation alone, this kill would land on the fresh
    // tween, and the check below would fail.
    old.Kill();
    EXPECT_TRUE(fresh.IsActive());
}

TEST_F(TweenLifetimeTest, AStaleHandleDoesNotTouchTheTweenThatReusedItsSlot) {
    float first = 0;
    float second = 0;
    // A tenth of a second is six frames, so the ten frames below finish this tween and free its
    // slot before the next one is created.
    Tween stale = Value(first, 1.0f, 0.1f);
    Frames(10);
    ASSERT_FALSE(stale.IsActive());
    Tween reuse = Value(second);
    stale.Kill();
    stale.Pause();
    // Of the three stale calls this one would show latest: if it reached the new tween, that tween
    // would loop forever and still be active after the 60 frames below.
    stale.SetLoops(-1);
    EXPECT_TRUE(reuse.IsActive());
    EXPECT_TRUE(reuse.IsPlaying());
    Frames(60);
    EXPECT_EQ(second, 10.0f);
    EXPECT_FALSE(reuse.IsActive());
}

TEST_F(TweenLifetimeTest, KillStopsWhereItIsAndKillCompletingJumpsToTheEnd) {
    // One way of stopping a tween: configure adjusts it before the first frame, stop ends it after
    // 15 frames, and events lists only what fires from the stop onwards.
    struct Case {
        const char* name;
        std::function<void(Tween&)> configure;
        std::function<void(Tween&)> stop;
        float value;  // after stopping, a quarter of a second in
        std::vector<std::string> events;
    };
    // Final values follow from a linear 0 to 10 tween. A plain kill leaves 2.5. Two yoyo loops go
    // up and back to 0. Three incremental loops add 10 each and reach 30. Completing during the
    // delay also fires the start callback, because the tween had not begun, while killing during
    // the delay fires only the kill callback.
    const Case cases[] = {
        {"kill", [](Tween&) {}, [](Tween& t) { t.Kill(); }, 2.5f, {"kill"}},
        {"kill completing",
         [](Tween&) {},
         [](Tween& t) { t.Kill(true); },
         10.0f,
         {"complete", "kill"}},
        {"complete", [](Tween&) {}, [](Tween& t) { t.Complete(); }, 10.0f, {"complete", "kill"}},
        {"completing a yoyo ends where its last loop ends",
         [](Tween& t) { t.SetLoops(2, LoopType::Yoyo); },
         [](Tween& t) { t.Kill(true); },
         0.0f,
         {"complete", "kill"}},
        {"completing an incremental tween adds every loop",
         [](Tween& t) { t.SetLoops(3, LoopType::Incremental); },
         [](Tween& t) { t.Complete(); },
         30.0f,
         {"complete", "kill"}},
        {"completing while still waiting",
         [](Tween& t) { t.SetDelay(5); },
         [](Tween& t) { t.Complete(); },
         10.0f,
         {"start", "complete", "kill"}},
        {"killing while still waiting",
         [](Tween& t) { t.SetDelay(5); },
         [](Tween& t) { t.Kill(); },
         0.0f,
         {"kill"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        float v = 0;
        Tween t = Value(v).OnStart(Mark("start")).OnComplete(Mark("complete")).OnKill(Mark("kill"));
        c.configure(t);
        Frames(15);
        // Drops the start event logged during the first 15 frames, so a start event that remains
        // in the list can only have come from the stop itself.
        events.clear();
        c.stop(t);
        EXPECT_FALSE(t.IsActive());
        EXPECT_NEAR(v, c.value, 1e-3f);
        // Another second would carry a surviving one-second tween to its end, so an unchanged
        // value and event list show it really stopped.
        Frames(60);
        EXPECT_NEAR(v, c.value, 1e-3f) << "nothing moves it afterwards";
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(TweenLifetimeTest, KillByTargetTakesEveryTweenAnimatingIt) {
    SceneObject& hero = Spawn("Hero");
    SceneObject& other = Spawn("Other");
    Tint& tint = hero.AddComponent<Tint>();
    Transform& t = hero.GetTransform();

    Tween move = Tweens::Move(t, Vec3(5, 0, 0), 1.0f);
    Tween scale = Tweens::Scale(t, 2.0f, 1.0f);
    Tween colour = Tweens::Color(tint, Color::Red(), 1.0f);
    // Lambdas say nothing about which object they animate. SetTarget supplies that link, which
    // lets the kill by target below find this tween.
    Tween level =
        Tweens::To([&] { return tint.level; }, [&](float v) { tint.level = v; }, 1.0f, 1.0f)
            .SetTarget(tint);
    Sequence holding = Tweens::NewSequence();
    // The interval keeps the inner move from starting until half a second in, yet only ten frames
    // run before the kill. A sequence therefore matches through a child that has not started.
    holding.AppendInterval(0.5f).Append(Tweens::Move(t, Vec3(0, 5, 0), 1.0f));
    Sequence elsewhere = Tweens::NewSequence();
    elsewhere.Append(Tweens::Move(other.GetTransform(), Vec3(0, 0, 5), 1.0f));
    Frames(10);

    EXPECT_EQ(Tweens::Kill(t), 3) << "move, scale and the sequence holding a move of it";
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(scale.IsActive());
    EXPECT_FALSE(holding.IsActive());
    EXPECT_TRUE(colour.IsActive());
    EXPECT_TRUE(elsewhere.IsActive());

    // The component is a target of its own: its colour tween and the tween tied to it.
    EXPECT_EQ(Tweens::Kill(tint, true), 2);
    EXPECT_EQ(tint.color, Color::Red());
    EXPECT_EQ(tint.level, 1.0f);
    EXPECT_FALSE(level.IsActive());
    EXPECT_EQ(Tweens::Kill(tint), 0);
    EXPECT_TRUE(elsewhere.IsActive());
    // Only the sequence moving the other object remains. It counts as one, so the move inside it
    // is not counted separately.
    EXPECT_EQ(Tweens::ActiveCount(), 1u);
}

TEST_F(TweenLifetimeTest, ATweenWhoseTargetIsDestroyedDiesSilently) {
    // Each case supplies a tween tied to an object or its component; the flag picks whether the
    // component alone or the whole object is destroyed.
    struct Case {
        const char* name;
        // Starts a tween on the object and returns what to destroy.
        std::function<Tween(SceneObject&, Tint&)> start;
        bool destroyComponentOnly;
    };
    const Case cases[] = {
        {"transform",
         [](SceneObject& o, Tint&) {
             return Tweens::Move(o.GetTransform(), {5, 0, 0}, 1);
         },
         false},
        {"component colour",
         [](SceneObject&, Tint& t) { return Tweens::Color(t, Color::Red(), 1); }, true},
        // The setter writes into the component: running it after the destroy would be a
        // use after free.
        {"getter and setter tied to the object",
         [](SceneObject& o, Tint& t) {
             Tint* p = &t;
             return Tweens::To([p] { return p->level; }, [p](float v) { p->level = v; }, 1.0f, 1)
                 .SetTarget(o);
         },
         false},
        {"punch",
         [](SceneObject& o, Tint&) {
             return Tweens::PunchScale(o.GetTransform(), {1, 1, 1}, 1);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        SceneObject& object = Spawn();
        Tint& tint = object.AddComponent<Tint>();
        Tween t = c.start(object, tint)
                      .OnUpdate(Mark("update"))
                      .OnComplete(Mark("complete"))
                      .OnKill(Mark("kill"));
        Frames(10);
        events.clear();
        if (c.destroyComponentOnly) {
            // Destruction takes effect at the end of the next step, not here. The tween therefore
            // still moves once in that step, which accounts for the single update event expected
            // below.
            world.Destroy(&tint);
        } else {
            world.Destroy(&object);
        }
        // With the ten frames already played this makes 80, past the 60 the tween needs, so a
        // tween that outlived its target would have logged more updates and a completion.
        Frames(70);
        EXPECT_FALSE(t.IsActive());
        const std::vector<std::string> expected = {"update"};  // the destroy frame itself
        EXPECT_EQ(events, expected);
        // The handle is now inactive, so even a completing kill must not run the setter or fire
        // complete and kill events late.
        t.Kill(true);
        t.Complete();
        EXPECT_EQ(events, expected);
    }
}

TEST_F(TweenLifetimeTest, CallbacksMayKillCompleteOrRestartTheRunningTween) {
    struct Case {
        const char* name;
        std::function<void(Tween&)> configure;
        float value;
        std::vector<std::string> events;
    };
    // The callbacks capture t by reference. That works because t is the handle declared in the
    // loop below, which stays in scope until all 120 frames have run.
    const Case cases[] = {
        {"kill itself in OnUpdate",
         [this](Tween& t) {
             t.OnUpdate([this, &t] {
                 events.push_back("update");
                 t.Kill();
             });
         },
         10.0f / 30.0f,
         {"update", "kill"}},
        {"complete itself in OnUpdate",
         [this](Tween& t) {
             t.OnUpdate([this, &t] {
                 events.push_back("update");
                 t.Complete();
             });
         },
         10.0f,
         {"update", "complete", "kill"}},
        {"kill completing inside OnComplete",
         [this](Tween& t) {
             // A tween holds one completion callback, so this replaces the Mark set before
             // configure ran. That is why the lambda pushes the event itself and the expected list
             // still has a single complete.
             t.OnComplete([this, &t] {
                 events.push_back("complete");
                 // Completion is already under way here, so the completing kill must not fire the
                 // completion callback again; doing so would recurse into this lambda.
                 t.Kill(true);
             });
             t.SetLoops(1).Complete();
         },
         10.0f,
         {"complete", "kill"}},
        {"restart itself from OnComplete once",
         [this](Tween& t) {
             t.OnComplete([this, &t] {
                 events.push_back("complete");
                 // Limits the restart to the first completion. The list then holds one entry, so
                 // the tween replays; at the second completion it holds two and the tween ends.
                 // The kill event appears once, after both.
                 if (events.size() == 1) {
                     t.Restart();
                 }
             });
         },
         10.0f,
         {"complete", "complete", "kill"}},
        {"replace its own callback",
         [this](Tween& t) {
             t.OnStepComplete([this, &t] {
                 events.push_back("first");
                 // Replaces the callback while it is executing. The new one takes over from the
                 // next loop, so three loops give first, second, second.
                 t.OnStepComplete(Mark("second"));
             });
             t.SetLoops(3);
         },
         10.0f,
         {"first", "second", "second", "complete", "kill"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        float v = 0;
        Tween t = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 10.0f, 0.5f)
                      .SetEase(Ease::Linear)
                      .OnComplete(Mark("complete"))
                      .OnKill(Mark("kill"));
        // Runs after the Marks are set, so a case can override them. The first update then moves
        // the half-second tween by one of its 30 frames, which gives the 10/30 expected when it
        // kills itself there.
        c.configure(t);
        Frames(120);
        EXPECT_FALSE(t.IsActive());
        EXPECT_NEAR(v, c.value, 1e-4f);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(TweenLifetimeTest, CallbacksMayKillAndCreateOtherTweensDuringTheFrame) {
    float early = 0;
    float killer = 0;
    float late = 0;
    float spawned = 0;
    Tween first = Value(early);
    Tween second = Value(killer);
    Tween third = Value(late).OnKill(Mark("late kill"));
    Tween created;
    int frame = 0;
    second.OnUpdate([&] {
        // In the fifth frame the first tween has already moved and the third has not. The first
        // therefore holds five frames of progress, 50/60, and the third only four, 40/60.
        if (++frame == 5) {
            // One ahead in this frame's pass, one already moved in it.
            third.Kill();
            first.Kill();
            created = Value(spawned).OnKill(Mark("spawned kill"));
            events.push_back("created");
        }
    });
    Frames(5);
    const float lateHeld = late;
    const float earlyHeld = early;
    EXPECT_NEAR(earlyHeld, killer, 1e-4f) << "the first one moved before it was killed";
    EXPECT_LT(lateHeld, killer) << "the later one did not move in the frame it was killed";
    EXPECT_EQ(spawned, 0.0f) << "a tween made during the pass waits for the next frame";
    EXPECT_TRUE(created.IsActive());
    Frames(1);
    EXPECT_NEAR(spawned, 10.0f / 60.0f, 1e-4f);
    EXPECT_EQ(late, lateHeld);
    EXPECT_EQ(early, earlyHeld);

    // Everything at once from a callback, the running tween included.
    second.OnUpdate([&] { Tweens::KillAll(); });
    // Only tweens with a Mark on their kill leave a trace. The third one died earlier, so this
    // frame adds just the spawned kill.
    Frames(1);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
    const std::vector<std::string> expected = {"late kill", "created", "spawned kill"};
    EXPECT_EQ(events, expected);

    // A tween made by another's OnKill outlives it.
    Tween parent = Value(early);
    Tween child;
    // The child is created while its parent is being killed, and animates late from the value it
    // held down to 0.
    parent.OnKill([&] { child = Value(late, 0.0f); });
    parent.Kill();
    EXPECT_TRUE(child.IsActive());
    Frames(61);
    EXPECT_EQ(late, 0.0f);
}

TEST_F(TweenLifetimeTest, ManyTweensComeAndGoThroughThePool) {
    // Churn: every frame some finish, some are killed, new ones start; handles stay exact.
    std::vector<Tween> live;
    // Sized up front and never grown, because the setters keep references to its elements and a
    // reallocation would leave them dangling. Five tweens in each of 120 frames use exactly these
    // 600 values.
    std::vector<float> values(600, 0.0f);
    size_t next = 0;
    for (int frame = 0; frame < 120; ++frame) {
        for (int i = 0; i < 5 && next < values.size(); ++i, ++next) {
            float& v = values[next];
            // Durations cycle from 0.05 to 0.11 seconds, so tweens created in the same frame end
            // in different ones and slots are released out of order.
            live.push_back(Value(v, 1.0f, 0.05f + 0.01f * static_cast<float>(next % 7)));
        }
        if (frame % 3 == 0 && !live.empty()) {
            // Handles are never removed from the list, so many of these kills hit finished tweens.
            // In frame 30 the index is 30, a tween made in frame 6 and long over; such a kill must
            // not touch whichever tween now uses its slot.
            live[static_cast<size_t>(frame) % live.size()].Kill();
        }
        world.Step(Frame);
    }
    Frames(60);
    EXPECT_EQ(world.Tweens().ActiveCount(), 0u);
    for (const Tween& t : live) {
        EXPECT_FALSE(t.IsActive());
    }
}

TEST(TweenTeardownTest, AWorldGoingAwayWithTweensRunningIsSafe) {
    bool objectTweenKilled = false;
    bool freeTweenKilled = false;
    // This value and the two flags live outside the block because the kill callbacks write the
    // flags while the world is being destroyed.
    float v = 0;
    {
        World world;
        SceneObject& object = world.Add(SceneObject::Create("Busy"));
        Tint& tint = object.AddComponent<Tint>();
        Tweens::Move(object.GetTransform(), {3, 0, 0}, 1).OnKill([&] { objectTweenKilled = true; });
        Tweens::Color(tint, Color::Red(), 1).SetLoops(-1, LoopType::Yoyo);
        Sequence s = Tweens::NewSequence();
        s.Append(Tweens::Scale(object.GetTransform(), 2.0f, 1)).SetLoops(-1);
        // At five seconds long it is far from done after ten frames, so its kill callback can only
        // come from the teardown.
        Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 5.0f).OnKill([&] {
            freeTweenKilled = true;
        });
        for (int i = 0; i < 10; ++i) {
            world.Step(Frame);
        }
    }
    // Tweens go before the objects, so every kill callback runs while its target still exists.
    EXPECT_TRUE(objectTweenKilled);
    EXPECT_TRUE(freeTweenKilled);
}

}  // namespace
}  // namespace engine
