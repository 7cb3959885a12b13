#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/PerWorld.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/WorldRef.h"

namespace {

struct Marker : engine::Cloneable<Marker> {
    static inline engine::WorldRef<Marker> Instance;
    void OnCreate() override { Instance = this; }
};

engine::PerWorld<int> g_count{0};

// A world with `count` objects and a Ref to each; every other one is destroyed when `stale`.
class Refs {
public:
    Refs(int count, bool stale) {
        for (int i = 0; i < count; ++i) {
            auto o = engine::SceneObject::Create("Object" + std::to_string(i));
            o->AddComponent<Marker>();
            refs.emplace_back(&world.Add(std::move(o)));
        }
        if (stale) {
            for (std::size_t i = 0; i < refs.size(); i += 2) {
                world.Destroy(refs[i].Get());
            }
            world.Step(1.0f / 60);
        }
    }

    engine::World world;
    std::vector<engine::Ref<engine::SceneObject>> refs;
};

// Resolving stored Refs, as every component does for its fields each frame.
void BM_RefGet(benchmark::State& state) {
    Refs r(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        std::size_t live = 0;
        for (const auto& ref : r.refs) {
            live += ref.Get() != nullptr;
        }
        benchmark::DoNotOptimize(live);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefGet)->ArgNames({"refs", "stale"})->Args({1000, 0})->Args({1000, 1});

// A singleton read through the current world's context, as PlayerController::instance is.
void BM_WorldRefGet(benchmark::State& state) {
    Refs r(1, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Marker::Instance.Get());
    }
}
BENCHMARK(BM_WorldRefGet);

// A per-world counter bumped, as GameData::CoinsCollected is on every hit.
void BM_PerWorldAdd(benchmark::State& state) {
    engine::World world;
    for (auto _ : state) {
        g_count += 1;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(g_count.Get());
}
BENCHMARK(BM_PerWorldAdd);

}  // namespace
