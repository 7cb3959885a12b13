#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "../tests/flow/LevelFlowFixture.h"

// Every heap allocation goes through operator new and is counted, the physics library's too
// (its blocks come from the engine's block pool, which takes its chunks from operator new);
// the pool tells which of them were the physics library's, so a case reports both per frame.
#include "AllocationCounter.h"
#include "engine/physics/BulletMemory.h"

namespace {

using battle::PlayerType;
using battle::PlayerWeapon;
using battletest::FixtureOptions;
using battletest::Look;
using flowtest::LevelFlowFixture;

constexpr int Level = 2;

// FNV-1a over the bits of every unit's world pose, both armies in order.
uint64_t PoseHash(const battle::PlayerController& c) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h = (h ^ ((bits >> (8 * i)) & 0xffu)) * 1099511628211ull;
        }
    };
    for (const auto* list : {&c.PlayerObjects, &c.AIObjects}) {
        for (const auto& unit : *list) {
            if (!unit) {
                continue;
            }
            const engine::Transform& t = unit->GetTransform();
            const engine::Vec3 p = t.Position();
            const engine::Quat q = t.Rotation();
            for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
                mix(v);
            }
        }
    }
    return h;
}

FixtureOptions Field(int perSide) {
    FixtureOptions o;
    o.physics = true;
    o.look = Look::Attackers;
    o.playerCells = perSide;
    o.enemyCells = perSide;
    // Wide fronts, so that most units reach an enemy instead of queueing behind allies.
    o.columns = perSide <= 10 ? perSide : (perSide <= 50 ? 10 : 25);
    o.seed = 42;
    o.recordEvents = false;
    return o;
}

// Both armies at the same level: with `throwers`, every fifth unit throws, the others walk
// up and strike.
void FillArmies(LevelFlowFixture& f, int perSide, bool throwers) {
    for (int i = 0; i < perSide; ++i) {
        PlayerWeapon weapon =
            throwers && i % 5 == 4 ? PlayerWeapon::Projectile : PlayerWeapon::Melee;
        f.Place(PlayerType::Player, weapon, Level, f.PlayerCell(i));
        f.Place(PlayerType::AI, weapon, Level, f.EnemyCell(i));
    }
}

// One frame (logic and physics) of a battle in full fight. Nobody dies, so the frame stays
// the same battle: every unit steers, touches, strikes and throws as in a real fight.
// Arguments: units per side (9 is the game's full grid); 1 for a fifth of throwers, 0 for
// melee only.
void BM_BattleFrame(benchmark::State& state) {
    const int perSide = static_cast<int>(state.range(0));
    const bool throwers = state.range(1) != 0;
    LevelFlowFixture f(Field(perSide));
    for (auto* list : {&f.controller->ToysList_Melee, &f.controller->ToysList_Projectile}) {
        for (battle::Toys& toy : *list) {
            toy.health = 1000000000;
        }
    }
    FillArmies(f, perSide, throwers);
    f.Seconds(1);
    f.controller->StartFight();
    // The fronts meet after about three seconds; then every frame is a full fight. A thousand
    // units keep reaching new peaks of contacts, pairs and shots in flight for about twenty
    // seconds more, so that fight is timed past them.
    f.Seconds(perSide >= 500 ? 25 : 6);

    const std::size_t allocsBefore = g_allocations;
    const std::size_t physicsBefore = engine::BulletMemory::HeapAllocations();
    int64_t frames = 0;
    for (auto _ : state) {
        f.host.StepFrame();
        ++frames;
    }
    const std::size_t physics = engine::BulletMemory::HeapAllocations() - physicsBefore;
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations - allocsBefore - physics) / static_cast<double>(frames);
    state.counters["physicsAllocs/frame"] =
        static_cast<double>(physics) / static_cast<double>(frames);
    state.counters["units"] = 2.0 * perSide;
    state.counters["bodies"] = engine::PhysicsWorld::Current()->BodyCount();
    // With BATTLE_HASH in the environment, the fight's end state goes to standard error: two
    // builds that must simulate alike print the same line.
    if (std::getenv("BATTLE_HASH")) {
        std::fprintf(stderr, "perSide %d throwers %d frames %lld bodies %d poses %016llx\n",
                     perSide, throwers ? 1 : 0, static_cast<long long>(frames),
                     engine::PhysicsWorld::Current()->BodyCount(),
                     static_cast<unsigned long long>(PoseHash(*f.controller)));
    }
}
BENCHMARK(BM_BattleFrame)
    ->ArgsProduct({{9, 10, 50, 500}, {1, 0}})
    ->ArgNames({"perSide", "throwers"})
    ->Unit(benchmark::kMicrosecond);
// The same fights over a fixed number of frames: under an instruction counter (callgrind)
// two builds then run exactly the same frames, whatever their speed.
BENCHMARK(BM_BattleFrame)
    ->Name("BM_BattleFrameFixed")
    ->ArgsProduct({{9, 50}, {1, 0}})
    ->ArgNames({"perSide", "throwers"})
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

// With BATTLE_FRAMES=N in the environment, the same frames again at a fixed count of N
// iterations (named Fixed/perSide/throwers): two runs of different N under a cache or
// instruction profiler give the cost of one frame without the set-up and the warm-up.
const bool g_fixed = [] {
    if (const char* n = std::getenv("BATTLE_FRAMES")) {
        for (int perSide : {9, 50, 500}) {
            for (int throwers : {1, 0}) {
                benchmark::RegisterBenchmark(
                    ("Fixed/" + std::to_string(perSide) + "/" + std::to_string(throwers)).c_str(),
                    BM_BattleFrame)
                    ->Args({perSide, throwers})
                    ->Iterations(std::atoll(n))
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    return true;
}();

// A whole battle (units per side: 9, the game's full grid, or 10), from the battle button to
// the result reaching the level flow. Building the field and tearing it down are not timed.
void BM_WholeBattle(benchmark::State& state) {
    const int PerSide = static_cast<int>(state.range(0));
    int64_t frames = 0;
    int64_t battles = 0;
    std::size_t allocs = 0;
    std::optional<LevelFlowFixture> f;
    for (auto _ : state) {
        state.PauseTiming();
        f.reset();
        FixtureOptions options = Field(PerSide);
        options.seed = 42 + static_cast<uint64_t>(battles);
        f.emplace(options);
        FillArmies(*f, PerSide, true);
        f->Seconds(1);
        const std::size_t before = g_allocations;
        const int64_t start = engine::Time::FrameCount();
        state.ResumeTiming();

        f->controller->StartFight();
        battle::PlayerController& c = *f->controller;
        for (int i = 0; i < 180 * 60 && !c.PlayerObjects.empty() && !c.AIObjects.empty(); ++i) {
            f->host.StepFrame();
        }

        state.PauseTiming();
        frames += engine::Time::FrameCount() - start;
        allocs += g_allocations - before;
        ++battles;
        state.ResumeTiming();
    }
    state.counters["frames/battle"] = static_cast<double>(frames) / static_cast<double>(battles);
    state.counters["allocs/frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_WholeBattle)->Arg(9)->Arg(10)->ArgName("perSide")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeBattle)
    ->Name("BM_WholeBattleFixed")
    ->Arg(9)
    ->ArgName("perSide")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
