/*
 * Measures two steps between the game's data and drawing: collecting a populated battle into draw
 * lists, and building the triangles of every model. The first case loads content and models, fills
 * a world and has the collector walk it, with plain lookups in the renderer's place. One
 * collection runs before the timed loop, and the allocations made after it are averaged over the
 * iterations.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "content/GameContent.h"
#include "engine/World.h"
#include "render/MeshBuilder.h"
#include "render/ModelData.h"
#include "render/SceneCollector.h"

// Counts heap allocations so that the per-frame walk can show it makes none.
#include "AllocationCounter.h"

namespace {

// Names to ids as the renderer resolves them: hash lookups, no uploads.
class Lookup : public render::SceneCollector::Resources {
public:
    explicit Lookup(const render::ModelData& models) {
        int i = 0;
        for (const auto& [name, model] : models.Models()) {
            m_meshes[name] = i++;
        }
    }
    int Mesh(const std::string& kind) override {
        auto it = m_meshes.find(kind);
        return it == m_meshes.end() ? 0 : it->second;
    }
    uint32_t Texture(const std::string& name, bool) override {
        // The length serves as the id, so names of equal length share one; nothing is drawn with
        // it.
        return name.empty() ? 0 : static_cast<uint32_t>(name.size());
    }

private:
    std::unordered_map<std::string, int> m_meshes;
};

// The gameplay scene's look in a battle: an arena, the portal, the interface tree and ten
// units a side from the catalogue.
struct Battlefield {
    std::shared_ptr<content::GameContent> content;
    render::ModelData models;
    engine::World world;

    Battlefield() {
        auto c = content::GameContent::Load(TOYFRONT_DATA_DIR);
        auto m = render::ModelData::Load(TOYFRONT_DATA_DIR);
        // The constructor has no benchmark state to report through, so missing data ends the
        // process.
        if (!c || !m) {
            std::abort();
        }
        content = *c;
        models = std::move(*m);
        world.SetBuildList({{"Battle", nullptr}});
        world.LoadSceneNow(0);
        world.Instantiate(*content->arenas.front());
        world.Instantiate(*content->portal);
        world.Instantiate(*content->ui);
        for (auto& camera : content->cameras) {
            world.Instantiate(*camera);
        }
        int placed = 0;
        for (auto& unit : content->unitTemplates) {
            const std::string& n = unit->Name();
            // Only names ending in "_S1" are placed. The length test comes first because size() -
            // 3 would wrap around for a shorter name.
            if (n.size() < 3 || n.compare(n.size() - 3, 3, "_S1") != 0 || placed == 20) {
                continue;
            }
            // Even units stand at z = -5 and odd ones at 5, in five columns from x = -4 to 4. Unit
            // 13 is odd, so z is 5; 13 / 2 % 5 is 1, so x is 1 * 2 - 4 = -2.
            const float side = placed % 2 == 0 ? -5.0f : 5.0f;
            world.Instantiate(*unit, {static_cast<float>(placed / 2 % 5) * 2 - 4, 0, side},
                              engine::Quat::Identity());
            ++placed;
        }
    }
};

void BM_CollectBattleScene(benchmark::State& state) {
    Battlefield field;
    Lookup lookup(field.models);
    render::SceneCollector collector;
    collector.Collect(field.world, lookup);  // the lists reach their size
    const std::size_t before = g_allocations;
    for (auto _ : state) {
        collector.Collect(field.world, lookup);
        benchmark::DoNotOptimize(collector.Opaque().data());
    }
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations()));
    state.counters["meshes"] = static_cast<double>(collector.Opaque().size());
    state.counters["bars"] = static_cast<double>(collector.Bars().size());
}
BENCHMARK(BM_CollectBattleScene);

// Start-up: every model of the data into flat-shaded triangles.
void BM_BuildAllModels(benchmark::State& state) {
    // Loaded outside the loop, so that reading the data is not timed.
    auto models = render::ModelData::Load(TOYFRONT_DATA_DIR);
    if (!models) {
        state.SkipWithError(models.ErrorMessage().c_str());
        return;
    }
    std::size_t vertices = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter gives the vertices of one build of all models and not
        // a sum over the iterations.
        vertices = 0;
        for (const auto& [name, model] : models->Models()) {
            vertices += render::MeshBuilder::Build(model).vertices.size();
        }
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_BuildAllModels)->Unit(benchmark::kMillisecond);

}  // namespace
