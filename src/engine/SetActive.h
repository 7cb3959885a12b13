#pragma once

#include "engine/Ref.h"
#include "engine/SceneObject.h"

namespace engine {

// Shows or hides a referenced object; a reference to a destroyed or missing object is left
// alone, so screens and panels can be switched without a null check at every call.
inline void SetActive(const Ref<SceneObject>& object, bool active) {
    if (SceneObject* o = object.Get()) {
        o->SetActive(active);
    }
}

}  // namespace engine
