/*
 * Checks how coroutine routines start, wait, nest, stop, fail and reuse memory, by stepping a
 * world at a fixed 1/60 s and comparing a journal of "what@frame" strings. The fixture owns the
 * journal, the world and a hero object whose probe component starts the routines. Test coroutines
 * append to the journal as they run, and a Sentinel local appends once more when its frame is
 * destroyed, so both resumption and cleanup are pinned to a frame. The frame count is 0 until the
 * first step, which runs frame 1. Each fixture also compares the frame pool's block count before
 * and after.
 */
#include "engine/Routine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/Delay.h"
#include "engine/Log.h"
#include "engine/RoutineFramePool.h"
#include "engine/RoutineScheduler.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace engine {
namespace {

// With this step 60 frames make one second, so a wait of s seconds is due s * 60 frames after it
// starts.
constexpr float Dt = 1.0f / 60;

using Events = std::vector<std::string>;

// Records "what@frame".
void Note(Events& events, const std::string& what) {
    // The frame count stays put between steps, so work done by the test after Step(2) is also
    // marked "@2".
    events.push_back(what + "@" + std::to_string(Time::FrameCount()));
}

// A routine local that records when its frame is destroyed.
class Sentinel {
public:
    Sentinel(Events& events, std::string name) : m_events(&events), m_name(std::move(name)) {}
    // A copy would add a second "destroyed" entry for the same frame, so copying is ruled out.
    Sentinel(const Sentinel&) = delete;
    Sentinel& operator=(const Sentinel&) = delete;
    ~Sentinel() { Note(*m_events, m_name + " destroyed"); }

private:
    Events* m_events;
    std::string m_name;
};

// Owns the routines under test; its update hook lets a test start routines mid-frame.
struct Probe : Cloneable<Probe> {
    std::function<void(Probe&)> onUpdate;
    void OnUpdate() override {
        // Most tests leave the hook unset, and calling an empty std::function throws.
        if (onUpdate) {
            onUpdate(*this);
        }
    }
};

void Throw(const char* what) {
    throw std::runtime_error(what);
}

Routine NeverWaits(Events& e) {
    // The body runs inside StartRoutine, so this entry carries the frame of the start.
    Note(e, "ran");
    // This keyword makes the function a coroutine; without it there would be no frame to run or
    // release.
    co_return;
}

template <class W>
Routine WaitOnce(Events& e, std::string name, W wait) {
    // Destroyed when the body ends or when the suspended frame is destroyed. A normal finish gives
    // "resumed" then "local destroyed", while a stop gives only the latter.
    Sentinel local(e, name + " local");
    co_await std::move(wait);
    Note(e, name + " resumed");
}

// The name is taken by value because a coroutine keeps its parameters in its frame; a reference to
// the caller's temporary string would dangle after the first wait. The journal is a reference, so
// it must outlive the routine.
Routine Ticker(Events& e, std::string name, int frames) {
    for (int i = 0; i < frames; ++i) {
        // With frames = 2 started in frame 0 this gives "0@0", "1@1" and then "done@2".
        Note(e, name + " " + std::to_string(i));
        co_await NextFrame();
    }
    Note(e, name + " done");
}

// Has no way out of its loop, so its "local destroyed" entry can only come from the frame being
// destroyed from outside.
Routine Forever(Events& e, std::string name) {
    Sentinel local(e, name + " local");
    while (true) {
        Note(e, name);
        co_await NextFrame();
    }
}

// Writes through the reference when the wait ends, so the target must stay at the same address
// until then. Tests preset it to -1, which afterwards means the routine never resumed.
Routine RecordFrame(int64_t& frame, Routine::Wait wait) {
    co_await wait;
    frame = Time::FrameCount();
}

// Every routine must have handed its frame back to the pool once the world is gone.
class FrameLeakCheck {
public:
    // Keeps the starting count instead of expecting zero, so blocks already in use elsewhere are
    // not taken for leaks.
    FrameLeakCheck() : m_before(RoutineFramePool::BlocksInUse()) {}
    ~FrameLeakCheck() {
        // This runs after the world's destructor because members are destroyed in reverse order of
        // declaration. It is an EXPECT because gtest's fatal assertions cannot be used in a
        // destructor.
        EXPECT_EQ(RoutineFramePool::BlocksInUse(), m_before) << "routine frames leaked";
    }

private:
    size_t m_before;
};

class RoutineTest : public ::testing::Test {
protected:
    RoutineTest() {
        auto obj = SceneObject::Create("Hero");
        obj->AddComponent<Probe>();
        // The object now belongs to the world, so hero and probe are plain observers. A test that
        // destroys the hero must not use them afterwards.
        hero = &world.Add(std::move(obj));
        probe = hero->GetComponent<Probe>();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            world.Step(Dt);
        }
    }

    // Supplies a second owner, so a test can tell stopping one owner's routines from stopping all
    // of them.
    Probe& AddProbeObject(const std::string& name, Transform* parent = nullptr) {
        auto obj = SceneObject::Create(name);
        obj->AddComponent<Probe>();
        return *world.Add(std::move(obj), parent).GetComponent<Probe>();
    }

    // Declared before the world: frames destroyed with the world still write here.
    FrameLeakCheck leakCheck;
    Events events;
    World world;
    SceneObject* hero = nullptr;
    Probe* probe = nullptr;
};

// ---- Starting ----

using RoutineStartTest = RoutineTest;

