/*
 * Keeps the last unit tagged AI to enter; other objects, or tagged ones without ObjProperties on
 * the same object, leave Target unchanged.
 */
#include "battle/BulletCollision.h"

#include "battle/ObjProperties.h"
#include "engine/SceneObject.h"
#include "engine/physics/Collider.h"

namespace battle {

void BulletCollision::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& object = other.GetSceneObject();
    if (!object.CompareTag("AI")) {
        return;
    }
    if (ObjProperties* unit = object.GetComponent<ObjProperties>()) {
        Target = unit;
    }
}

}  // namespace battle
