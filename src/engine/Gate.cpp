#include "engine/Gate.h"

namespace engine {

namespace {
// The frame's copy of `open` keeps the flag alive; the condition reads it through a plain
// pointer, as a temporary holding a shared_ptr inside a co_await is not destroyed reliably by
// every compiler.
Routine WaitUntilOpen(std::shared_ptr<const bool> open) {
    const bool* flag = open.get();
    if (!*flag) {
        co_await Until([flag] { return *flag; });
    }
}
}  // namespace

Gate::Gate() : m_open(std::make_shared<bool>(false)) {}

Gate::Gate(const Gate& other) : m_open(std::make_shared<bool>(*other.m_open)) {}

Gate& Gate::operator=(const Gate& other) {
    m_open = std::make_shared<bool>(*other.m_open);
    return *this;
}

Routine Gate::Wait() const {
    return WaitUntilOpen(m_open);
}

}  // namespace engine
