#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Ref.h"

namespace engine {

// Keeps a copy of every value that one event of a scene object or component raises, in order,
// for tests and the state dump; the source itself keeps nothing.
//
// It listens to one source at a time and stops when it is destroyed or follows another. A
// listener it leaves behind (in a source it can no longer reach, or in a copy of the source's
// event that Instantiate made) finds the recorder gone, or following something else, and does
// nothing. The recorder is an engine object only so that its listener can hold it by a Ref.
template <class T>
class EventRecorder : public Object {
public:
    EventRecorder() = default;
    template <class Owner>
    EventRecorder(Owner& source, Event<const T&> Owner::*event) {
        Follow(&source, event);
    }
    ~EventRecorder() override { Stop(); }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    // Records `event` of `source` from now on, forgetting what came before; null only stops.
    template <class Owner>
    void Follow(Owner* source, Event<const T&> Owner::*event) {
        static_assert(std::is_base_of_v<Object, Owner>, "the source must be an engine object");
        Stop();
        m_values.clear();
        if (!source) {
            return;
        }
        m_following = ++m_follows;
        m_event = &(source->*event);
        m_source = source;
        // A Ref and a number: small enough that invoking the event allocates nothing.
        m_listener = m_event->AddListener(
            [self = Ref<EventRecorder>(this), following = m_following](const T& value) {
                EventRecorder* recorder = self.Get();
                if (recorder && recorder->m_following == following) {
                    recorder->m_values.push_back(value);
                }
            });
    }
    // Stops listening and keeps what was recorded.
    void Stop() {
        // The event lives in its source: reachable exactly while the source is.
        if (m_source) {
            m_event->RemoveListener(m_listener);
        }
        m_source = nullptr;
        m_event = nullptr;
        m_following = 0;
    }
    // Listening to this source now (false once the source is gone).
    bool Follows(const Object* source) const {
        return source && m_following != 0 && m_source.Get() == source;
    }

    const std::vector<T>& Values() const { return m_values; }
    void Clear() { m_values.clear(); }

private:
    std::vector<T> m_values;
    Ref<Object> m_source;
    Event<const T&>* m_event = nullptr;
    uint64_t m_listener = 0;
    // Which Follow the listener belongs to; 0 while stopped.
    uint64_t m_following = 0;
    uint64_t m_follows = 0;
};

}  // namespace engine
