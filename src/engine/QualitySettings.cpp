/*
 * Holds a quality level and a render scale for each world, and limits both when they are set.
 * Particle density is pushed to ParticleSystem on a level change, while the other per-level values
 * are looked up on request.
 */
#include "engine/QualitySettings.h"

#include <algorithm>

#include "engine/ParticleSystem.h"
#include "engine/PerWorld.h"

namespace engine {

namespace {
constinit PerWorld<int> g_level{QualitySettings::HighestLevel};
constinit PerWorld<float> g_renderScale{1.0f};
}  // namespace

int QualitySettings::Level() {
    return g_level.Get();
}

void QualitySettings::SetLevel(int level) {
    g_level = std::clamp(level, LowestLevel, HighestLevel);
    ParticleSystem::SetQualityDensity(ParticleDensityOf(g_level.Get()));
}

float QualitySettings::RenderScale() {
    return g_renderScale.Get();
}

// Limits the factor to the allowed range: 0.1 becomes 0.25 and 3 becomes 1.
void QualitySettings::SetRenderScale(float factor) {
    // NaN falls to the floor as well.
    g_renderScale = factor >= MinRenderScale ? std::min(factor, 1.0f) : MinRenderScale;
}

float QualitySettings::ParticleDensityOf(int level) {
    // Indexed directly by level, so a new level needs an entry here and in Samples.
    static constexpr float Density[] = {0.5f, 0.75f, 1.0f};
    return Density[std::clamp(level, LowestLevel, HighestLevel)];
}

int QualitySettings::AntiAliasingOf(int level) {
    static constexpr int Samples[] = {0, 2, 4};
    return Samples[std::clamp(level, LowestLevel, HighestLevel)];
}

int QualitySettings::ShadowsOf(int level) {
    return std::clamp(level, LowestLevel, HighestLevel);
}

void QualitySettings::Reset() {
    g_renderScale = 1.0f;
    // Goes through SetLevel so that the particle density is reset too.
    SetLevel(HighestLevel);
}

}  // namespace engine