TEST_F(RoutineStartTest, RunsAtOnceUpToTheFirstWait) {
    // The first segment runs before StartRoutine returns, which is why "t 0" is already in the
    // journal without a step.
    RoutineHandle h = probe->StartRoutine(Ticker(events, "t", 1));
    EXPECT_EQ(events, (Events{"t 0@0"}));
    EXPECT_TRUE(world.Routines().IsRunning(h));
    EXPECT_EQ(world.Routines().Count(), 1u);

    Step();
    EXPECT_EQ(events, (Events{"t 0@0", "t done@1"}));
    EXPECT_FALSE(world.Routines().IsRunning(h));
    EXPECT_EQ(world.Routines().Count(), 0u);
}

TEST_F(RoutineStartTest, RoutineThatNeverWaitsLeavesNothingBehind) {
    RoutineHandle h = probe->StartRoutine(NeverWaits(events));
    EXPECT_EQ(events, (Events{"ran@0"}));
    EXPECT_FALSE(world.Routines().IsRunning(h));
    EXPECT_EQ(world.Routines().Count(), 0u);
    // The routine is already over, so stopping its handle must be a harmless no-op.
    probe->StopRoutine(h);
    Step(2);
    EXPECT_EQ(events, (Events{"ran@0"}));
}

TEST_F(RoutineStartTest, InactiveOwnerGetsANullHandleAndTheRoutineNeverRuns) {
    hero->SetActive(false);
    // The empty journal also shows that calling Ticker only creates the coroutine: its body does
    // not begin until a start is accepted. The refused frame must still go back to the pool, which
    // the fixture's leak check covers.
    RoutineHandle h = probe->StartRoutine(Ticker(events, "t", 1));
    EXPECT_TRUE(h.IsNull());
    Step(2);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(world.Routines().Count(), 0u);
}

Routine Spawner(Probe& p, Events& e) {
    co_await NextFrame();
    Note(e, "spawner starts");
    // The new routine runs to its first wait inside this call, nested in the spawner's own
    // segment, so "spawned 0" lands between the spawner's two entries. Its wait then skips the
    // pass in progress and ends in frame 2.
    p.StartRoutine(Ticker(e, "spawned", 2));
    Note(e, "spawner continues");
}

TEST_F(RoutineStartTest, StartedDuringTickRunsAtOnceAndWaitsForTheNextFrame) {
    probe->StartRoutine(Spawner(*probe, events));
    Step(4);
    EXPECT_EQ(events, (Events{"spawner starts@1", "spawned 0@1", "spawner continues@1",
                              "spawned 1@2", "spawned done@3"}));
}

template <class W>
Routine WaitAfterFrames(Events& e, std::string name, int frames, W wait) {
    // Spends whole frames first, so the last wait is queued from inside a routine pass and not
    // from an update hook.
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame();
    }
    co_await std::move(wait);
    Note(e, name + " resumed");
}

TEST_F(RoutineStartTest, WaitsStartedFromUpdateResumeInTheNextFrameNotThisFramesTick) {
    // Update hooks run before the frame's routine pass; each kind of wait must skip it, and
    // still come before the waits that routines queue during that pass.
    probe->StartRoutine(WaitAfterFrames(events, "tick frame", 2, NextFrame()));
    // Both "tick" routines use up frames 1 and 2, then queue their last wait during frame 2's
    // pass, after the update hook of that frame has queued its four.
    probe->StartRoutine(WaitAfterFrames(events, "tick until", 2, Until([] { return true; })));
    probe->onUpdate = [this](Probe& p) {
        if (Time::FrameCount() == 2) {
            p.StartRoutine(WaitOnce(events, "frame", NextFrame()));
            p.StartRoutine(WaitOnce(events, "zero", Seconds(0)));
            p.StartRoutine(WaitOnce(events, "until", Until([] { return true; })));
            // A delay far shorter than a frame, to show that even a deadline that has practically
            // passed waits for the next frame.
            p.StartRoutine(WaitOnce(events, "tiny", RealSeconds(1e-7f)));
        }
        // Queued by the update hook in frame 3, just before the pass that resumes the others. It
        // must stay out of that pass, so it appears only in frame 4.
        if (Time::FrameCount() == 3) {
            p.StartRoutine(WaitOnce(events, "late", NextFrame()));
        }
    };
    Step(2);
    // Nothing has resumed and no frame has been destroyed after two steps, although zero, until
    // and tiny could already count as due in frame 2.
    EXPECT_TRUE(events.empty());
    Step();
    EXPECT_EQ(events, (Events{"frame resumed@3", "frame local destroyed@3", "zero resumed@3",
                              "zero local destroyed@3", "until resumed@3",
                              "until local destroyed@3", "tiny resumed@3", "tiny local destroyed@3",
                              "tick frame resumed@3", "tick until resumed@3"}));
    events.clear();
    Step();
    EXPECT_EQ(events, (Events{"late resumed@4", "late local destroyed@4"}));
}

// ---- Waits ----

using RoutineWaitTest = RoutineTest;

TEST_F(RoutineWaitTest, NextFrameResumesOncePerFrame) {
    probe->StartRoutine(Ticker(events, "t", 3));
    Step(5);
    EXPECT_EQ(events, (Events{"t 0@0", "t 1@1", "t 2@2", "t done@3"}));
}

