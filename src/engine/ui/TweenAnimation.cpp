/*
 * Runs one tween on the object's transform for as long as the component is enabled. Each enabling
 * puts the transform back to a remembered rest value and builds a new tween from there, and
 * disabling kills it. The rest value and the paused flag live outside the tween, so both outlast
 * it.
 */
#include "engine/ui/TweenAnimation.h"

#include "engine/Transform.h"
#include "engine/tween/Tweens.h"

namespace engine {

// The tween handle is left out and starts empty. Copying the rest value keeps a copy made in
// mid-animation from taking the passing value as its start.
TweenAnimation::TweenAnimation(const TweenAnimation& other)
    : Cloneable(other),
      channel(other.channel),
      to(other.to),
      duration(other.duration),
      loops(other.loops),
      loopType(other.loopType),
      ease(other.ease),
      m_rest(other.m_rest),
      m_hasRest(other.m_hasRest),
      m_paused(other.m_paused) {}

Vec3 TweenAnimation::Current() const {
    const Transform& t = GetTransform();
    switch (channel) {
        case TweenChannel::MoveLocal:
            return t.LocalPosition();
        case TweenChannel::RotateLocal:
            return t.LocalEulerAngles();
        case TweenChannel::Scale:
            break;
    }
    return t.LocalScale();
}

void TweenAnimation::OnEnable() {
    // Captured just once: after a disable the transform may hold an in-between value, and reading
    // it again would shift the start.
    if (!m_hasRest) {
        m_rest = Current();
        m_hasRest = true;
    }
    m_tween.Kill();
    Transform& t = GetTransform();
    // Written now, not when the tween first moves, so that a paused animation rests there.
    switch (channel) {
        case TweenChannel::Scale:
            t.SetLocalScale(m_rest);
            break;
        case TweenChannel::MoveLocal:
            t.SetLocalPosition(m_rest);
            break;
        case TweenChannel::RotateLocal:
            t.SetLocalEulerAngles(m_rest);
            break;
    }
    switch (channel) {
        case TweenChannel::Scale:
            m_tween = Tweens::Scale(t, to, duration);
            break;
        case TweenChannel::MoveLocal:
            m_tween = Tweens::MoveLocal(t, to, duration);
            break;
        case TweenChannel::RotateLocal:
            m_tween = Tweens::RotateLocal(t, to, duration, RotateMode::FastBeyond360);
            break;
    }
    m_tween.From(m_rest).SetEase(ease).SetLoops(loops, loopType);
    // The tween is new, so a pause asked for earlier, even while disabled, has to be applied
    // again.
    if (m_paused) {
        m_tween.Pause();
    }
}

void TweenAnimation::OnDisable() {
    m_tween.Kill();
}

void TweenAnimation::Pause() {
    m_paused = true;
    m_tween.Pause();
}

void TweenAnimation::Play() {
    m_paused = false;
    m_tween.Play();
}

}  // namespace engine
