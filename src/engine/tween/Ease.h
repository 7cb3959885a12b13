#pragma once

namespace engine {

// The preset easing curves: position in time (0..1) to animation progress (0 at the start,
// 1 at the end; Back and Elastic briefly leave that range).
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Progress of `ease` at time t; t is clamped to [0, 1] and both ends are exact.
float EvaluateEase(Ease ease, float t);

}  // namespace engine
