#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/HeadlessHost.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/ScriptedAdService.h"
#include "services/ParticleManager.h"
#include "services/SoundManager.h"
#include "ui/UI_CoinTextPrefeb.h"
#include "ui/UI_CoinsText.h"

// Every heap allocation of the program goes through here, so a case can report how many
// requests allocate and whether the bytes held grow with the requests.
#include "AllocationCounter.h"

// The feedback a battle asks for on every hit (a sound cue, an effect, a coin text), played
// for a long time: each case reports the heap bytes still held per request after a warm-up
// (0 when the managers keep no history), the allocations per request, and the time.
namespace {

using engine::SceneObject;
using engine::Vec3;

// Effects live for their duration and the removal delay; past this the live ones are steady.
constexpr int WarmFrames = 300;

// A world with the one manager a case drives, as the gameplay scene builds it, and an ad service
// reporting enough memory for effects.
class Feedback {
public:
    Feedback() { platform::AdService::SetCurrent(&m_ads); }
    ~Feedback() { platform::AdService::SetCurrent(nullptr); }

    services::SoundManager& Sound() {
        auto root = SceneObject::Create("SoundManager");
        auto& manager = root->AddComponent<services::SoundManager>();
        manager.OneShotSound = &root->AddComponent<engine::AudioSource>();
        manager.BgSound = &root->AddComponent<engine::AudioSource>();
        auto clip = std::make_shared<const engine::AudioClip>(
            "hit", std::vector<float>(engine::AudioClip::SampleRate / 10, 0.25f));
        manager.soundData = {{services::SoundType::Hit, {clip}}};
        world.Add(std::move(root));
        return manager;
    }

    services::ParticleManager& Particles() {
        m_effect = SceneObject::Create("HitFx");
        auto& system = m_effect->AddComponent<engine::ParticleSystem>();
        system.duration = 0.5f;
        system.burst = 3;
        system.rate = 0;
        system.playOnAwake = false;
        auto root = SceneObject::Create("ParticleManager");
        auto& manager = root->AddComponent<services::ParticleManager>();
        manager.particleData = {{services::ParticleType::Hit, m_effect.get(), nullptr}};
        world.Add(std::move(root));
        return manager;
    }

    ui::UI_CoinsText& CoinTexts() {
        auto cameraObject = SceneObject::Create("MainCamera");
        auto& camera = cameraObject->AddComponent<engine::Camera>();
        world.Add(std::move(cameraObject));
        auto canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::RectTransform>().SetStretch();
        SceneObject& layer = canvas->AddChild(SceneObject::Create("CoinTexts"));
        layer.AddComponent<engine::RectTransform>().SetStretch();
        SceneObject& text = layer.AddChild(SceneObject::Create("CoinText"));
        text.AddComponent<engine::RectTransform>().sizeDelta = {220, 80};
        auto& prefeb = text.AddComponent<ui::UI_CoinTextPrefeb>();
        prefeb.CollectedCash =
            &text.AddChild(SceneObject::Create("CollectedCash")).AddComponent<engine::Text>();
        text.SetActive(false);
        auto& fly = layer.AddComponent<ui::UI_CoinsText>();
        fly.Prefeb = &prefeb;
        fly.cam = &camera;
        world.Add(std::move(canvas));
        return fly;
    }

    engine::World world;
    engine::HeadlessHost host{world};

private:
    platform::ScriptedAdService m_ads;
    std::unique_ptr<SceneObject> m_effect;
};

// Calls `request` once a frame, `every` frames apart, as the benchmark loop.
template <class Request>
void Play(benchmark::State& state, Feedback& f, int every, Request request) {
    int frame = 0;
    auto step = [&] {
        if (frame++ % every == 0) {
            request();
        }
        f.host.StepFrame();
    };
    for (int i = 0; i < WarmFrames; ++i) {
        step();
    }
    const std::size_t allocs = g_allocations;
    const std::size_t bytes = g_liveBytes;
    for (auto _ : state) {
        step();
    }
    const double requests = static_cast<double>(state.iterations()) / every;
    const double held = static_cast<double>(g_liveBytes) - static_cast<double>(bytes);
    state.counters["held B/request"] = held / requests;
    state.counters["allocs/request"] = static_cast<double>(g_allocations - allocs) / requests;
}

// A cue asked for every frame; the lockout lets one in six through.
void BM_SoundCues(benchmark::State& state) {
    Feedback f;
    services::SoundManager& sound = f.Sound();
    Play(state, f, 1, [&] { sound.PlayOnShot(services::SoundType::Hit, 1); });
}
BENCHMARK(BM_SoundCues);

// An effect every frame: about 150 are alive at once, each removed after 2.5 s.
void BM_HitEffects(benchmark::State& state) {
    Feedback f;
    services::ParticleManager& particles = f.Particles();
    Play(state, f, 1, [&] {
        particles.spawnParticles(services::ParticleType::Hit, {1, 0, 5}, {});
    });
}
BENCHMARK(BM_HitEffects);

// A coin text every twelfth frame, as often as the pool of five can show them without extras.
void BM_CoinTexts(benchmark::State& state) {
    Feedback f;
    ui::UI_CoinsText& coins = f.CoinTexts();
    Play(state, f, 12, [&] { coins.Spawn({0, 0, 10}, "15K"); });
}
BENCHMARK(BM_CoinTexts);

}  // namespace
