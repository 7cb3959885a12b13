#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/Clock.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"

// Every heap allocation of the program is counted, so that a benchmark can report how many a
// Tick makes (the goal is none once the tweens are running). The replacements are kept out of
// line: inlined, the compiler pairs `new` with `free` and warns.
namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace engine;

constexpr float Frame = 1.0f / 60.0f;

// A world with `count` live objects, each with a tween from `start`.
struct Scene {
    explicit Scene(int count) {
        transforms.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto object = SceneObject::Create("Mover");
            object->GetTransform().SetLocalPosition(Vec3(static_cast<float>(i), 0, 0));
            transforms.push_back(&world.Add(std::move(object)).GetTransform());
        }
    }
    // One frame of the tween engine alone.
    void Tick() {
        clock.BeginFrame(Frame);
        world.Tweens().Tick(clock);
    }

    World world;
    Clock clock;
    std::vector<Transform*> transforms;
};

void ReportAllocations(benchmark::State& state, uint64_t before) {
    const uint64_t allocations = g_allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// The goal: 10,000 running moves in at most 1 ms per Tick, with no allocation.
void BM_TickRunningMoves(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (size_t i = 0; i < scene.transforms.size(); ++i) {
        Tweens::Move(*scene.transforms[i], Vec3(static_cast<float>(i), 5, 0), 2.0f)
            .SetEase(Ease::InOutSine)
            .SetLoops(-1, LoopType::Yoyo);
    }
    // First frames start the tweens (reading start values); the steady state comes after.
    for (int i = 0; i < 3; ++i) {
        scene.Tick();
    }
    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        scene.Tick();
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TickRunningMoves)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Moves under a parent: every write goes through the parent's inverse transform.
void BM_TickRunningChildMoves(benchmark::State& state) {
    Scene scene(0);
    SceneObject& parent = scene.world.Add(SceneObject::Create("Parent"));
    parent.GetTransform().SetLocalPosition(Vec3(1, 2, 3));
    parent.GetTransform().SetLocalEulerAngles(Vec3(0, 30, 0));
    std::vector<Transform*> children;
    for (int i = 0; i < state.range(0); ++i) {
        children.push_back(&parent.AddChild(SceneObject::Create("Child")).GetTransform());
    }
    for (Transform* t : children) {
        Tweens::Move(*t, Vec3(4, 5, 6), 2.0f).SetLoops(-1, LoopType::Yoyo);
    }
    for (int i = 0; i < 3; ++i) {
        scene.Tick();
    }
    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        scene.Tick();
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TickRunningChildMoves)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Sequences of three moves each, looping.
void BM_TickRunningSequences(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (Transform* t : scene.transforms) {
        Sequence s = Tweens::NewSequence();
        s.Append(Tweens::Move(*t, Vec3(0, 1, 0), 0.5f))
            .Append(Tweens::Scale(*t, 1.5f, 0.25f))
            .Join(Tweens::Move(*t, Vec3(1, 1, 0), 0.25f))
            .AppendInterval(0.1f)
            .SetLoops(-1, LoopType::Yoyo);
    }
    for (int i = 0; i < 3; ++i) {
        scene.Tick();
    }
    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        scene.Tick();
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TickRunningSequences)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Churn: each frame 100 short tweens start and as many finish; records come from the pool.
void BM_TickWithChurn(benchmark::State& state) {
    Scene scene(100);
    for (auto _ : state) {
        for (Transform* t : scene.transforms) {
            Tweens::PunchScale(*t, Vec3(0.2f, 0.2f, 0.2f), 2 * Frame);
        }
        scene.Tick();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_TickWithChurn)->Unit(benchmark::kMicrosecond);

}  // namespace