TEST_F(RoutineWaitTest, SecondsResumeInTheFrameWhereGameTimeReachesTheDeadline) {
    struct Case {
        int64_t startFrame;
        float seconds;
        int64_t expectedFrame;
    };
    // The due frame is start + seconds * 60, but at least start + 1: 0.25 s from frame 10 gives 10
    // + 15 = 25, while 0, a negative delay and 0.0001 s all give the next frame. The Dt cases
    // demand that float rounding does not push a wait of whole frames one frame late.
    const std::vector<Case> cases = {
        {0, 1.0f, 60},  {0, 0.5f, 30},   {0, 1.5f, 90},    {10, 0.25f, 25},
        {0, Dt, 1},     {0, 0.0001f, 1}, {0, 0.0f, 1},     {0, -3.0f, 1},
        {30, 0.0f, 31}, {45, Dt, 46},    {20, 2 * Dt, 22},
    };
    // Sized once up front, because the routines hold references to the elements and a reallocation
    // would leave them dangling.
    std::vector<int64_t> resumed(cases.size(), -1);
    // At the top of each pass the frame count equals the loop variable, so a case starts in
    // exactly its startFrame. The last due frame is 90, well inside the loop.
    for (int64_t frame = 0; frame <= 100; ++frame) {
        for (size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].startFrame == frame) {
                probe->StartRoutine(RecordFrame(resumed[i], Seconds(cases[i].seconds)));
            }
        }
        Step();
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(resumed[i], cases[i].expectedFrame)
            << "Seconds(" << cases[i].seconds << ") from frame " << cases[i].startFrame;
    }
}

TEST_F(RoutineWaitTest, TimeScaleZeroFreezesSecondsWhileRealSecondsGoOn) {
    int64_t game = -1;
    int64_t real = -1;
    world.GetClock().SetTimeScale(0);
    probe->StartRoutine(RecordFrame(game, Seconds(0.5f)));
    probe->StartRoutine(RecordFrame(real, RealSeconds(0.5f)));
    Step(40);
    EXPECT_EQ(real, 30);
    EXPECT_EQ(game, -1);

    // The game wait has made no progress in 40 frames, so it still needs its full 30: 40 + 30 =
    // 70.
    world.GetClock().SetTimeScale(1);
    Step(40);
    EXPECT_EQ(game, 70);
}

TEST_F(RoutineWaitTest, FastTimeScaleShortensSecondsOnly) {
    int64_t game = -1;
    int64_t real = -1;
    // Game time gains 2/60 s per frame, so one game second takes 30 frames while a real second
    // still takes 60.
    world.GetClock().SetTimeScale(2);
    probe->StartRoutine(RecordFrame(game, Seconds(1)));
    probe->StartRoutine(RecordFrame(real, RealSeconds(1)));
    Step(70);
    EXPECT_EQ(game, 30);
    EXPECT_EQ(real, 60);
}

TEST_F(RoutineWaitTest, UntilIsPolledFromTheNextFrameAndResumesWhenTrue) {
    int polls = 0;
    bool open = false;
    probe->StartRoutine(WaitOnce(events, "gate", Until([&] {
                                     ++polls;
                                     return open;
                                 })));
    probe->StartRoutine(WaitOnce(events, "already true", Until([] { return true; })));
    // Starting the wait does not evaluate the predicate; the first poll comes with the next
    // frame's pass.
    EXPECT_EQ(polls, 0);

    Step(3);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(events, (Events{"already true resumed@1", "already true local destroyed@1"}));

    open = true;
    Step();
    // Three more frames without another poll show that a condition is dropped once it has returned
    // true.
    Step(3);
    EXPECT_EQ(polls, 4) << "polled after it resumed";
    EXPECT_EQ(events, (Events{"already true resumed@1", "already true local destroyed@1",
                              "gate resumed@4", "gate local destroyed@4"}));
}

Routine OrderedWaiter(Events& e, char name) {
    // Started in frame 0, all four waits fall due in frame 6: 0.1 s is 6 frames, 0.09 s is 5.4 and
    // 0.095 s is 5.7, both rounded up to the next whole frame. They cover game time, a condition
    // and real time, so order must hold across the different kinds of wait.
    switch (name) {
        case 'A':
            co_await Seconds(0.1f);
            break;
        case 'B':
            // An earlier deadline than A's, both reached in frame 6.
            co_await Seconds(0.09f);
            break;
        case 'C':
            co_await Until([] { return Time::FrameCount() >= 6; });
            break;
        default:
            co_await RealSeconds(0.095f);
            break;
    }
    Note(e, std::string(1, name));
}

class RoutineOrderTest : public RoutineTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(RoutineOrderTest, RoutinesDueTogetherResumeInTheOrderTheyStartedWaiting) {
    const std::string order = GetParam();
    Events expected;
    for (char name : order) {
        probe->StartRoutine(OrderedWaiter(events, name));
        // The expected journal is simply the starting order; neither the earlier deadline nor the
        // kind of wait may reorder it.
        expected.push_back(std::string(1, name) + "@6");
    }
    Step(8);
    EXPECT_EQ(events, expected);
}

// Each of the four waits comes first in one of these orders and last in another.
INSTANTIATE_TEST_SUITE_P(RoutineStartOrders, RoutineOrderTest,
                         ::testing::Values("ABCD", "DCBA", "BDAC", "CADB"));

// ---- Nested routines ----

using RoutineNestedTest = RoutineTest;

