#include "services/LookAtCam.h"

#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"

namespace services {

void LookAtCam::OnStart() {
    if (core::GameManager* gm = core::GameManager::Instance.Get()) {
        if (engine::Camera* main = gm->MainCamera.Get()) {
            cam = &main->GetTransform();
        }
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
    position = {self.Position().x, camPos.y, camPos.z};
    self.LookAt(position, engine::Vec3::Up());
}

}  // namespace services
