#pragma once

#include <utility>

#include "engine/WorldContext.h"

namespace engine {

// A variable with one value per world: declared once, like a static (`static inline
// PerWorld<int32_t> Count{0};`), it reads and writes the value of this thread's current world,
// which starts at the initial value. Each world starts fresh and no two share a value.
template <class T>
class PerWorld {
public:
    constexpr PerWorld() = default;
    constexpr explicit PerWorld(T initial) : m_initial(std::move(initial)) {}
    PerWorld(const PerWorld&) = delete;
    PerWorld& operator=(const PerWorld&) = delete;

    T& Get() const { return WorldContext::Current().Slot<T>(m_key.Get(), m_initial); }
    operator T&() const { return Get(); }

    PerWorld& operator=(T value) {
        Get() = std::move(value);
        return *this;
    }
    template <class U>
    PerWorld& operator+=(const U& v) {
        Get() += v;
        return *this;
    }
    template <class U>
    PerWorld& operator-=(const U& v) {
        Get() -= v;
        return *this;
    }

private:
    T m_initial{};
    WorldContext::LazyKey m_key;
};

}  // namespace engine