Routine Child(Events& e) {
    Note(e, "child starts");
    co_await NextFrame();
    Note(e, "child middle");
    // 0.05 s is 3 frames, so a child that reaches this line in frame 1 ends in frame 4.
    co_await Seconds(0.05f);
    Note(e, "child ends");
}

Routine Parent(Events& e) {
    Note(e, "parent starts");
    // The child starts inside this await, without a frame's delay, and the parent goes on in the
    // same frame in which the child ends.
    co_await Child(e);
    Note(e, "parent resumes");
    co_await NextFrame();
    Note(e, "parent ends");
}

TEST_F(RoutineNestedTest, ChildRunsInsideTheAwaitAndTheParentResumesWhenItEnds) {
    probe->StartRoutine(Parent(events));
    EXPECT_EQ(events, (Events{"parent starts@0", "child starts@0"}));
    Step(6);
    EXPECT_EQ(events, (Events{"parent starts@0", "child starts@0", "child middle@1", "child ends@4",
                              "parent resumes@4", "parent ends@5"}));
    // The child is no separate entry to clean up: once the outermost routine ends, the count is
    // back to zero.
    EXPECT_EQ(world.Routines().Count(), 0u);
}

Routine GrandParent(Events& e) {
    Note(e, "grandparent starts");
    co_await Parent(e);
    // A child that finishes without waiting does not suspend its parent, so "ran" and "grandparent
    // ends" share frame 5.
    co_await NeverWaits(e);
    Note(e, "grandparent ends");
}

TEST_F(RoutineNestedTest, ChainsNestAndAChildThatNeverWaitsContinuesAtOnce) {
    probe->StartRoutine(GrandParent(events));
    Step(6);
    EXPECT_EQ(events, (Events{"grandparent starts@0", "parent starts@0", "child starts@0",
                              "child middle@1", "child ends@4", "parent resumes@4", "parent ends@5",
                              "ran@5", "grandparent ends@5"}));
}

Routine AwaitsTwice(Events& e) {
    Routine child = Ticker(e, "c", 1);
    // Awaits a named routine, so the finished child still exists for the second await below.
    co_await child;
    Note(e, "first await returned");
    co_await child;
    Note(e, "second await returned");
    // A default-constructed routine holds no coroutine; awaiting it must go straight on.
    co_await Routine();
    Note(e, "empty await returned");
}

TEST_F(RoutineNestedTest, AwaitingAFinishedOrEmptyRoutineReturnsAtOnce) {
    probe->StartRoutine(AwaitsTwice(events));
    Step(2);
    EXPECT_EQ(events, (Events{"c 0@0", "c done@1", "first await returned@1",
                              "second await returned@1", "empty await returned@1"}));
}

Routine ThrowsAfterAFrame(Events& e) {
    Sentinel local(e, "thrower local");
    co_await NextFrame();
    Throw("boom");
}

Routine Catches(Events& e) {
    try {
        co_await ThrowsAfterAFrame(e);
    } catch (const std::runtime_error& err) {
        Note(e, std::string("caught ") + err.what());
    }
    // Placed after the handler because C++ does not allow co_await inside a catch block. It also
    // shows that the parent can wait as usual after handling the child's error.
    co_await NextFrame();
    Note(e, "parent ends");
}

TEST_F(RoutineNestedTest, ChildExceptionReachesTheParentsCatch) {
    LogCapture log;
    probe->StartRoutine(Catches(events));
    Step(3);
    // The child's local goes first because unwinding leaves its body before the exception is
    // passed to the parent.
    EXPECT_EQ(events, (Events{"thrower local destroyed@1", "caught boom@1", "parent ends@2"}));
    // An exception that a parent catches is handled, so nothing may be logged for it.
    EXPECT_TRUE(log.Entries().empty());
}

Routine LongChild(Events& e) {
    Sentinel local(e, "child local");
    co_await Seconds(100);
}

Routine LongParent(Events& e) {
    Sentinel local(e, "parent local");
    co_await LongChild(e);
    Note(e, "parent resumed");
}

TEST_F(RoutineNestedTest, StoppingTheRoutineDestroysTheWholeChain) {
    RoutineHandle h = probe->StartRoutine(LongParent(events));
    Step(2);
    probe->StopRoutine(h);
    // One stop on the outer handle destroys both frames inside the call, the inner child first,
    // and "parent resumed" is never noted.
    EXPECT_EQ(events, (Events{"child local destroyed@2", "parent local destroyed@2"}));
    EXPECT_EQ(world.Routines().Count(), 0u);
}

// ---- Stopping ----

using RoutineStopTest = RoutineTest;

TEST_F(RoutineStopTest, StopDestroysTheFrameAndTheRoutineNeverResumes) {
    std::vector<RoutineHandle> handles = {
        probe->StartRoutine(WaitOnce(events, "frame", NextFrame())),
        probe->StartRoutine(WaitOnce(events, "game", Seconds(0.5f))),
        probe->StartRoutine(WaitOnce(events, "real", RealSeconds(0.5f))),
        probe->StartRoutine(WaitOnce(events, "until", Until([] { return false; }))),
    };
    // The frame waiter must be stopped before it resumes in frame 1.
    probe->StopRoutine(handles[0]);
    Step();
    // Stopped in a different order from their start. The journal follows the order of these calls,
    // which shows that each frame is destroyed at once and not in a later pass.
    probe->StopRoutine(handles[2]);
    probe->StopRoutine(handles[3]);
    probe->StopRoutine(handles[1]);
    EXPECT_EQ(events, (Events{"frame local destroyed@0", "real local destroyed@1",
                              "until local destroyed@1", "game local destroyed@1"}));
    EXPECT_EQ(world.Routines().Count(), 0u);
    events.clear();
    // Runs past frame 30, where both half-second waits would have been due.
    Step(60);
    EXPECT_TRUE(events.empty());
}

