#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../support/ExpectNear.h"
#include "../support/Frame.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace {

using engine::ParticleSystem;
using engine::SceneObject;
using engine::Vec3;

// A system on a detached object, driven by Simulate alone; the quality density is put back
// after every test, since it is shared by every system.
struct ParticleSystemTest : ::testing::Test {
    std::unique_ptr<SceneObject> object = SceneObject::Create("Emitter");
    ParticleSystem& ps = object->AddComponent<ParticleSystem>();

    void SetUp() override {
        ps.lifetime = 10;  // nothing dies unless a test asks for it
        ps.speed = 1;
    }
    void TearDown() override { ParticleSystem::SetQualityDensity(1); }

    static void Run(ParticleSystem& system, float seconds, float step = Frame) {
        int steps = static_cast<int>(std::lround(seconds / step));
        for (int i = 0; i < steps; ++i) {
            system.Simulate(step);
        }
    }
};

void ExpectSameParticles(const ParticleSystem& a, const ParticleSystem& b, float eps) {
    ASSERT_EQ(a.Particles().size(), b.Particles().size());
    for (size_t i = 0; i < a.Particles().size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(a.Particles()[i].position, b.Particles()[i].position, eps);
        ExpectNear(a.Particles()[i].velocity, b.Particles()[i].velocity, eps);
        EXPECT_NEAR(a.Particles()[i].age, b.Particles()[i].age, eps);
    }
}

