#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A list of listeners invoked in the order they were added. Listeners added while the event
// is being invoked run from the next invocation; removing all during an invocation stops the
// ones not yet called.
template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() = default;
    // A copy made while the original is being invoked must not think it is invoking too.
    Event(const Event& other) : m_listeners(other.m_listeners), m_nextId(other.m_nextId) {}
    Event& operator=(const Event& other) {
        m_listeners = other.m_listeners;
        m_nextId = other.m_nextId;
        return *this;
    }

    // Returns an id for RemoveListener.
    uint64_t AddListener(Listener listener) {
        uint64_t id = ++m_nextId;
        m_listeners.push_back({id, std::move(listener)});
        return id;
    }
    void RemoveListener(uint64_t id) {
        for (auto& e : m_listeners) {
            if (e.id == id) {
                e.id = 0;
            }
        }
        Compact();
    }
    void RemoveAllListeners() {
        for (auto& e : m_listeners) {
            e.id = 0;
        }
        Compact();
    }
    void Invoke(Args... args) {
        ++m_depth;
        size_t count = m_listeners.size();
        for (size_t i = 0; i < count && i < m_listeners.size(); ++i) {
            if (m_listeners[i].id != 0) {
                // Copy: the listener may remove itself while it runs.
                Listener fn = m_listeners[i].fn;
                fn(args...);
            }
        }
        --m_depth;
        Compact();
    }
    size_t ListenerCount() const {
        size_t n = 0;
        for (const auto& e : m_listeners) {
            n += e.id != 0;
        }
        return n;
    }

private:
    struct Entry {
        uint64_t id;
        Listener fn;
    };
    void Compact() {
        if (m_depth > 0) {
            return;
        }
        std::erase_if(m_listeners, [](const Entry& e) { return e.id == 0; });
    }

    std::vector<Entry> m_listeners;
    uint64_t m_nextId = 0;
    int m_depth = 0;
};

}  // namespace engine
