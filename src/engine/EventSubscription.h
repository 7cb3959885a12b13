#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/Event.h"
#include "engine/Ref.h"

namespace engine {

// A listener on an event that a component holds. Dropping or destroying the subscription
// removes the listener, unless the component has gone first, so a subscriber that owns its
// subscriptions may capture `this`. A copy listens to nothing: a copied component starts
// without the subscriptions of the original.
class EventSubscription {
public:
    EventSubscription() = default;
    EventSubscription(const EventSubscription&) {}
    EventSubscription& operator=(const EventSubscription&) {
        Drop();
        return *this;
    }
    ~EventSubscription() { Drop(); }

    // Replaces whatever this subscription listened to before.
    template <class Publisher, class... Args>
    void Listen(Publisher& publisher, Event<Args...> Publisher::*event,
                typename Event<Args...>::Listener listener) {
        Drop();
        const uint64_t id = (publisher.*event).AddListener(std::move(listener));
        Ref<Publisher> ref(publisher);
        m_drop = [ref, event, id] {
            if (Publisher* p = ref.Get()) {
                (p->*event).RemoveListener(id);
            }
        };
    }

    void Drop() {
        if (std::function<void()> drop = std::exchange(m_drop, nullptr)) {
            drop();
        }
    }
    bool Listening() const { return static_cast<bool>(m_drop); }

private:
    std::function<void()> m_drop;
};

}  // namespace engine
