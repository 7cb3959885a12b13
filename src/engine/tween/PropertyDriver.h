#pragma once

#include "engine/Object.h"
#include "engine/tween/ValueDriver.h"

namespace engine {

// Tweens a property of the target object through a plain getter and setter (no allocation,
// no captured state): transform position and scale, colour, fill.
template <class V>
class PropertyDriver final : public ValueDriver<V> {
public:
    using Getter = V (*)(Object&);
    using Setter = void (*)(Object&, const V&);

    PropertyDriver(const V& end, Getter get, Setter set)
        : ValueDriver<V>(end), m_get(get), m_set(set) {}

protected:
    V Read(Object* target) override { return target ? m_get(*target) : V{}; }
    void Write(Object* target, const V& value) override {
        if (target) {
            m_set(*target, value);
        }
    }

private:
    Getter m_get;
    Setter m_set;
};

}  // namespace engine
