#pragma once

#include <cstdint>
#include <functional>

#include "engine/Color.h"
#include "engine/Vec2.h"
#include "engine/Vec3.h"
#include "engine/tween/Ease.h"
#include "engine/tween/LoopType.h"

namespace engine {

class AnimationCurve;
class Object;
class TweenManager;
struct TweenRecord;

// A handle to a running tween (or sequence) of the current world's TweenManager. It is a
// small value; once the tween is finished or killed it reads as inactive and every call on
// it does nothing. Setters return the handle so they chain.
class Tween {
public:
    Tween() = default;

    // Still running, waiting for its delay or paused; false once finished or killed.
    bool IsActive() const;
    // Active and not paused (a tween inside a sequence plays with its sequence).
    bool IsPlaying() const;
    // Seconds played since the delay ended, over all loops.
    float Elapsed() const;
    // Seconds of one loop (a sequence: its timeline).
    float Duration() const;
    int CompletedLoops() const;

    Tween& SetEase(Ease ease);
    Tween& SetEase(const AnimationCurve& curve);
    Tween& SetEase(std::function<float(float)> ease);
    // Waits this long before the first loop.
    Tween& SetDelay(float seconds);
    // loops = -1 repeats forever.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: runs on unscaled time, so it keeps playing at time scale 0.
    Tween& SetUpdate(bool unscaledTime);
    // Ties the tween to an object: it dies with it, and Tweens::Kill(object) kills it.
    Tween& SetTarget(const Object& target);
    // Starts at the end value and goes to the current one.
    Tween& From();
    // Starts at `value` (written when the tween starts) and goes to the end value.
    Tween& From(float value);
    Tween& From(int value);
    Tween& From(const Vec2& value);
    Tween& From(const Vec3& value);
    Tween& From(const Color& value);
    // The end value (and a From value) are offsets from the value at the start.
    Tween& SetRelative(bool relative = true);

    // When it starts (after its delay).
    Tween& OnStart(std::function<void()> callback);
    // After each frame's new value is written.
    Tween& OnUpdate(std::function<void()> callback);
    // At the end of each loop.
    Tween& OnStepComplete(std::function<void()> callback);
    // Once, at the very end (never for endless loops unless completed by hand).
    Tween& OnComplete(std::function<void()> callback);
    // When it goes away: finished or killed (not when its target was destroyed).
    Tween& OnKill(std::function<void()> callback);

    Tween& Pause();
    Tween& Play();
    // Back to the start (and its delay), playing.
    Tween& Restart();
    // Jumps to the end state, fires OnComplete and goes away.
    void Complete();
    // Goes away; with complete, first jumps to the end state and fires OnComplete.
    void Kill(bool complete = false);

    bool operator==(const Tween&) const = default;

protected:
    TweenRecord* Record() const;
    // The record when it may be changed from this handle; logs why not otherwise.
    TweenRecord* Configurable(const char* what) const;
    TweenManager* Manager() const;

private:
    friend class TweenManager;
    Tween(uint32_t index, uint32_t generation, uint32_t owner)
        : m_index(index), m_generation(generation), m_owner(owner) {}

    uint32_t m_index = 0;
    uint32_t m_generation = 0;
    // Serial of the manager that made it, so a handle from another world stays inactive.
    uint32_t m_owner = 0;
};

}  // namespace engine
