#pragma once

namespace engine {

// The current world's quality level and render-resolution factor, as the host or a
// performance tuner sets them; renderers read them each frame. Each world starts at level 2
// at full resolution. Level 0 is the cheapest: no anti-aliasing, no shadows,
// half the particles; level 1 adds anti-aliasing and blob shadows at three quarters of the
// particles; level 2 is everything.
class QualitySettings {
public:
    static constexpr int LowestLevel = 0;
    static constexpr int HighestLevel = 2;
    static constexpr float MinRenderScale = 0.25f;

    static int Level();
    // Clamped to the known levels; also sets the particle density of the level.
    static void SetLevel(int level);
    // Share of the screen's pixels the 3D view is drawn at, in [MinRenderScale, 1].
    static float RenderScale();
    static void SetRenderScale(float factor);

    // Particle density of a level.
    static float ParticleDensityOf(int level);
    // MSAA samples of a level (0: none).
    static int AntiAliasingOf(int level);
    // 0 no shadows, 1 blob shadows, 2 shadow map.
    static int ShadowsOf(int level);

    // Back to level 2 at full resolution; for hosts starting over and for tests.
    static void Reset();
};

}  // namespace engine