TEST_F(RoutineStopTest, StoppingSomeTimedWaitsLeavesTheOthersOnTime) {
    // Deadlines of whole frames, started out of order; stopping many of them, before and
    // while the heap drains, must leave every other one resuming in its own frame.
    constexpr int N = 300;
    std::vector<int> dueFrame(N);
    std::vector<int64_t> resumed(N, -1);
    std::vector<RoutineHandle> handles(N);
    for (int i = 0; i < N; ++i) {
        // Since 37 and 150 share no factor, i runs through every frame from 1 to 150 in a
        // scrambled order, and twice over 300 routines: i = 0, 1, 2, 3 give 1, 38, 75, 112, and i
        // = 150 gives 1 again.
        dueFrame[i] = (i * 37) % 150 + 1;
        handles[i] = probe->StartRoutine(RecordFrame(resumed[i], Seconds(dueFrame[i] * Dt)));
    }
    auto stoppedEarly = [](int i) { return i % 3 == 0; };
    auto stoppedLater = [](int i) { return i % 7 == 1; };
    for (int i = 0; i < N; ++i) {
        if (stoppedEarly(i)) {
            probe->StopRoutine(handles[i]);
        }
    }
    // Frames 1 to 40 drain part of the waits, so the second round of stops hits a queue that has
    // already been popped from. Some handles it stops belong to routines that have finished.
    Step(40);
    for (int i = 0; i < N; ++i) {
        if (stoppedLater(i)) {
            probe->StopRoutine(handles[i]);
        }
    }
    // Ends in frame 160, past the last due frame of 150.
    Step(120);
    for (int i = 0; i < N; ++i) {
        int64_t expected = dueFrame[i];
        // A later stop only counts if the routine was still waiting. For i = 1, due in frame 38,
        // the stop after frame 40 comes too late and 38 stands; i = 8, due in frame 147, must stay
        // at -1.
        if (stoppedEarly(i) || (stoppedLater(i) && dueFrame[i] > 40)) {
            expected = -1;
        }
        EXPECT_EQ(resumed[i], expected) << "routine " << i << " due in frame " << dueFrame[i];
    }
}

Routine StopsFromItsCondition(Events& e, Probe& p) {
    Sentinel local(e, "local");
    co_await Until([&e, &p] {
        p.StopAllRoutines();
        // The predicate lives in the frame being stopped: it must still be intact here.
        Note(e, "predicate returns");
        // Returns true although the routine has just been stopped: the stop must win, so "resumed"
        // may not appear.
        return true;
    });
    Note(e, "resumed");
}

TEST_F(RoutineStopTest, ConditionThatStopsItsOwnRoutineIsSafe) {
    probe->StartRoutine(StopsFromItsCondition(events, *probe));
    Step(3);
    // The order of the two entries is the point: the frame is destroyed only after the predicate
    // has returned.
    EXPECT_EQ(events, (Events{"predicate returns@1", "local destroyed@1"}));
    EXPECT_EQ(world.Routines().Count(), 0u);
}

TEST_F(RoutineStopTest, StopIgnoresNullUnknownFinishedAndStaleHandles) {
    RoutineHandle finished = probe->StartRoutine(NeverWaits(events));
    // Likely reuses the finished routine's slot: its old handle must not reach this one.
    RoutineHandle running = probe->StartRoutine(Forever(events, "f"));
    probe->StopRoutine(finished);
    probe->StopRoutine({});
    // These ids were not handed out by StartRoutine here; a lookup that finds nothing must leave
    // the running routine alone.
    probe->StopRoutine({12345});
    probe->StopRoutine({~0ull});
    RoutineHandle stopped = probe->StartRoutine(Ticker(events, "t", 5));
    probe->StopRoutine(stopped);
    // The second stop of the same handle finds it already gone and must do nothing.
    probe->StopRoutine(stopped);
    Step();
    EXPECT_TRUE(world.Routines().IsRunning(running));
    EXPECT_EQ(events, (Events{"ran@0", "f@0", "t 0@0", "f@1"}));
}

TEST_F(RoutineStopTest, StopAllStopsOnlyThatOwnersRoutines) {
    Probe& other = AddProbeObject("Other");
    probe->StartRoutine(WaitOnce(events, "hero 1", NextFrame()));
    other.StartRoutine(WaitOnce(events, "other", NextFrame()));
    probe->StartRoutine(WaitOnce(events, "hero 2", Seconds(Dt)));
    probe->StopAllRoutines();
    Step();
    // Both hero frames are destroyed during the call, in the order they were started, and the
    // other owner's wait still ends on time.
    EXPECT_EQ(events, (Events{"hero 1 local destroyed@0", "hero 2 local destroyed@0",
                              "other resumed@1", "other local destroyed@1"}));
}

enum class SelfStop { ByHandle, StopAll, DeactivateObject, DestroyObject, DestroyComponent };

