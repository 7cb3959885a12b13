#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <string>

#include "../tests/battle/GridFixture.h"
#include "battle/FixedTouchField.h"
#include "engine/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInput.h"

// Every heap allocation of the game goes through operator new; counted so a case can report
// them per frame.
#include "AllocationCounter.h"

namespace {

namespace fs = std::filesystem;
using battle::PlayerWeapon;
using battletest::FixtureOptions;
using battletest::GridFixture;

// The preparation screen of a returning player: both grids full, the touch area on a canvas
// fed by UiInput, the main camera the touch ray comes from, the cell highlight, and a save on
// disk so that any write would show as a commit.
struct Preparation {
    static FixtureOptions Options() {
        FixtureOptions o;
        o.physics = true;
        o.resetArmy = true;
        o.recordEvents = false;
        o.seed = 42;
        return o;
    }

    Preparation() : f(Options()), input(f.world.AddSubsystem<engine::UiInput>()) {
        dir = fs::temp_directory_path() / ("toyfront-input-bench-" + std::to_string(::getpid()) +
                                           "-" + std::to_string(std::random_device{}()));
        opened = f.world.Prefs().Open((dir / "prefs.db").string()).Ok();
        f.world.Prefs().SetInt("Tutorial", 1);

        battle::PlayerController& c = *f.controller;
        auto cameraObject = engine::SceneObject::Create("MainCamera");
        cameraObject->GetTransform().SetLocalPosition({0, 14, -15});
        cameraObject->GetTransform().SetLocalEulerAngles({45, 0, 0});
        camera = &cameraObject->AddComponent<engine::Camera>();
        f.world.Add(std::move(cameraObject));
        c.dragger->Cam = camera;

        auto canvas = engine::SceneObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        auto area = engine::SceneObject::Create("TouchFeild");
        area->AddComponent<engine::RectTransform>().SetStretch();
        area->AddComponent<engine::Image>();
        area->AddComponent<battle::FixedTouchField>();
        canvas->AddChild(std::move(area));
        f.world.Add(std::move(canvas));

        auto highlight = engine::SceneObject::Create("PlacementGrid");
        for (const char* name : {"PlacementGridGreen", "PlacementGridRed"}) {
            auto look = engine::SceneObject::Create(name);
            look->AddComponent<engine::SpriteRenderer>();
            look->SetActive(false);
            highlight->AddChild(std::move(look));
        }
        engine::SceneObject& h = f.world.Add(std::move(highlight));
        c.dragger->PlacementGrid = &h.GetTransform();
        c.dragger->PlacementGridGreen = &h.Children()[0]->GetTransform();
        c.dragger->PlacementGridRed = &h.Children()[1]->GetTransform();
        c.dragger->Layer = 1 << engine::PhysicsLayers::NameToLayer("GridPoint");
        c.dragger->ObjDragOffset = {0, 0.6f, 0};

        // The opening step on an empty save, then the units as a restored grid would stand.
        f.Frames(1);
        for (int i = 0; i < 9; ++i) {
            PlayerWeapon weapon = i % 3 == 2 ? PlayerWeapon::Projectile : PlayerWeapon::Melee;
            f.PlacePlayer(weapon, i % 4, i);
            f.PlaceEnemy(weapon, i % 4, i);
        }
        // Past the units' entrance.
        f.Seconds(1);
    }
    ~Preparation() {
        f.world.Prefs().Close();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    engine::Vec2 Screen(int cell) {
        engine::Vec3 p = camera->WorldToScreenPoint(f.PlayerCell(cell).GetTransform().Position());
        return {p.x, p.y};
    }

    GridFixture f;
    engine::UiInput& input;
    engine::Camera* camera = nullptr;
    fs::path dir;
    bool opened = false;
};

// A preparation frame with the player's grid full and no finger down: the controller hides
// the highlight and rewrites every cell's saved value, which changes nothing and must not
// reach the disk.
void BM_IdlePreparationFrame(benchmark::State& state) {
    Preparation p;
    if (!p.opened) {
        state.SkipWithError("cannot open the store");
        return;
    }
    const uint64_t commitsBefore = p.f.world.Prefs().CommitCount();
    const std::size_t allocsBefore = g_allocations;
    int64_t frames = 0;
    for (auto _ : state) {
        p.f.host.StepFrame();
        ++frames;
    }
    state.counters["commits/frame"] =
        static_cast<double>(p.f.world.Prefs().CommitCount() - commitsBefore) /
        static_cast<double>(frames);
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations - allocsBefore) / static_cast<double>(frames);
}
BENCHMARK(BM_IdlePreparationFrame)->Unit(benchmark::kMicrosecond);

// The same frame with a unit held: the finger crosses into another cell every frame, so each
// frame casts the touch ray, enters a cell, judges the drop and moves the unit and highlight.
void BM_DragFrame(benchmark::State& state) {
    Preparation p;
    if (!p.opened) {
        state.SkipWithError("cannot open the store");
        return;
    }
    const engine::Vec2 home = p.Screen(4);
    const engine::Vec2 next = p.Screen(5);
    p.input.QueuePress(home);
    p.f.host.StepFrame();
    if (!p.f.controller->dragger->PickedObj) {
        state.SkipWithError("the press picked no unit");
        return;
    }
    const std::size_t allocsBefore = g_allocations;
    int64_t frames = 0;
    for (auto _ : state) {
        p.input.QueueMove(frames % 2 == 0 ? next : home);
        p.f.host.StepFrame();
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(g_allocations - allocsBefore) / static_cast<double>(frames);
    if (!p.f.controller->dragger->PickedObj) {
        state.SkipWithError("the unit was dropped during the drag");
    }
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
