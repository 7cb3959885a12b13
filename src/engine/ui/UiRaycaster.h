#pragma once

#include <vector>

#include "engine/Vec2.h"

namespace engine {

class SceneObject;
class World;

// Finds the UI targets under a screen point: active objects under an enabled Canvas with an
// enabled Image or Text marked raycastTarget whose rect holds the point, outside any
// CanvasGroup that lets raycasts through. The topmost is the one drawn last: higher canvas
// sortingOrder first, then scene order depth first (children over their parent, later
// siblings over earlier ones and their children).
class UiRaycaster {
public:
    // The topmost target under the point (screen pixels, y up), or null.
    static SceneObject* Raycast(World& world, Vec2 screenPoint);
    // Every target under the point, topmost first.
    static std::vector<SceneObject*> RaycastAll(World& world, Vec2 screenPoint);
};

}  // namespace engine
