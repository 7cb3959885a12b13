#pragma once

#include "engine/Component.h"

namespace engine {

class SceneObject;

// Fades, locks or hides from the pointer a whole UI subtree (this object and everything below).
// Nested groups combine: alphas multiply, and any group switching a flag off wins. A disabled
// group has no effect.
class CanvasGroup : public Cloneable<CanvasGroup> {
public:
    float alpha = 1.0f;
    // Off: the buttons below do not click.
    bool interactable = true;
    // Off: the graphics below are transparent to the pointer.
    bool blocksRaycasts = true;

    // The product of the alphas of the groups on this object and above.
    static float EffectiveAlpha(const SceneObject& object);
    static bool AllowsInteraction(const SceneObject& object);
    static bool AllowsRaycasts(const SceneObject& object);
};

}  // namespace engine
