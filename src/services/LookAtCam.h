#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/Vec3.h"

namespace services {

// Keeps its object tilted toward the main camera's height and depth, never turning sideways.
class LookAtCam : public engine::Cloneable<LookAtCam> {
public:
    // The main rendering camera's transform, fetched from the level flow when the component
    // starts; one assigned beforehand serves where there is no level flow.
    engine::Ref<engine::Transform> cam;
    // The point looked at in the current frame.
    engine::Vec3 position;

    void OnStart() override;
    void OnUpdate() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("cam", &LookAtCam::cam),
                          engine::MakeField("position", &LookAtCam::position)};
    }
};

}  // namespace services
