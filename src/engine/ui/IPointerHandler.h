#pragma once

#include "engine/ui/PointerEvent.h"

namespace engine {

// Implemented by a component (next to its Component base) that wants the pointer events aimed
// at its object: the object is the topmost UI target under the pointer, or the nearest
// ancestor of it that has a handler. Only enabled components on active objects get events.
class IPointerHandler {
public:
    virtual ~IPointerHandler() = default;

    virtual void OnPointerDown(const PointerEvent&) {}
    // On the object that got the down, wherever the pointer is released.
    virtual void OnPointerUp(const PointerEvent&) {}
    // While pressed after a down on this object (a drag), wherever the pointer goes.
    virtual void OnPointerMove(const PointerEvent&) {}
    // After the up, when the release is over the same object that got the down.
    virtual void OnPointerClick(const PointerEvent&) {}
};

}  // namespace engine
