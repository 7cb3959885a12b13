/*
 * Checks that quality levels clamp to 0 through 2, reach the particle system as a density, and
 * never ask for more drawing at a lower level, and that the render scale stays within 0.25 and 1.
 * The settings are static state, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ParticleSystem.h"
#include "engine/QualitySettings.h"

namespace {

using engine::QualitySettings;

struct QualitySettingsTest : ::testing::Test {
    void TearDown() override { QualitySettings::Reset(); }
};

TEST_F(QualitySettingsTest, LevelsClampAndCarryTheirParticleDensity) {
    struct Case {
        int asked;
        int level;
        float density;
    };
    for (const Case& c : {Case{-3, 0, 0.5f}, Case{0, 0, 0.5f}, Case{1, 1, 0.75f}, Case{2, 2, 1.0f},
                          Case{7, 2, 1.0f}}) {
        QualitySettings::SetLevel(c.asked);
        EXPECT_EQ(QualitySettings::Level(), c.level) << c.asked;
        EXPECT_FLOAT_EQ(engine::ParticleSystem::QualityDensity(), c.density) << c.asked;
    }
}

TEST_F(QualitySettingsTest, CheaperLevelsNeverDrawMore) {
    // Stops one short of the highest level because each pass reads level + 1.
    for (int level = QualitySettings::LowestLevel; level < QualitySettings::HighestLevel; ++level) {
        EXPECT_LE(QualitySettings::AntiAliasingOf(level),
                  QualitySettings::AntiAliasingOf(level + 1));
        EXPECT_LE(QualitySettings::ShadowsOf(level), QualitySettings::ShadowsOf(level + 1));
        // Density must rise strictly, while anti-aliasing and shadows may tie between neighbours.
        EXPECT_LT(QualitySettings::ParticleDensityOf(level),
                  QualitySettings::ParticleDensityOf(level + 1));
    }
    EXPECT_EQ(QualitySettings::AntiAliasingOf(0), 0);
    EXPECT_EQ(QualitySettings::ShadowsOf(0), 0);
}

TEST_F(QualitySettingsTest, RenderScaleStaysBetweenTheFloorAndFull) {
    struct Case {
        float asked;
        float scale;
    };
    // NaN compares false with every number, so a plain range check can let it through; it must
    // land on the floor.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{0.8f, 0.8f}, Case{1.5f, 1.0f}, Case{0.0f, 0.25f}, Case{-1.0f, 0.25f},
                          Case{nan, 0.25f}}) {
        QualitySettings::SetRenderScale(c.asked);
        EXPECT_FLOAT_EQ(QualitySettings::RenderScale(), c.scale) << c.asked;
    }
}

}  // namespace
