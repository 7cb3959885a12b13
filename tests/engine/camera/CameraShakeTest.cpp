#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/CameraShake.h"
#include "engine/Random.h"
#include "engine/World.h"

namespace {

using engine::CameraShake;
using engine::SceneObject;
using engine::Vec3;

constexpr float Tick = 0.05f;

// A live shake component and a probe of its amplitude frame by frame.
struct CameraShakeTest : ::testing::Test {
    engine::World world;
    CameraShake* shake = nullptr;

    void SetUp() override {
        auto o = SceneObject::Create("MMCam");
        shake = &o->AddComponent<CameraShake>();
        world.Add(std::move(o));
        world.Step(Tick);
    }

    // The amplitude after each of `frames` frames, rounded to 1e-4.
    std::vector<float> Amplitudes(int frames) {
        std::vector<float> out;
        for (int i = 0; i < frames; ++i) {
            world.Step(Tick);
            out.push_back(std::round(shake->Amplitude() * 1e4f) / 1e4f);
        }
        return out;
    }
};

TEST_F(CameraShakeTest, AmplitudeStartsAtTheIntensityAndFallsLinearlyToZero) {
    shake->Shake(2.5f, 0.5f);
    EXPECT_TRUE(shake->IsShaking());
    EXPECT_FLOAT_EQ(shake->Amplitude(), 2.5f);
    EXPECT_EQ(Amplitudes(12), (std::vector<float>{2.25f, 2.0f, 1.75f, 1.5f, 1.25f, 1.0f, 0.75f,
                                                  0.5f, 0.25f, 0, 0, 0}));
    EXPECT_FALSE(shake->IsShaking());
}

// A unit bought 0.1 s after a merge: the merge shake (2.5 for 0.5 s) goes on as it was and the
// purchase shake (1.5 for 0.25 s) never starts; once it is over a new request is honoured.
TEST_F(CameraShakeTest, RequestWhileShakingIsIgnored) {
    shake->Shake(2.5f, 0.5f);
    std::vector<float> amplitudes = Amplitudes(2);
    shake->Shake(1.5f, 0.25f);
    EXPECT_FLOAT_EQ(shake->Amplitude(), 2.0f);
    for (float a : Amplitudes(10)) {
        amplitudes.push_back(a);
    }
    EXPECT_EQ(amplitudes, (std::vector<float>{2.25f, 2.0f, 1.75f, 1.5f, 1.25f, 1.0f, 0.75f, 0.5f,
                                              0.25f, 0, 0, 0}));

    shake->Shake(1.5f, 0.25f);
    EXPECT_EQ(Amplitudes(5), (std::vector<float>{1.2f, 0.9f, 0.6f, 0.3f, 0}));
}

TEST_F(CameraShakeTest, ShakeFadesOnGameTimeEvenWhileItsObjectIsInactive) {
    shake->Shake(2.0f, 0.5f);
    // A hidden camera's shake runs out all the same, so it cannot swallow later requests.
    shake->GetSceneObject().SetActive(false);
    Amplitudes(10);
    shake->GetSceneObject().SetActive(true);
    EXPECT_FALSE(shake->IsShaking());
    shake->Shake(1.0f, 0.25f);
    EXPECT_TRUE(shake->IsShaking());
}

TEST_F(CameraShakeTest, RequestsThatCannotShakeAreDroppedAndBlockNothing) {
    struct Case {
        float intensity;
        float duration;
    };
    for (Case c : {Case{0, 1}, Case{-1, 1}, Case{2, 0}, Case{2, -1}}) {
        shake->Shake(c.intensity, c.duration);
        EXPECT_FALSE(shake->IsShaking()) << c.intensity << " for " << c.duration;
        EXPECT_EQ(shake->Amplitude(), 0.0f);
    }
    shake->Shake(1, 1);
    EXPECT_TRUE(shake->IsShaking());

    // A template has no clock to fade by.
    auto detached = SceneObject::Create("Template");
    auto& idle = detached->AddComponent<CameraShake>();
    idle.Shake(1, 1);
    EXPECT_FALSE(idle.IsShaking());
}

TEST_F(CameraShakeTest, NoiseIsZeroWithoutAmplitude) {
    EXPECT_EQ(shake->PositionNoise(), Vec3::Zero());
    EXPECT_EQ(shake->RotationNoise(), Vec3::Zero());
    shake->Shake(2.5f, 0.5f);
    world.Step(Tick);
    EXPECT_GT(shake->PositionNoise().Magnitude(), 0.0f);
    EXPECT_GT(shake->RotationNoise().Magnitude(), 0.0f);
    Amplitudes(10);
    EXPECT_EQ(shake->PositionNoise(), Vec3::Zero());
    EXPECT_EQ(shake->RotationNoise(), Vec3::Zero());
}

// The same request plays the same noise whenever it is made, and shaking draws nothing from
// the game's random sequence.
TEST_F(CameraShakeTest, NoiseIsDeterministicAndLeavesTheRandomSequenceAlone) {
    auto record = [this] {
        std::vector<float> trace;
        shake->Shake(2.5f, 0.5f);
        for (int i = 0; i < 9; ++i) {
            Vec3 p = shake->PositionNoise();
            Vec3 r = shake->RotationNoise();
            trace.insert(trace.end(), {p.x, p.y, p.z, r.x, r.y, r.z});
            world.Step(Tick);
        }
        Amplitudes(2);
        return trace;
    };
    engine::Random::Seed(7);
    std::vector<float> first = record();
    uint32_t afterShake = engine::Random::NextU32();
    Amplitudes(7);  // later game time, same request
    std::vector<float> second = record();
    EXPECT_EQ(first, second);
    engine::Random::Seed(7);
    EXPECT_EQ(engine::Random::NextU32(), afterShake);

    // Position and rotation channels move independently, and each stays in [-1, 1].
    EXPECT_NE(first[12], first[15]);
    for (int channel = 0; channel < 6; ++channel) {
        for (double t = 0; t < 50; t += 0.37) {
            float n = CameraShake::Noise(t, channel);
            ASSERT_GE(n, -1.0f);
            ASSERT_LE(n, 1.0f);
            ASSERT_EQ(n, CameraShake::Noise(t, channel));
        }
    }
}

TEST_F(CameraShakeTest, NoiseScalesWithAmplitudeAndGains) {
    shake->Shake(2.0f, 1.0f);
    world.Step(Tick);
    // Noise time runs from the request, in cycles of the frequency.
    const double t = static_cast<double>(Tick) * shake->frequency;
    const Vec3 p = shake->PositionNoise() / (shake->Amplitude() * shake->positionGain);
    const Vec3 r = shake->RotationNoise() / (shake->Amplitude() * shake->rotationGain);
    const float got[] = {p.x, p.y, p.z, r.x, r.y, r.z};
    for (int channel = 0; channel < 6; ++channel) {
        EXPECT_FLOAT_EQ(got[channel], CameraShake::Noise(t, channel)) << "channel " << channel;
    }
}

}  // namespace
