/*
 * Fixes both ends of a tween once, in Begin, and afterwards only blends between them. Begin has to
 * run before Apply, since until then both ends are just value-initialised. Read is called in Begin
 * alone, so later outside changes to the value do not shift the ends.
 */
#pragma once

#include "engine/tween/TweenDriver.h"
#include "engine/tween/TweenMath.h"

namespace engine {

// Tweens one value of type V between a start and an end; subclasses say where it lives.
template <class V>
class ValueDriver : public TweenDriver {
public:
    explicit ValueDriver(const V& end) : m_given(end) {}

    void Begin(Object* target, const TweenStartOptions& options) override {
        V current = Read(target);
        V given = options.relative ? TweenMath::Add(current, m_given) : m_given;
        V from{};
        // An explicit start takes precedence over the from flag. Relative offsets both ends:
        // current 10, from 2 and given 5 run from 12 to 15. A value that Convert refuses falls
        // through to the cases below.
        if (options.fromValue && TweenMath::Convert(*options.fromValue, from)) {
            m_start = options.relative ? TweenMath::Add(current, from) : from;
            m_end = given;
        } else if (options.from) {
            // Runs backwards to the current value: with current 10 and a relative 5, from 15 to
            // 10.
            m_start = given;
            m_end = current;
        } else {
            m_start = current;
            m_end = given;
        }
    }
    void Apply(Object* target, float k) override {
        Write(target, TweenMath::Interpolate(m_start, m_end, k));
    }
    bool Accepts(const TweenValue& value) const override {
        V probe{};
        return TweenMath::Convert(value, probe);
    }

    const V& Start() const { return m_start; }
    const V& End() const { return m_end; }

protected:
    virtual V Read(Object* target) = 0;
    virtual void Write(Object* target, const V& value) = 0;

private:
    V m_given;
    V m_start{};
    V m_end{};
};

}  // namespace engine
