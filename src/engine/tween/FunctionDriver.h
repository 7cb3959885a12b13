/*
 * Feeds the interpolation of ValueDriver from two caller-supplied functions and ignores the target
 * object, so a tween can animate something that is not an engine Object.
 */
#pragma once

#include <functional>
#include <utility>

#include "engine/tween/ValueDriver.h"

namespace engine {

// Tweens any value through a caller's getter and setter.
template <class V>
class FunctionDriver final : public ValueDriver<V> {
public:
    FunctionDriver(std::function<V()> getter, std::function<void(V)> setter, const V& end)
        : ValueDriver<V>(end), m_getter(std::move(getter)), m_setter(std::move(setter)) {}

protected:
    // Calling an empty std::function throws, so a missing getter reads as V{} instead.
    V Read(Object*) override { return m_getter ? m_getter() : V{}; }
    void Write(Object*, const V& value) override {
        if (m_setter) {
            m_setter(value);
        }
    }

private:
    std::function<V()> m_getter;
    std::function<void(V)> m_setter;
};

}  // namespace engine