TEST_F(ParticleSystemTest, EmitsItsBurstsAndItsRateTimesTheTime) {
    struct Case {
        const char* name;
        int burst;
        float rate;
        float duration;
        bool looping;
        float density;
        int maxParticles;
        float seconds;
        int emitted;
        bool stillEmitting;
    };
    const Case cases[] = {
        {"a burst, once", 10, 0, 1, false, 1, 1000, 2, 10, false},
        {"rate for half the duration", 0, 20, 1, false, 1, 1000, 0.5f, 10, true},
        {"rate stops at the duration", 0, 20, 1, false, 1, 1000, 3, 20, false},
        {"an odd rate over many frames", 0, 7, 10, false, 1, 1000, 3, 21, true},
        {"a loop bursts at each cycle's start", 5, 20, 1, true, 1, 1000, 2.5f, 5 * 3 + 50, true},
        {"half density halves both", 10, 20, 1, false, 0.5f, 1000, 1, 5 + 10, false},
        {"zero density emits nothing", 10, 20, 1, true, 0, 1000, 3, 0, true},
        {"the cap drops the rest", 20, 0, 1, false, 1, 8, 1, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ps.burst = c.burst;
        ps.rate = c.rate;
        ps.duration = c.duration;
        ps.looping = c.looping;
        ps.maxParticles = c.maxParticles;
        ParticleSystem::SetQualityDensity(c.density);
        ps.Play();
        Run(ps, c.seconds);
        EXPECT_EQ(ps.EmittedCount(), c.emitted);
        EXPECT_EQ(static_cast<int>(ps.Particles().size()), c.emitted);
        EXPECT_EQ(ps.IsEmitting(), c.stillEmitting);
    }
}

// The same settings and the same steps give the same particles, play after play, and the
// game's random source is left alone so that effects never shift a seeded run.
TEST_F(ParticleSystemTest, EveryPlayRepeatsExactlyWithoutTouchingTheGamesRandomSource) {
    ps.burst = 30;
    ps.rate = 40;
    ps.radius = 0.5f;
    ps.speedVariation = 0.5f;
    ps.gravity = -3;
    ps.seed = 99;
    object->GetTransform().SetLocalPosition({1, 2, 3});
    auto twin = engine::World::Clone(*object);
    ParticleSystem& other = *twin->GetComponent<ParticleSystem>();

    engine::Random::Seed(5);
    uint32_t expectedNext = engine::Random::NextU32();
    engine::Random::Seed(5);

    ps.Play();
    Run(ps, 0.75f);
    other.Play();
    Run(other, 0.75f);
    ASSERT_EQ(ps.Particles().size(), 30u + 30u);
    ExpectSameParticles(ps, other, 0);

    std::vector<ParticleSystem::Particle> first = ps.Particles();
    ps.Play();
    EXPECT_TRUE(ps.Particles().empty());
    Run(ps, 0.75f);
    ASSERT_EQ(ps.Particles().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(ps.Particles()[i].position, first[i].position) << i;
    }
    EXPECT_EQ(engine::Random::NextU32(), expectedNext);

    other.seed = 100;
    other.Play();
    Run(other, 0.75f);
    EXPECT_NE(other.Particles()[0].position, ps.Particles()[0].position) << "the seed matters";
}

// Bursts and streams come out the same at 30 and 60 frames per second: particles are emitted
// at the time they fell due and move on an exact path.
TEST_F(ParticleSystemTest, TheResultDoesNotDependOnTheFrameRate) {
    ps.burst = 12;
    ps.rate = 24;
    ps.duration = 2;
    ps.gravity = -9;
    ps.speed = 3;
    auto twin = engine::World::Clone(*object);
    ParticleSystem& slow = *twin->GetComponent<ParticleSystem>();
    ps.Play();
    Run(ps, 1.5f, 1.0f / 60);
    slow.Play();
    Run(slow, 1.5f, 1.0f / 30);
    ASSERT_EQ(ps.Particles().size(), 12u + 36u);
    ExpectSameParticles(ps, slow, 2e-3f);
}

// One particle thrown straight up along the emitter's turned up axis: its path, its age, its
// size and colour along its life, and its end.
TEST_F(ParticleSystemTest, AParticleFollowsItsPathAndLooksItsAge) {
    ps.burst = 1;
    ps.rate = 0;
    ps.coneAngle = 0;
    ps.speed = 2;
    ps.gravity = -10;
    ps.lifetime = 1;
    ps.size = 0.4f;
    ps.endSizeScale = 0.5f;
    ps.startColor = {1, 0, 0, 1};
    ps.endColor = {0, 0, 1, 0};
    object->GetTransform().SetLocalPosition({5, 1, 0});
    // Up turned 90 degrees about x points along +z.
    object->GetTransform().SetLocalEulerAngles({90, 0, 0});
    ps.Play();
    // Steps that are exact in binary, so that the end of life falls on a step.
    const float step = 0.0625f;
    Run(ps, 0.5f, step);

    ASSERT_EQ(ps.Particles().size(), 1u);
    const ParticleSystem::Particle& p = ps.Particles()[0];
    EXPECT_NEAR(p.age, 0.5f, 1e-5f);
    ExpectNear(p.position, {5, 1 - 0.5f * 10 * 0.25f, 2 * 0.5f}, 1e-4f);
    ExpectNear(p.velocity, {0, -5, 2}, 1e-4f);
    EXPECT_NEAR(p.size, 0.3f, 1e-5f);
    EXPECT_NEAR(p.color.r, 0.5f, 1e-5f);
    EXPECT_NEAR(p.color.b, 0.5f, 1e-5f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-5f);
    EXPECT_TRUE(ps.IsPlaying());

    Run(ps, 0.4375f, step);
    EXPECT_EQ(ps.Particles().size(), 1u);
    Run(ps, step, step);
    EXPECT_TRUE(ps.Particles().empty()) << "gone at its lifetime";
    EXPECT_FALSE(ps.IsPlaying());
}

// A step far longer than any frame (a tool fast-forwarding) ends as small steps would: the
// same count emitted, the same particles alive by age; and a huge one finishes under the cap.
TEST_F(ParticleSystemTest, ALongStepEndsAsSmallStepsWould) {
    ps.looping = true;
    ps.duration = 0.25f;
    ps.burst = 3;
    ps.rate = 40;
    ps.lifetime = 0.5f;
    auto twin = engine::World::Clone(*object);
    ParticleSystem& small = *twin->GetComponent<ParticleSystem>();
    ps.Play();
    // Clear of the cycle boundaries, where float sums of small steps could land either side.
    ps.Simulate(5.12f);
    small.Play();
    Run(small, 5.12f, 0.04f);
    EXPECT_EQ(ps.EmittedCount(), 21 * 3 + 204);
    EXPECT_EQ(ps.EmittedCount(), small.EmittedCount());
    auto ages = [](const ParticleSystem& s) {
        std::vector<float> out;
        for (const auto& p : s.Particles()) {
            out.push_back(p.age);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<float> long_ = ages(ps);
    std::vector<float> short_ = ages(small);
    ASSERT_EQ(long_.size(), short_.size());
    for (size_t i = 0; i < long_.size(); ++i) {
        EXPECT_NEAR(long_[i], short_[i], 1e-4f) << i;
    }

    ps.duration = 0.01f;
    ps.rate = 1000;
    ps.maxParticles = 50;
    ps.Play();
    ps.Simulate(1e5f);
    EXPECT_EQ(ps.Particles().size(), 50u);
    for (const auto& p : ps.Particles()) {
        EXPECT_LT(p.age, ps.lifetime);
    }
    EXPECT_NEAR(ps.EmittedCount(), 1e5 * (300 + 1000), 1000) << "the skipped ones are counted";
    EXPECT_TRUE(ps.IsEmitting());
}

TEST_F(ParticleSystemTest, DirectionsStayInsideTheCone) {
    ps.burst = 200;
    ps.rate = 0;
    ps.coneAngle = 30;
    ps.Play();
    ps.Simulate(Frame);
    float widest = 0;
    for (const auto& p : ps.Particles()) {
        float angle =
            std::acos(std::clamp(p.velocity.Normalized().y, -1.0f, 1.0f)) * 180 / 3.14159265f;
        widest = std::max(widest, angle);
    }
    EXPECT_LE(widest, 30.01f);
    EXPECT_GT(widest, 20.0f) << "the cone is filled, not just its axis";
}

TEST_F(ParticleSystemTest, QualityDensityRefusesNonsenseAndClampsToOne) {
    engine::LogCapture log;
    ParticleSystem::SetQualityDensity(0.25f);
    ParticleSystem::SetQualityDensity(-1);
    ParticleSystem::SetQualityDensity(std::nanf(""));
    EXPECT_EQ(ParticleSystem::QualityDensity(), 0.25f);
    EXPECT_EQ(log.Entries().size(), 2u);
    ParticleSystem::SetQualityDensity(3);
    EXPECT_EQ(ParticleSystem::QualityDensity(), 1.0f);
}

// In a world: a system plays when it becomes active (if asked to), stops emitting when told
// and lets its particles run out, and an inactive one holds nothing.
TEST_F(ParticleSystemTest, InAWorldItPlaysOnAwakeRunsOutAndClearsWhenDeactivated) {
    engine::World world;
    engine::HeadlessHost host(world);
    struct Case {
        bool playOnAwake;
        bool emitting;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.playOnAwake);
        auto o = SceneObject::Create("Live");
        auto& live = o->AddComponent<ParticleSystem>();
        live.playOnAwake = c.playOnAwake;
        live.rate = 60;
        live.lifetime = 0.5f;
        live.looping = true;
        SceneObject& obj = world.Add(std::move(o));
        host.StepFrames(30);
        EXPECT_EQ(live.IsEmitting(), c.emitting);
        EXPECT_EQ(live.Particles().empty(), !c.emitting);
        obj.SetActive(false);
        EXPECT_TRUE(live.Particles().empty());
        EXPECT_FALSE(live.IsPlaying());
        world.Destroy(&obj);
        host.StepFrame();
    }

    auto o = SceneObject::Create("Stopped");
    auto& live = o->AddComponent<ParticleSystem>();
    live.rate = 60;
    live.lifetime = 0.5f;
    live.looping = true;
    world.Add(std::move(o));
    host.StepFrames(30);
    live.Stop();
    int emitted = live.EmittedCount();
    host.StepFrames(29);
    EXPECT_EQ(live.EmittedCount(), emitted);
    EXPECT_FALSE(live.Particles().empty());
    host.StepFrames(2);
    EXPECT_TRUE(live.Particles().empty());
    EXPECT_FALSE(live.IsPlaying());
}

}  // namespace