// The handle is taken by reference because it does not exist yet when the coroutine is created.
// The routine runs its first segment inside StartRoutine, the test then stores the returned
// handle, and the routine reads it in frame 1; a copy would still be null.
Routine StopsItself(Events& e, Probe& p, const RoutineHandle& self, SelfStop how) {
    Sentinel local(e, "local");
    co_await NextFrame();
    switch (how) {
        case SelfStop::ByHandle:
            p.StopRoutine(self);
            break;
        case SelfStop::StopAll:
            p.StopAllRoutines();
            break;
        case SelfStop::DeactivateObject:
            p.GetSceneObject().SetActive(false);
            break;
        case SelfStop::DestroyObject:
            World::Current().Destroy(&p.GetSceneObject());
            break;
        case SelfStop::DestroyComponent:
            World::Current().Destroy(&p);
            break;
    }
    // Code after the stop must run normally up to the next wait, since a frame cannot be destroyed
    // while it is executing. Its destruction follows within the same frame.
    Note(e, "still running");
    co_await NextFrame();
    Note(e, "resumed after stop");
}

class RoutineSelfStopTest : public RoutineTest, public ::testing::WithParamInterface<SelfStop> {};

TEST_P(RoutineSelfStopTest, FinishesItsSegmentThenIsDestroyedNeverResuming) {
    RoutineHandle self;
    // The routine keeps a reference to self, so this variable has to outlive it.
    self = probe->StartRoutine(StopsItself(events, *probe, self, GetParam()));
    Step(4);
    EXPECT_EQ(events, (Events{"still running@1", "local destroyed@1"}));
    EXPECT_EQ(world.Routines().Count(), 0u);
}

// gtest builds test names from these strings, so they must be unique and contain only letters,
// digits and underscores.
std::string SelfStopName(const ::testing::TestParamInfo<SelfStop>& info) {
    switch (info.param) {
        case SelfStop::ByHandle:
            return "ByHandle";
        case SelfStop::StopAll:
            return "StopAll";
        case SelfStop::DeactivateObject:
            return "DeactivateObject";
        case SelfStop::DestroyObject:
            return "DestroyObject";
        case SelfStop::DestroyComponent:
            return "DestroyComponent";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(RoutineSelfStops, RoutineSelfStopTest,
                         ::testing::Values(SelfStop::ByHandle, SelfStop::StopAll,
                                           SelfStop::DeactivateObject, SelfStop::DestroyObject,
                                           SelfStop::DestroyComponent),
                         SelfStopName);

TEST_F(RoutineStopTest, DeactivationStopsRoutinesDownTheTreeAndReactivationDoesNotResume) {
    Probe& child = AddProbeObject("Child", &hero->GetTransform());
    probe->StartRoutine(Forever(events, "hero"));
    child.StartRoutine(Forever(events, "child"));
    Step();
    // Deactivating the parent also ends the child's routine, although the child itself was not
    // touched. Both frames are destroyed during this call, the parent's first.
    hero->SetActive(false);
    EXPECT_EQ(events, (Events{"hero@0", "child@0", "hero@1", "child@1", "hero local destroyed@1",
                              "child local destroyed@1"}));
    EXPECT_EQ(world.Routines().Count(), 0u);
    events.clear();
    Step();
    // Stopped routines are gone, not paused: reactivating the object brings none of them back.
    hero->SetActive(true);
    Step(3);
    EXPECT_TRUE(events.empty());
}

TEST_F(RoutineStopTest, DisablingTheComponentAloneKeepsItsRoutinesRunning) {
    probe->StartRoutine(Ticker(events, "t", 2));
    // Only deactivating the object stops routines; a disabled component keeps its own.
    probe->SetEnabled(false);
    Step(3);
    EXPECT_EQ(events, (Events{"t 0@0", "t 1@1", "t done@2"}));
}

TEST_F(RoutineStopTest, DestroyingTheObjectStopsItsRoutinesAtTheEndOfTheFrame) {
    probe->StartRoutine(Forever(events, "f"));
    Step(2);
    // Destruction is deferred: the routine still gets its turn in frame 3 and its frame is
    // destroyed later in that same frame.
    world.Destroy(hero);
    Step();
    EXPECT_EQ(events, (Events{"f@0", "f@1", "f@2", "f@3", "f local destroyed@3"}));
    events.clear();
    Step(3);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(world.Routines().Count(), 0u);
}

TEST_F(RoutineStopTest, DestroyingAComponentStopsOnlyItsOwnRoutines) {
    Probe& second = hero->AddComponent<Probe>();
    probe->StartRoutine(Ticker(events, "first", 3));
    second.StartRoutine(Forever(events, "second"));
    // The second component's routine still runs in frame 1 before it is destroyed, while the first
    // one's goes on to its normal end in frame 3.
    world.Destroy(&second);
    Step(4);
    EXPECT_EQ(events, (Events{"first 0@0", "second@0", "first 1@1", "second@1",
                              "second local destroyed@1", "first 2@2", "first done@3"}));
}

// The fixture's hero lives in the untitled scene: loading a scene destroys it.
class RoutineSceneTest : public RoutineTest {
protected:
    RoutineSceneTest() {
        // The builder runs for each load of the scene, so a load always produces a new "Scened"
        // object with a new probe.
        world.SetBuildList({{"A", [](Scene& s) {
                                 auto o = SceneObject::Create("Scened");
                                 o->AddComponent<Probe>();
                                 s.AddRoot(std::move(o));
                             }}});
        world.LoadSceneNow(0);
        // The load has destroyed the hero, so the inherited pointers are cleared to keep them from
        // dangling.
        hero = nullptr;
        probe = nullptr;
        scened = world.Find("Scened")->GetComponent<Probe>();
    }
    // Valid only until the next load; a test that loads again has to look the object up anew.
    Probe* scened = nullptr;
};

TEST_F(RoutineSceneTest, ReloadingTheSceneStopsItsRoutines) {
    scened->StartRoutine(Forever(events, "f"));
    Step();
    // The reload waits for the next step: the routine runs once more in frame 2 and is destroyed
    // in that frame.
    world.ReloadActiveScene();
    Step();
    EXPECT_EQ(events, (Events{"f@0", "f@1", "f@2", "f local destroyed@2"}));
    EXPECT_EQ(world.Routines().Count(), 0u);
    events.clear();
    Step(3);
    EXPECT_TRUE(events.empty());
}

Routine LoadsSceneNow(Events& e) {
    Sentinel local(e, "local");
    co_await NextFrame();
    // Tears down this routine's own owner while its frame runs.
    World::Current().LoadSceneNow(0);
    // Reaching this line needs the frame and its parameters to be intact even though the owner is
    // already gone. The frame is released once the routine suspends at the next wait.
    Note(e, "after load");
    co_await NextFrame();
    Note(e, "resumed after load");
}

TEST_F(RoutineSceneTest, LoadingASceneFromInsideARoutineEndsItSafely) {
    scened->StartRoutine(LoadsSceneNow(events));
    Step(3);
    EXPECT_EQ(events, (Events{"after load@1", "local destroyed@1"}));
    // Finds the object built by the new load, not the one that started the routine.
    EXPECT_NE(world.Find("Scened"), nullptr);
}

TEST_F(RoutineStopTest, RoutineOfAnUnregisteredOwnerEndsWithTheOwner) {
    // Started straight through the scheduler on a template's component, which never
    // registers with the world; the component still takes its routines along when it goes.
    auto detached = SceneObject::Create("Detached");
    Probe& owner = detached->AddComponent<Probe>();
    world.Routines().Start(owner, Forever(events, "orphan"));
    LogCapture log;
    // Destroys the owner directly, without a world step, so the routine's frame goes at once and
    // is marked with frame 0.
    detached.reset();
    Step(2);
    EXPECT_EQ(events, (Events{"orphan@0", "orphan local destroyed@0"}));
    // The captured log must stay free of this warning, which shows that the owner's own teardown
    // ended the routine.
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "outlived its owner"));
    EXPECT_EQ(world.Routines().Count(), 0u);
}

