#pragma once

#include <functional>

#include "engine/tween/Tween.h"

namespace engine {

// A handle to a timeline of tweens, intervals and callbacks that plays as one tween. Tweens
// added to it are taken over: they no longer run by themselves. Build it before it starts
// (in the frame it is made); it plays linearly unless given an ease.
class Sequence : public Tween {
public:
    Sequence() = default;

    // At the end of the timeline so far.
    Sequence& Append(const Tween& tween);
    // Together with the tween appended or inserted last.
    Sequence& Join(const Tween& tween);
    Sequence& Insert(float time, const Tween& tween);
    Sequence& AppendInterval(float seconds);
    // Shifts everything added so far later.
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float time, std::function<void()> callback);

    // The Tween setters, returning the sequence.
    Sequence& SetEase(Ease ease);
    Sequence& SetEase(const AnimationCurve& curve);
    Sequence& SetEase(std::function<float(float)> ease);
    Sequence& SetDelay(float seconds);
    Sequence& SetLoops(int loops, LoopType type = LoopType::Restart);
    Sequence& SetUpdate(bool unscaledTime);
    Sequence& SetTarget(const Object& target);
    Sequence& OnStart(std::function<void()> callback);
    Sequence& OnUpdate(std::function<void()> callback);
    Sequence& OnStepComplete(std::function<void()> callback);
    Sequence& OnComplete(std::function<void()> callback);
    Sequence& OnKill(std::function<void()> callback);
    Sequence& Pause();
    Sequence& Play();
    Sequence& Restart();

private:
    friend class TweenManager;
    explicit Sequence(const Tween& tween) : Tween(tween) {}
};

}  // namespace engine
