#pragma once

#include <cstddef>

#include "engine/RoutineFramePool.h"
#include "engine/tween/TweenValue.h"

namespace engine {

class Object;

// How a tween's start and end are taken when it starts.
struct TweenStartOptions {
    // Swap: start at the end value and go to the current one.
    bool from = false;
    // Given values are offsets from the current value.
    bool relative = false;
    // From(value): start here instead of at the current value.
    const TweenValue* fromValue = nullptr;
};

// The part of a tween that knows its property: reads the start state from the target when the
// tween starts and writes the state for a point of its progress.
class TweenDriver {
public:
    virtual ~TweenDriver() = default;

    // Drivers come and go with every tween; the thread's block pool keeps that off the heap.
    static void* operator new(std::size_t size) { return RoutineFramePool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        RoutineFramePool::Release(block, size);
    }

    // `target` is the live object the tween animates (null for getter/setter tweens).
    virtual void Begin(Object* target, const TweenStartOptions& options) = 0;
    // Progress k: 0 is the start state, 1 the end state, n + f is f into the loop n of an
    // incremental tween. Eases such as Back and Elastic pass values slightly outside [0, 1].
    virtual void Apply(Object* target, float k) = 0;
    // Whether From(value) with this kind of value suits this tween.
    virtual bool Accepts(const TweenValue& value) const = 0;
};

}  // namespace engine
