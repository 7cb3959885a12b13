#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// Values that belong to one world, in the way a registry context holds per-registry values:
// one value per type (Get<T>, Emplace<T>) and one value per key for the engine's PerWorld and
// WorldRef variables. Values are made on first use and destroyed with the context, newest
// first. A context is used from one thread only, the one that runs its world.
class WorldContext {
public:
    using Key = uint32_t;

    WorldContext() = default;
    ~WorldContext();
    WorldContext(const WorldContext&) = delete;
    WorldContext& operator=(const WorldContext&) = delete;

    // The context of this thread's current world. A thread with no world running has a context
    // of its own, so that engine state read or written outside any world stays on its thread.
    static WorldContext& Current() {
        WorldContext* c = t_current;
        return c ? *c : ThreadContext();
    }

    // A new key, never handed out before in this process.
    static Key NewKey();
    // A key handed out on first use: constant-initialised, so a variable holding one can be
    // used from any static initialiser or destructor, on any thread.
    class LazyKey {
    public:
        constexpr LazyKey() = default;
        LazyKey(const LazyKey&) = delete;
        LazyKey& operator=(const LazyKey&) = delete;
        Key Get() const {
            Key k = m_key.load(std::memory_order_relaxed);
            return k != 0 ? k : Assign();
        }

    private:
        Key Assign() const;
        mutable std::atomic<Key> m_key{0};
    };
    // The key of the per-type value of T.
    template <class T>
    static Key KeyOf() {
        static const Key key = NewKey();
        return key;
    }

    // The value of T, default-constructed on first use.
    template <class T>
    T& Get() {
        return Slot<T>(KeyOf<T>());
    }
    // The value of T, or null if none was made.
    template <class T>
    T* Find() {
        return Find<T>(KeyOf<T>());
    }
    // Replaces the value of T with one made from args.
    template <class T, class... Args>
    T& Emplace(Args&&... args) {
        return Store(KeyOf<T>(), std::make_unique<Value<T>>(std::forward<Args>(args)...));
    }

    // The value under key, made from init on first use. Every use of a key names the same T.
    template <class T, class... Init>
    T& Slot(Key key, Init&&... init) {
        if (T* found = Find<T>(key)) {
            return *found;
        }
        return Store(key, std::make_unique<Value<T>>(std::forward<Init>(init)...));
    }
    template <class T>
    T* Find(Key key) {
        if (key < m_slots.size()) {
            if (Entry* e = m_slots[key]) {
                return &static_cast<Value<T>*>(e)->value;
            }
        }
        return nullptr;
    }

private:
    friend class World;

    struct Entry {
        virtual ~Entry() = default;
        Key key = 0;
    };
    template <class T>
    struct Value final : Entry {
        template <class... Args>
        explicit Value(Args&&... args) : value(std::forward<Args>(args)...) {}
        T value;
    };

    template <class T>
    T& Store(Key key, std::unique_ptr<Value<T>> made) {
        T& value = made->value;
        Insert(key, std::move(made));
        return value;
    }
    void Insert(Key key, std::unique_ptr<Entry> entry);
    // Destroys every value, newest first.
    void Clear();
    static WorldContext& ThreadContext();

    // Set by World: the context of the world that is current on this thread.
    static inline thread_local constinit WorldContext* t_current = nullptr;

    // Indexed by key; null where this context has no value.
    std::vector<Entry*> m_slots;
    // In the order the values were made.
    std::vector<std::unique_ptr<Entry>> m_values;
};

}  // namespace engine
