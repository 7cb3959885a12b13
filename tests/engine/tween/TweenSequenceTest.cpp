/*
 * Checks how sequences place tweens, callbacks and intervals on a timeline and play them as one
 * unit. Most tests build a sequence before the first step, run the world to chosen clock times,
 * and compare sampled values or a log of named, timed events with what is expected. Event order
 * matters as much as the values, because entries ending in the same frame must still report in
 * timeline order. Loops, easing, nesting, early kills, misuse of child handles and destroyed
 * targets are covered too.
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

// An event name with its time in seconds since the origin. The same type holds recorded and
// expected events so that the two lists can be compared entry by entry.
struct Logged {
    std::string what;
    double time;
};

class TweenSequenceTest : public testing::Test {
protected:
    // The position is set before the object joins the world. Add takes over ownership, so the
    // transform has to be fetched from the reference it returns and not from the moved-from
    // pointer.
    Transform& Spawn(const Vec3& position = {}) {
        auto object = SceneObject::Create("Tweened");
        object->GetTransform().SetLocalPosition(position);
        return world.Add(std::move(object)).GetTransform();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(Frame);
        }
    }
    void RunUntil(double t) {
        // Clock time is a sum of many small steps and may fall a hair short of the target. The
        // tolerance stops that from costing an extra frame, which would shift every sampled value.
        while (Now() < t - 1e-6) {
            world.Step(Frame);
        }
    }
    double Now() { return world.GetClock().Time(); }

    // Records what happened and when, relative to the time the probe was reset.
    std::function<void()> Mark(std::string what) {
        // The clock and the origin are both read when the event fires, so a test may set the
        // origin after creating the callback but must do so before the event happens.
        return [this, what] { events.push_back({what, Now() - origin}); };
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Logged& e : events) {
            names.push_back(e.what);
        }
        return names;
    }
    // A linear 0-to-1 float tween with start and complete marks.
    Tween Value(float& v, float duration, const std::string& name) {
        // The start and complete callbacks are already taken by the marks here, so a test that
        // sets either one again loses that mark. The target must outlive the tween; the fixture's
        // own floats do.
        return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, duration)
            .SetEase(Ease::Linear)
            .OnStart(Mark(name + " start"))
            .OnComplete(Mark(name + " complete"));
    }

    World world;
    std::vector<Logged> events;
    // Clock time that counts as zero for recorded events. Tests that compare times or run to
    // offsets from it set it first.
    double origin = 0;
    float a = 0, b = 0, c = 0, d = 0;
};

TEST_F(TweenSequenceTest, AppendJoinInsertAndIntervalsPlaceEntriesOnTheTimeline) {
    origin = Now();
    Sequence s = Tweens::NewSequence();
    s.Append(Value(a, 1.0f, "a"));             // [0, 1]
    s.Join(Value(b, 0.5f, "b"));               // [0, 0.5] with a
    s.AppendInterval(0.5f);                    // the end moves to 1.5
    s.Append(Value(c, 0.5f, "c"));             // [1.5, 2]
    s.Insert(0.25f, Value(d, 0.5f, "d"));      // [0.25, 0.75]
    s.InsertCallback(1.2f, Mark("callback"));  //
    s.AppendCallback(Mark("end callback"));    // at 2
    s.PrependInterval(0.5f);                   // everything half a second later
    s.OnComplete(Mark("sequence complete"));
    // The appended entries end at 2 and the prepended half second brings the total to 2.5. The
    // joined and inserted tweens end before that and add nothing.
    EXPECT_FLOAT_EQ(s.Duration(), 2.5f);

    RunUntil(origin + 3.0);
    // Times include the prepended half second, so the callback inserted at 1.2 is due at 1.7.
    // Three events share 2.5, and their order is fixed: the tween completes, then the callback
    // appended after it, then the sequence.
    const std::vector<Logged> expected = {
        {"a start", 0.5},     {"b start", 0.5},      {"d start", 0.75},         {"b complete", 1.0},
        {"d complete", 1.25}, {"a complete", 1.5},   {"callback", 1.7},         {"c start", 2.0},
        {"c complete", 2.5},  {"end callback", 2.5}, {"sequence complete", 2.5}};
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(events[i].what, expected[i].what);
        // Seen in the first frame at or after its time.
        EXPECT_GE(events[i].time, expected[i].time - 1e-6);
        EXPECT_LT(events[i].time, expected[i].time + Frame);
    }
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(d, 1.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenSequenceTest, ATweenReadsItsStartWhenTheSequenceReachesIt) {
    Transform& t = Spawn();
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::Move(t, Vec3(10, 0, 0), 1.0f).SetEase(Ease::Linear));
    // The start is read only when the first move is done, so this one runs from (10, 0, 0) and x
    // stays at 10 halfway through. Had it been read at creation, from the origin, x would be back
    // at 5 there.
    s.Append(Tweens::Move(t, Vec3(10, 10, 0), 1.0f).SetEase(Ease::Linear));
    const double start = Now();
    RunUntil(start + 0.5);
    EXPECT_NEAR(t.Position().x, 5.0f, 1e-3f);
    EXPECT_EQ(t.Position().y, 0.0f) << "the second tween must not touch it before its turn";
    RunUntil(start + 1.5);
    EXPECT_NEAR(t.Position().x, 10.0f, 1e-3f);
    EXPECT_NEAR(t.Position().y, 5.0f, 1e-3f);
    RunUntil(start + 2.0);
    EXPECT_EQ(t.Position(), Vec3(10, 10, 0));
}

TEST_F(TweenSequenceTest, RestartLoopsReplayEveryCallbackAndRewindValues) {
    origin = Now();
    Sequence s = Tweens::NewSequence();
    s.Append(Value(a, 0.5f, "a"));
    s.AppendCallback(Mark("callback"));
    s.Append(Value(b, 0.5f, "b"));
    s.SetLoops(3).OnStepComplete(Mark("loop")).OnComplete(Mark("sequence complete"));

    // One loop lasts a second, so this is a quarter second into the second loop. That is halfway
    // through the first tween, while the second tween has been rewound to 0 and waits its turn.
    RunUntil(origin + 1.25);
    EXPECT_NEAR(a, 0.5f, 1e-3f) << "the second loop starts from the start values again";
    EXPECT_EQ(b, 0.0f);
    RunUntil(origin + 3.5);
    std::vector<std::string> expected;
    // Builds the log loop by loop. Completion marks and the callback repeat in each loop, but the
    // start marks appear in the first loop only.
    for (int loop = 0; loop < 3; ++loop) {
        // Start values are read once, when the sequence first reaches a tween.
        if (loop == 0) {
            expected.push_back("a start");
        }
        expected.insert(expected.end(), {"a complete", "callback"});
        if (loop == 0) {
            expected.push_back("b start");
        }
        expected.insert(expected.end(), {"b complete", "loop"});
    }
    expected.push_back("sequence complete");
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);
}

TEST_F(TweenSequenceTest, ASequenceOfCallbacksAloneLoopsWithoutTime) {
    Sequence s = Tweens::NewSequence();
    s.AppendCallback(Mark("one")).AppendCallback(Mark("two"));
    s.SetLoops(3).OnStepComplete(Mark("loop")).OnComplete(Mark("done"));
    // The timeline has no length, so all three loops fit in a single frame, with each loop's
    // events in order and the sequence completing last.
    Frames(1);
    const std::vector<std::string> expected = {"one",  "two", "loop", "one",  "two",
                                               "loop", "one", "two",  "loop", "done"};
    EXPECT_EQ(Names(), expected);

    // Endless loops of nothing would never let the frame end: they play once.
    events.clear();
    Tweens::NewSequence().AppendCallback(Mark("once")).SetLoops(-1);
    // Several frames are run to show that the endless sequence is over after its one pass and does
    // not play again in later frames.
    Frames(3);
    EXPECT_EQ(Names(), std::vector<std::string>{"once"});
}

TEST_F(TweenSequenceTest, YoyoLoopsPlayTheTimelineBackAndCallBackOnlyGoingForward) {
    origin = Now();
    Sequence s = Tweens::NewSequence();
    s.Append(Value(a, 0.5f, "a"));
    s.AppendCallback(Mark("callback"));
    s.Append(Value(b, 0.5f, "b"));
    s.SetLoops(4, LoopType::Yoyo).OnStepComplete(Mark("loop"));

    // Times are in ascending order because RunUntil can only move forward. In a backward loop the
    // timeline position is mirrored: 1.25 corresponds to 0.75, and 3.75 to 0.25.
    const std::pair<double, std::pair<float, float>> samples[] = {
        {0.25, {0.5f, 0.0f}}, {0.75, {1.0f, 0.5f}},   // forward
        {1.25, {1.0f, 0.5f}}, {1.75, {0.5f, 0.0f}},   // backward, mirrored
        {2.25, {0.5f, 0.0f}}, {3.75, {0.5f, 0.0f}}};  // forward again, then back
    for (const auto& [time, values] : samples) {
        RunUntil(origin + time);
        EXPECT_NEAR(a, values.first, 1e-3f) << "at " << time;
        EXPECT_NEAR(b, values.second, 1e-3f) << "at " << time;
    }
    RunUntil(origin + 4.5);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    // Loops two and four run backward and contribute only their loop event, hence the two places
    // where loop is followed directly by another loop event or by the end. The start marks are not
    // repeated in the third loop.
    const std::vector<std::string> expected = {"a start",    "a complete", "callback", "b start",
                                               "b complete", "loop",       "loop",     "a complete",
                                               "callback",   "b complete", "loop",     "loop"};
    EXPECT_EQ(Names(), expected);
}

// The sequence ease remaps time over the whole timeline before any child sees it. The children are
// linear, so any bend in the result comes from the sequence.
TEST_F(TweenSequenceTest, TheSequenceEaseShapesItsWholeTimeline) {
    struct Case {
        const char* name;
        std::function<void(Sequence&)> ease;
        float atHalf;
    };
    const Case cases[] = {{"linear by default", [](Sequence&) {}, 0.5f},
                          {"InQuad", [](Sequence& s) { s.SetEase(Ease::InQuad); }, 0.25f},
                          {"OutQuad", [](Sequence& s) { s.SetEase(Ease::OutQuad); }, 0.75f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        float v = 0;
        Sequence s = Tweens::NewSequence();
        s.Append(Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f)
                     .SetEase(Ease::Linear));
        s.Append(Tweens::To([&] { return v; }, [&](float x) { v = x; }, 2.0f, 0.5f)
                     .SetEase(Ease::Linear));
        k.ease(s);
        const double start = Now();
        RunUntil(start + 0.5);
        // 0..0.5 of the timeline is the first tween: 0 to 1; then 1 to 2.
        float timeline = k.atHalf;
        // Converts an eased timeline position into the value there. InQuad puts the halfway point
        // at 0.25, still in the first tween, giving 0.5. OutQuad puts it at 0.75, inside the
        // second tween, giving 1.5.
        float expected = timeline <= 0.5f ? timeline * 2.0f : 1.0f + (timeline - 0.5f) * 2.0f;
        EXPECT_NEAR(v, expected, 2e-3f);
        // Playing to the end also matters for lifetime: the setters refer to v, which goes out of
        // scope with this iteration, so the sequence must be finished by then.
        RunUntil(start + 1.0);
        EXPECT_EQ(v, 2.0f);
    }
}

TEST_F(TweenSequenceTest, NestedSequencesAndChildLoopsPlayInsideTheParent) {
    origin = Now();
    Sequence inner = Tweens::NewSequence();
    inner.AppendCallback(Mark("inner callback"));
    // The loops are set before the tween is appended, since a child's loop count cannot be changed
    // afterwards. Two loops of 0.25 take up half a second of the inner timeline.
    inner.Append(Value(a, 0.25f, "a").SetLoops(2, LoopType::Yoyo).OnStepComplete(Mark("a loop")));
    inner.OnComplete(Mark("inner complete"));
    Sequence outer = Tweens::NewSequence();
    outer.AppendInterval(0.5f).Append(inner).OnComplete(Mark("outer complete"));
    // Half a second of interval plus the inner sequence, whose length includes both loops of its
    // child.
    EXPECT_FLOAT_EQ(outer.Duration(), 1.0f);

    RunUntil(origin + 1.5);
    // Everything due at 1.0 reports from the inside out: the last loop, the child, the inner
    // sequence and then the outer one.
    const std::vector<Logged> expected = {
        {"inner callback", 0.5}, {"a start", 0.5},        {"a loop", 0.75},       {"a loop", 1.0},
        {"a complete", 1.0},     {"inner complete", 1.0}, {"outer complete", 1.0}};
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].what, expected[i].what);
        EXPECT_NEAR(events[i].time, expected[i].time, Frame);
    }
    EXPECT_EQ(a, 0.0f) << "the yoyo child came back";
}

TEST_F(TweenSequenceTest, KillingASequenceStopsItsTweens) {
    Transform& t = Spawn();
    Sequence s = Tweens::NewSequence();
    Tween move = Tweens::Move(t, Vec3(10, 0, 0), 1.0f).OnComplete(Mark("move complete"));
    // Twice as long as the move, so both tweens are unfinished when the sequence is killed after
    // half a second.
    Tween count = Value(a, 2.0f, "a").OnKill(Mark("a kill"));
    s.Append(move).Join(count).OnKill(Mark("sequence kill"));
    Frames(30);
    const Vec3 held = t.Position();
    const float heldA = a;
    // The move keeps its default ease, so the test only demands visible progress and assumes no
    // exact position.
    ASSERT_GT(held.x, 1.0f);

    s.Kill();
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(count.IsActive());
    // With the 30 frames already played this reaches two seconds, the full length of the longer
    // child, so either tween would have shown movement had it survived.
    Frames(90);
    EXPECT_EQ(t.Position(), held);
    EXPECT_EQ(a, heldA);
    // The child's kill callback runs before that of its sequence, and no completion is reported
    // for either tween because a plain kill does not finish them.
    const std::vector<std::string> expected = {"a start", "a kill", "sequence kill"};
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenSequenceTest, KillCompletingFinishesWhatIsLeftInTimelineOrder) {
    Sequence s = Tweens::NewSequence();
    s.Append(Value(a, 1.0f, "a"));
    s.InsertCallback(0.5f, Mark("callback"));
    s.Append(Value(b, 1.0f, "b"));
    s.Join(Value(c, 0.5f, "c"));
    s.OnComplete(Mark("sequence complete")).OnKill(Mark("sequence kill"));
    // Stops a quarter of a second in, before the callback at 0.5. Clearing the log removes only
    // the first tween's start, which leaves the rest of the timeline to be played by the kill.
    Frames(15);
    events.clear();

    s.Kill(true);
    // Events follow timeline time, not the order of appending: the callback at 0.5, the first
    // tween's end at 1, then the shorter joined tween at 1.5 before the longer one at 2.
    const std::vector<std::string> expected = {"callback",          "a complete",   "b start",
                                               "c start",           "c complete",   "b complete",
                                               "sequence complete", "sequence kill"};
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(c, 1.0f);
    EXPECT_FALSE(s.IsActive());

    // Endless loops: the loop in progress is finished and OnComplete still fires.
    events.clear();
    Sequence endless = Tweens::NewSequence();
    endless.Append(Value(d, 1.0f, "d")).SetLoops(-1).OnComplete(Mark("endless complete"));
    // This is 1.25 seconds, a quarter into the second loop. One completion is already logged, and
    // the completing kill adds the second before the sequence reports its own.
    Frames(75);
    endless.Kill(true);
    const std::vector<std::string> endlessExpected = {"d start", "d complete", "d complete",
                                                      "endless complete"};
    EXPECT_EQ(Names(), endlessExpected);
    EXPECT_EQ(d, 1.0f);
}

TEST_F(TweenSequenceTest, TweensInsideASequenceAreControlledOnlyThroughIt) {
    LogCapture log;
    Sequence s = Tweens::NewSequence();
    Tween child = Value(a, 1.0f, "a");
    s.Append(child);
    struct Misuse {
        const char* name;
        std::function<void()> call;
    };
    // Calls that would alter a child's timing behind its sequence, or place a sequence or child
    // where it may not go. Each must log a warning and change nothing.
    const Misuse misuses[] = {
        {"Pause", [&] { child.Pause(); }},
        {"Kill", [&] { child.Kill(); }},
        {"Complete", [&] { child.Complete(); }},
        {"Restart", [&] { child.Restart(); }},
        {"SetLoops", [&] { child.SetLoops(3); }},
        {"SetDelay", [&] { child.SetDelay(1.0f); }},
        {"Append again", [&] { Tweens::NewSequence().Append(child); }},
        {"contain itself", [&] { s.Append(s); }},
    };
    for (const Misuse& m : misuses) {
        SCOPED_TRACE(m.name);
        // Clears the log before each call so that a warning left by the previous misuse cannot
        // make this one pass.
        Log::ClearCaptured();
        m.call();
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "ignored"));
        EXPECT_TRUE(child.IsActive());
    }
    // Half a second of normal play is the real proof that the calls were ignored: had the pause,
    // delay or restart got through, the elapsed time or the playing state could differ.
    Frames(30);
    EXPECT_NEAR(child.Elapsed(), 0.5f, 1e-3f) << "its handle can still be read";
    EXPECT_TRUE(child.IsPlaying());

    // Once started, a sequence keeps its timeline, and a started tween cannot join one.
    Log::ClearCaptured();
    s.Append(Value(b, 1.0f, "b"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "cannot change"));
    Log::ClearCaptured();
    Tween running = Value(d, 1.0f, "d");
    // A single step starts the free tween, after which it may no longer be put into a sequence.
    Frames(1);
    Tweens::NewSequence().Append(running);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "already started"));

    // The sequence has already played 31 frames, so another second takes it past the end of its
    // one-second child.
    RunUntil(Now() + 1.0);
    EXPECT_EQ(a, 1.0f);
    EXPECT_FALSE(child.IsActive()) << "gone with its sequence";
}

TEST_F(TweenSequenceTest, ATweenWhoseTargetDiesIsSkippedAndTheRestPlaysOn) {
    Transform& doomed = Spawn();
    Transform& other = Spawn();
    Sequence s = Tweens::NewSequence();
    // The mark must never appear: a tween that loses its target is dropped without completing.
    Tween first = Tweens::Move(doomed, Vec3(10, 0, 0), 1.0f).OnComplete(Mark("doomed complete"));
    s.Append(first);
    s.Join(Tweens::Move(other, Vec3(0, 10, 0), 1.0f).SetEase(Ease::Linear));
    // Appended after the first pair, so it still starts at one second although one tween of that
    // pair is gone by then.
    s.Append(Tweens::Move(other, Vec3(0, 0, 10), 0.5f));
    s.OnComplete(Mark("sequence complete"));
    Frames(30);
    world.Destroy(&doomed.GetSceneObject());
    Frames(2);  // gone at the end of the first, noticed by the tween in the second
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(s.IsActive());
    // Brings the total to 122 frames, just over two seconds, while the timeline is only 1.5
    // seconds long. The sequence therefore has time to finish without the dropped tween.
    Frames(90);
    EXPECT_EQ(other.Position(), Vec3(0, 0, 10));
    const std::vector<std::string> expected = {"sequence complete"};
    EXPECT_EQ(Names(), expected);
}

}  // namespace
}  // namespace engine
