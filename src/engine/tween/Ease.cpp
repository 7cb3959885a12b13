/*
 * Turns a tween's progress into an eased fraction. EvaluateEase first pins everything outside the
 * open range 0 to 1, so the formulas after it see only values strictly inside. Out curves are
 * mostly In curves mirrored in time and value, and InOut curves join two half-size pieces at t =
 * 0.5. Back and elastic curves leave the 0 to 1 range on the way, so callers must not rely on the
 * result staying within it.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {
constexpr float Pi = std::numbers::pi_v<float>;
// Sets how far the back curves overshoot: InBack dips to about -0.1 near t = 0.42.
constexpr float BackOvershoot = 1.70158f;
constexpr float BackInOutOvershoot = BackOvershoot * 1.525f;
// A factor on the sine's argument, not a length of time: the wave repeats when 10t grows by 3, so
// every 0.3 of t. The in-out one repeats when 20t grows by 4.5, every 0.225.
constexpr float ElasticPeriod = 2.0f * Pi / 3.0f;
constexpr float ElasticInOutPeriod = 2.0f * Pi / 4.5f;

// Four parabolas that meet at height 1. As n is d squared, the first reaches 1 at t = 1/d; the
// next falls to 0.75 at 1.5/d and is back at 1 at 2/d. The later ones dip only to 0.9375 and
// 0.984375.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) {
        return n * t * t;
    }
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Expects a power of at least 1; anything lower also returns t.
float InPower(float t, int power) {
    float r = t;
    for (int i = 1; i < power; ++i) {
        r *= t;
    }
    return r;
}

float OutPower(float t, int power) {
    return 1.0f - InPower(1.0f - t, power);
}

// Both halves give 0.5 in the middle. For t = 0.75 and power 2 the result is 1 - 0.5 * 0.5 / 2 =
// 0.875.
float InOutPower(float t, int power) {
    if (t < 0.5f) {
        return InPower(2.0f * t, power) / 2.0f;
    }
    return 1.0f - InPower(2.0f - 2.0f * t, power) / 2.0f;
}
}  // namespace

float EvaluateEase(Ease ease, float t) {
    // The ends are pinned so that a finished tween lands exactly on its end value.
    if (!(t > 0.0f)) {
        return 0.0f;
    }
    if (t >= 1.0f) {
        return 1.0f;
    }
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * Pi / 2.0f);
        case Ease::OutSine:
            return std::sin(t * Pi / 2.0f);
        case Ease::InOutSine:
            return -(std::cos(Pi * t) - 1.0f) / 2.0f;
        case Ease::InQuad:
            return InPower(t, 2);
        case Ease::OutQuad:
            return OutPower(t, 2);
        case Ease::InOutQuad:
            return InOutPower(t, 2);
        case Ease::InCubic:
            return InPower(t, 3);
        case Ease::OutCubic:
            return OutPower(t, 3);
        case Ease::InOutCubic:
            return InOutPower(t, 3);
        case Ease::InQuart:
            return InPower(t, 4);
        case Ease::OutQuart:
            return OutPower(t, 4);
        case Ease::InOutQuart:
            return InOutPower(t, 4);
        case Ease::InQuint:
            return InPower(t, 5);
        case Ease::OutQuint:
            return OutPower(t, 5);
        case Ease::InOutQuint:
            return InOutPower(t, 5);
        case Ease::InExpo:
            // Near t = 0 this is about 0.001, not 0; the pinned ends cover the small gap.
            return std::exp2(10.0f * t - 10.0f);
        case Ease::OutExpo:
            return 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::exp2(20.0f * t - 10.0f) / 2.0f
                            : (2.0f - std::exp2(-20.0f * t + 10.0f)) / 2.0f;
        case Ease::InCirc:
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc:
            return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            // Splitting at 0.5 keeps both square roots' arguments from going negative.
            return t < 0.5f
                       ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                       : (std::sqrt(1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t)) + 1.0f) / 2.0f;
        case Ease::InElastic:
            return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * ElasticPeriod);
        case Ease::OutElastic:
            return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * ElasticPeriod) + 1.0f;
        case Ease::InOutElastic:
            // At t = 0.5 the sine is -1 and both branches give 0.5, so they join without a jump.
            if (t < 0.5f) {
                return -(std::exp2(20.0f * t - 10.0f) *
                         std::sin((20.0f * t - 11.125f) * ElasticInOutPeriod)) /
                       2.0f;
            }
            return std::exp2(-20.0f * t + 10.0f) *
                       std::sin((20.0f * t - 11.125f) * ElasticInOutPeriod) / 2.0f +
                   1.0f;
        case Ease::InBack:
            return (BackOvershoot + 1.0f) * t * t * t - BackOvershoot * t * t;
        case Ease::OutBack: {
            float u = t - 1.0f;
            return 1.0f + (BackOvershoot + 1.0f) * u * u * u + BackOvershoot * u * u;
        }
        case Ease::InOutBack: {
            constexpr float c = BackInOutOvershoot;
            if (t < 0.5f) {
                float u = 2.0f * t;
                return u * u * ((c + 1.0f) * u - c) / 2.0f;
            }
            // Runs from -1 to 0 over the second half; at -1 the formula gives 0.5, where the first
            // half ended.
            float u = 2.0f * t - 2.0f;
            return (u * u * ((c + 1.0f) * u + c) + 2.0f) / 2.0f;
        }
        case Ease::InBounce:
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // For t = 0.25, OutBounce(0.5) is about 0.766, giving about 0.117.
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f
                            : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    // An Ease value without a case above is treated as linear.
    return t;
}

}  // namespace engine