TEST_F(RoutineStopTest, ANewOwnerInAReusedHandleSlotStartsClean) {
    auto detached = SceneObject::Create("Detached");
    Probe& owner = detached->AddComponent<Probe>();
    const uint32_t slot = owner.GetHandle().index;
    world.Routines().Start(owner, Forever(events, "orphan"));
    // Frees the handle slot before the next component is created, so that component can take it
    // over.
    detached.reset();

    auto next = SceneObject::Create("Next");
    Probe& heir = next->AddComponent<Probe>();
    // Without the same slot index there is nothing to check here, so the test is skipped, not
    // failed.
    if (heir.GetHandle().index != slot) {
        GTEST_SKIP() << "the handle table did not reuse the slot";
    }
    world.Add(std::move(next));
    LogCapture log;
    heir.StartRoutine(Forever(events, "heir"));
    EXPECT_EQ(events, (Events{"orphan@0", "orphan local destroyed@0", "heir@0"}));
    EXPECT_EQ(world.Routines().Count(), 1u) << "only the heir's routine runs";
    // Must find and stop exactly the heir's routine, with no leftovers recorded for the slot's
    // former owner.
    heir.StopAllRoutines();
    EXPECT_EQ(world.Routines().Count(), 0u);
}

// ---- Errors ----

Routine ThrowsAtOnce(Events& e) {
    Sentinel local(e, "local");
    Throw("thrown at once");
    // Not reached, but the keyword makes this a coroutine. Without it, Throw would throw straight
    // from the call, before any routine existed.
    co_await NextFrame();
}

Routine ThrowsLater(Events& e) {
    Sentinel local(e, "local");
    co_await NextFrame();
    Throw("thrown after a wait");
}

Routine ThrowingChild() {
    co_await NextFrame();
    Throw("thrown by a child");
}

Routine ParentOfThrower(Events& e) {
    Sentinel local(e, "local");
    co_await ThrowingChild();
    Note(e, "parent continued");
}

Routine ThrowingCondition(Events& e) {
    Sentinel local(e, "local");
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void, not bool.
    co_await Until([]() -> bool { throw std::runtime_error("thrown by a condition"); });
    Note(e, "condition passed");
}

Routine ThrowsNonStandard(Events& e) {
    Sentinel local(e, "local");
    co_await NextFrame();
    // An int is not a std::exception and carries no message, so it needs a catch-all and a generic
    // text in the log.
    throw 42;
}

// The message is a fragment to look for in the log, and destroyedAt is the single journal entry
// expected from the routine.
struct ThrowCase {
    Routine (*make)(Events&);
    const char* message;
    const char* destroyedAt;
};

// gtest finds this overload by argument-dependent lookup and prints the message in failures
// instead of the raw bytes of the struct.
void PrintTo(const ThrowCase& c, std::ostream* os) {
    *os << c.message;
}

