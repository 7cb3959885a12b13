#pragma once

#include "engine/Component.h"
#include "engine/Vec3.h"
#include "engine/tween/Ease.h"
#include "engine/tween/LoopType.h"
#include "engine/tween/Tween.h"

namespace engine {

// What a TweenAnimation animates on its object's transform.
enum class TweenChannel { Scale, MoveLocal, RotateLocal };

// A looping transform tween set up in data (a button's pulse, a glow's bob) that plays while
// the component runs: enabling starts it from the rest value, disabling stops it where it is.
class TweenAnimation : public Cloneable<TweenAnimation> {
public:
    TweenChannel channel = TweenChannel::Scale;
    // The value one loop ends at (local scale, local position or local Euler degrees).
    Vec3 to = Vec3::One();
    float duration = 0.5f;
    // -1 repeats forever.
    int loops = -1;
    LoopType loopType = LoopType::Yoyo;
    Ease ease = Ease::InOutSine;

    TweenAnimation() = default;
    // A copy plays a tween of its own, never the original's.
    TweenAnimation(const TweenAnimation& other);

    // Holds the animation at its current value; a paused animation stays paused until Play.
    void Pause();
    void Play();
    bool IsPaused() const { return m_paused; }
    // Running and not paused.
    bool IsPlaying() const { return m_tween.IsPlaying(); }
    // The value the animation starts from: the transform's value when it first ran.
    const Vec3& RestValue() const { return m_rest; }

    void OnEnable() override;
    void OnDisable() override;

private:
    Vec3 Current() const;

    Tween m_tween;
    Vec3 m_rest;
    bool m_hasRest = false;
    bool m_paused = false;
};

}  // namespace engine
