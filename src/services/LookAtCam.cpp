/*
 * Turns an object toward the main camera on each update; without a camera transform it leaves the
 * object alone.
 */
#include "services/LookAtCam.h"

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace services {

void LookAtCam::OnStart() {
    if (engine::Camera* main = engine::Camera::Main(engine::World::Current())) {
        cam = &main->GetTransform();
    }
    if (!cam) {
        engine::Log::Warning("LookAtCam on '" + GetSceneObject().Name() + "' finds no main camera");
    }
}

void LookAtCam::OnUpdate() {
    const engine::Transform* c = cam.Get();
    if (!c) {
        return;
    }
    engine::Transform& self = GetTransform();
    engine::Vec3 camPos = c->Position();
    // Using the object's own x gives the look direction no sideways part, so only height and depth
    // differences tilt it.
    position = {self.Position().x, camPos.y, camPos.z};
    self.LookAt(position, engine::Vec3::Up());
}

}  // namespace services