class RoutineErrorTest : public RoutineTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(RoutineErrorTest, ExceptionIsLoggedOnceAndEndsOnlyThatRoutine) {
    LogCapture log;
    int64_t sibling = -1;
    // Started before the throwing routine and due in the same pass, so it shows whether the error
    // disturbs others.
    probe->StartRoutine(RecordFrame(sibling, NextFrame()));
    // In the case that throws at once the exception arises inside this call; it must be logged
    // there and not escape to the caller.
    probe->StartRoutine(GetParam().make(events));
    Step(3);
    EXPECT_EQ(events, (Events{GetParam().destroyedAt}));
    EXPECT_EQ(sibling, 1) << "a sibling routine was disturbed";
    EXPECT_EQ(world.Routines().Count(), 0u);
    // Fatal, because the next line reads the first entry. Exactly one entry also shows that an
    // error passing from child to parent is not logged twice.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
    EXPECT_TRUE(log.Contains("'Hero'"));
    EXPECT_TRUE(log.Contains(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    RoutineThrowPoints, RoutineErrorTest,
    ::testing::Values(ThrowCase{ThrowsAtOnce, "thrown at once", "local destroyed@0"},
                      ThrowCase{ThrowsLater, "thrown after a wait", "local destroyed@1"},
                      ThrowCase{ParentOfThrower, "thrown by a child", "local destroyed@1"},
                      ThrowCase{ThrowingCondition, "thrown by a condition", "local destroyed@1"},
                      ThrowCase{ThrowsNonStandard, "unknown exception", "local destroyed@1"}));

// ---- Delay ----

using RoutineDelayTest = RoutineTest;

TEST_F(RoutineDelayTest, CallsOnceInTheFrameTheDelayElapses) {
    // Vectors instead of single numbers, so that a second call would show up.
    std::vector<int64_t> late;
    std::vector<int64_t> zero;
    std::vector<int64_t> stopped;
    probe->StartRoutine(Delay([&] { late.push_back(Time::FrameCount()); }, 1.5f));
    probe->StartRoutine(Delay([&] { zero.push_back(Time::FrameCount()); }, 0));
    RoutineHandle h = probe->StartRoutine(Delay([&] { stopped.push_back(1); }, 1));
    Step(30);
    // Frame 30 is halfway to the one-second deadline, so the callback must not run in the
    // remaining frames.
    probe->StopRoutine(h);
    Step(170);
    EXPECT_EQ(late, (std::vector<int64_t>{90}));
    EXPECT_EQ(zero, (std::vector<int64_t>{1}));
    EXPECT_TRUE(stopped.empty());
}

TEST_F(RoutineDelayTest, FollowsGameTime) {
    std::vector<int64_t> calls;
    // At half speed one game second takes 120 frames.
    world.GetClock().SetTimeScale(0.5f);
    probe->StartRoutine(Delay([&] { calls.push_back(Time::FrameCount()); }, 1));
    Step(130);
    EXPECT_EQ(calls, (std::vector<int64_t>{120}));
}

TEST_F(RoutineDelayTest, WithoutACallbackWarnsAndEnds) {
    LogCapture log;
    probe->StartRoutine(Delay(nullptr, 1));
    // The warning is already there without a step, and the routine does not go on to wait out its
    // second.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "without a callback"));
    EXPECT_EQ(world.Routines().Count(), 0u);
}

// ---- Frame pool ----

TEST(RoutinePoolTest, ReleasedBlockIsReusedForItsOwnSizeClassOnly) {
    const size_t before = RoutineFramePool::BlocksInUse();
    void* a = RoutineFramePool::Allocate(200);
    RoutineFramePool::Release(a, 200);
    // 200 and 210 bytes fall into the same size class, so the block just released must come back.
    void* b = RoutineFramePool::Allocate(210);
    EXPECT_EQ(a, b);
    RoutineFramePool::Release(b, 210);

    void* small = RoutineFramePool::Allocate(100);
    RoutineFramePool::Release(small, 100);
    void* large = RoutineFramePool::Allocate(300);
    EXPECT_NE(large, small) << "a smaller class's block was handed out for a larger frame";
    RoutineFramePool::Release(large, 300);

    void* huge = RoutineFramePool::Allocate(RoutineFramePool::MaxPooledSize + 1);
    // Writes the last byte requested, to show that the whole oversized block is usable.
    static_cast<char*>(huge)[RoutineFramePool::MaxPooledSize] = 1;
    EXPECT_EQ(RoutineFramePool::BlocksInUse(), before) << "oversized frames are not pooled";
    // Release takes the same size as Allocate, since the size decides whether a block belongs to
    // the pool and to which class.
    RoutineFramePool::Release(huge, RoutineFramePool::MaxPooledSize + 1);
    EXPECT_EQ(RoutineFramePool::BlocksInUse(), before);
}

TEST_F(RoutineTest, WarmRoutinesTakeNoNewMemoryFromTheHeap) {
    auto cycle = [&] {
        probe->StartRoutine(Parent(events));
        probe->StartRoutine(Delay([] {}, Dt));
        // Parent ends in the fifth frame after its start and the delay in the first, so six steps
        // finish both and return their blocks.
        Step(6);
        events.clear();
    };
    // The first cycle may reserve memory. The 200 that follow must live on the blocks it gave
    // back.
    cycle();
    const size_t reserved = RoutineFramePool::ReservedBytes();
    for (int i = 0; i < 200; ++i) {
        cycle();
    }
    EXPECT_EQ(RoutineFramePool::ReservedBytes(), reserved);
}

}  // namespace
}  // namespace engine
