#include "engine/WorldContext.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
// Key 0 is never handed out, so that a zero key can mean "not assigned yet".
constinit std::atomic<WorldContext::Key> g_lastKey{0};

// The context of a thread with no world. A plain pointer, so that it can still be reached
// from destructors that run after the thread's own cleanup (a later one is never freed).
constinit thread_local WorldContext* t_threadContext = nullptr;

struct ThreadContextOwner {
    ~ThreadContextOwner() {
        delete t_threadContext;
        t_threadContext = nullptr;
    }
};
}  // namespace

WorldContext::~WorldContext() {
    Clear();
}

void WorldContext::Clear() {
    // Newest first; a value's destructor may still look up the older ones.
    while (!m_values.empty()) {
        std::unique_ptr<Entry> last = std::move(m_values.back());
        m_values.pop_back();
        m_slots[last->key] = nullptr;
        last.reset();
    }
}

WorldContext::Key WorldContext::NewKey() {
    return g_lastKey.fetch_add(1, std::memory_order_relaxed) + 1;
}

WorldContext::Key WorldContext::LazyKey::Assign() const {
    Key expected = 0;
    const Key fresh = NewKey();
    // Two threads may race for the first use; both then take the winner's key.
    return m_key.compare_exchange_strong(expected, fresh, std::memory_order_relaxed) ? fresh
                                                                                     : expected;
}

void WorldContext::Insert(Key key, std::unique_ptr<Entry> entry) {
    entry->key = key;
    if (key >= m_slots.size()) {
        m_slots.resize(key + 1, nullptr);
    }
    if (Entry* old = m_slots[key]) {
        m_slots[key] = nullptr;
        auto it = std::find_if(m_values.begin(), m_values.end(),
                               [old](const std::unique_ptr<Entry>& e) { return e.get() == old; });
        std::unique_ptr<Entry> replaced = std::move(*it);
        m_values.erase(it);
        replaced.reset();
    }
    m_slots[key] = entry.get();
    m_values.push_back(std::move(entry));
}

WorldContext& WorldContext::ThreadContext() {
    if (!t_threadContext) {
        t_threadContext = new WorldContext;
        thread_local ThreadContextOwner owner;
        (void)owner;
    }
    return *t_threadContext;
}

}  // namespace engine
