#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

// Every heap allocation of the program goes through here, so a case can report how many
// happened per frame.
#include "AllocationCounter.h"

namespace {

constexpr float Dt = 1.0f / 60;

struct Owner : engine::Cloneable<Owner> {};

// A world with `count` owner components to spread routines over.
class Bench {
public:
    explicit Bench(int count) {
        for (int i = 0; i < count; ++i) {
            auto obj = engine::SceneObject::Create("Owner" + std::to_string(i));
            obj->AddComponent<Owner>();
            owners.push_back(world.Add(std::move(obj)).GetComponent<Owner>());
        }
    }
    void Frame() {
        world.GetClock().BeginFrame(Dt);
        world.Routines().Tick(world.GetClock());
    }
    Owner& OwnerOf(int i) { return *owners[static_cast<std::size_t>(i) % owners.size()]; }

    engine::World world;
    std::vector<Owner*> owners;
};

// Runs frames as the benchmark loop, reporting allocations per frame.
template <class BeforeFrame>
void RunFrames(benchmark::State& state, Bench& b, BeforeFrame beforeFrame, int warmFrames = 3) {
    // Warm up: pool chunks and queue capacity are set up here, not in the measured frames.
    for (int i = 0; i < warmFrames; ++i) {
        beforeFrame();
        b.Frame();
    }
    const std::size_t before = g_allocations;
    for (auto _ : state) {
        beforeFrame();
        b.Frame();
    }
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(g_allocations - before),
                                                        benchmark::Counter::kAvgIterations);
    state.counters["routines"] = static_cast<double>(b.world.Routines().Count());
}

engine::Routine WaitLong() {
    co_await engine::Seconds(1e7f);
}

engine::Routine EveryFrame() {
    while (true) {
        co_await engine::NextFrame();
    }
}

engine::Routine Periodic(float period) {
    while (true) {
        co_await engine::Seconds(period);
    }
}

engine::Routine OneFrame() {
    co_await engine::NextFrame();
}

engine::Routine WaitFor(const bool& flag) {
    co_await engine::Until([&flag] { return flag; });
}

// The goal: a Tick where none of 10,000 waiting routines is due stays under 0.1 ms.
void BM_TickSecondsNoneDue(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Bench b(100);
    for (int i = 0; i < n; ++i) {
        b.OwnerOf(i).StartRoutine(WaitLong());
    }
    RunFrames(state, b, [] {});
}
BENCHMARK(BM_TickSecondsNoneDue)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TickNextFrameLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Bench b(100);
    for (int i = 0; i < n; ++i) {
        b.OwnerOf(i).StartRoutine(EveryFrame());
    }
    RunFrames(state, b, [] {});
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TickNextFrameLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Periods spread over 0.5..1.5 s: about one routine in sixty is due each frame.
void BM_TickSecondsLooping(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Bench b(100);
    for (int i = 0; i < n; ++i) {
        b.OwnerOf(i).StartRoutine(Periodic(0.5f + static_cast<float>(i % 1000) / 1000.0f));
    }
    // Two seconds of frames let the due lists reach their largest size before measuring.
    RunFrames(
        state, b, [] {}, 120);
}
BENCHMARK(BM_TickSecondsLooping)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Predicates are the one kind of wait that is polled every frame.
void BM_TickUntilPolled(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Bench b(100);
    const bool never = false;
    for (int i = 0; i < n; ++i) {
        b.OwnerOf(i).StartRoutine(WaitFor(never));
    }
    RunFrames(state, b, [] {});
}
BENCHMARK(BM_TickUntilPolled)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A routine started, waiting one frame and ending, over and over: the frame comes from the
// warm pool each time.
void BM_StartWaitOneFrameEnd(benchmark::State& state) {
    Bench b(1);
    Owner& owner = b.OwnerOf(0);
    RunFrames(state, b, [&owner] { owner.StartRoutine(OneFrame()); });
}
BENCHMARK(BM_StartWaitOneFrameEnd)->Unit(benchmark::kNanosecond);

}  // namespace
