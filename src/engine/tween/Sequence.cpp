/*
 * Forwards timeline building to the TweenManager that owns the sequence and repeats the Tween
 * setters with a Sequence return type. The building calls look the manager up each time and do
 * nothing when the handle has none, as with a default-constructed Sequence. The setters leave all
 * the work to Tween, so its rules hold here too. Every call returns the same handle, so building
 * and configuring can be mixed in one chain.
 */
#include "engine/tween/Sequence.h"

#include <utility>

#include "engine/World.h"
#include "engine/tween/TweenManager.h"

namespace engine {

Sequence& Sequence::Append(const Tween& tween) {
    if (TweenManager* m = Manager()) {
        m->Add(*this, tween, TweenManager::Placement::Append, 0.0f);
    }
    return *this;
}

// Placement alone tells the manager where the tween goes; the time passed along matters to Insert,
// so Join and Append pass 0.
Sequence& Sequence::Join(const Tween& tween) {
    if (TweenManager* m = Manager()) {
        m->Add(*this, tween, TweenManager::Placement::Join, 0.0f);
    }
    return *this;
}

Sequence& Sequence::Insert(float time, const Tween& tween) {
    if (TweenManager* m = Manager()) {
        m->Add(*this, tween, TweenManager::Placement::Insert, time);
    }
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (TweenManager* m = Manager()) {
        m->AddInterval(*this, seconds, false);
    }
    return *this;
}

// Shares AddInterval with AppendInterval; the last argument selects the front of the timeline
// instead of its end.
Sequence& Sequence::PrependInterval(float seconds) {
    if (TweenManager* m = Manager()) {
        m->AddInterval(*this, seconds, true);
    }
    return *this;
}

// The flag asks for the end of the timeline, so the time is just a filler; InsertCallback passes
// false and a real time.
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (TweenManager* m = Manager()) {
        m->AddCallback(*this, std::move(callback), true, 0.0f);
    }
    return *this;
}

Sequence& Sequence::InsertCallback(float time, std::function<void()> callback) {
    if (TweenManager* m = Manager()) {
        m->AddCallback(*this, std::move(callback), false, time);
    }
    return *this;
}

// These setters hide the ones in Tween and do not override them. Through a Tween reference the
// Tween version runs, changes the same record and returns Tween&, after which Append can no longer
// be chained.
Sequence& Sequence::SetEase(Ease ease) {
    Tween::SetEase(ease);
    return *this;
}

Sequence& Sequence::SetEase(const AnimationCurve& curve) {
    Tween::SetEase(curve);
    return *this;
}

// An empty function selects the linear ease, as in Tween.
Sequence& Sequence::SetEase(std::function<float(float)> ease) {
    Tween::SetEase(std::move(ease));
    return *this;
}

// Ignored with a warning once this sequence has itself been added to another; the same goes for
// SetLoops, Pause and Play.
Sequence& Sequence::SetDelay(float seconds) {
    Tween::SetDelay(seconds);
    return *this;
}

Sequence& Sequence::SetLoops(int loops, LoopType type) {
    Tween::SetLoops(loops, type);
    return *this;
}

Sequence& Sequence::SetUpdate(bool unscaledTime) {
    Tween::SetUpdate(unscaledTime);
    return *this;
}

Sequence& Sequence::SetTarget(const Object& target) {
    Tween::SetTarget(target);
    return *this;
}

Sequence& Sequence::OnStart(std::function<void()> callback) {
    Tween::OnStart(std::move(callback));
    return *this;
}

Sequence& Sequence::OnUpdate(std::function<void()> callback) {
    Tween::OnUpdate(std::move(callback));
    return *this;
}

Sequence& Sequence::OnStepComplete(std::function<void()> callback) {
    Tween::OnStepComplete(std::move(callback));
    return *this;
}

Sequence& Sequence::OnComplete(std::function<void()> callback) {
    Tween::OnComplete(std::move(callback));
    return *this;
}

Sequence& Sequence::OnKill(std::function<void()> callback) {
    Tween::OnKill(std::move(callback));
    return *this;
}

Sequence& Sequence::Pause() {
    Tween::Pause();
    return *this;
}

Sequence& Sequence::Play() {
    Tween::Play();
    return *this;
}

Sequence& Sequence::Restart() {
    Tween::Restart();
    return *this;
}

}  // namespace engine
