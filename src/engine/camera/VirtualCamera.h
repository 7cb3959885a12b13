#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/camera/CameraPose.h"

namespace engine {

// A view the camera brain may take: its object's pose, optionally following and aiming at
// targets, moved by a local offset. Activating its object offers it to the brain; among the
// running ones the highest priority is live, ties going to the most recently activated.
class VirtualCamera : public Cloneable<VirtualCamera> {
public:
    int priority = 10;
    // When set, the camera stands at this target's position plus followOffset (world axes)
    // instead of at its object's position. Without a target (none set, or it is gone) the
    // camera holds the pose its object last took.
    Ref<Transform> follow;
    Vec3 followOffset;
    // When set, the camera turns its forward axis toward this target (world up as up).
    Ref<Transform> lookAt;
    // Added to the position in the camera's own axes after aiming, so it shifts the view
    // without turning it.
    Vec3 offset;

    static constexpr auto Fields() {
        return std::tuple{MakeField("priority", &VirtualCamera::priority, -1000, 1000),
                          MakeField("follow", &VirtualCamera::follow),
                          MakeField("followOffset", &VirtualCamera::followOffset),
                          MakeField("lookAt", &VirtualCamera::lookAt),
                          MakeField("offset", &VirtualCamera::offset)};
    }

    // The pose this camera proposes this frame.
    CameraPose Pose() const;

    // Order of the last activation among all virtual cameras; higher is more recent.
    uint64_t ActivationOrder() const { return m_activationOrder; }

    // The virtual cameras that are running now (in no particular order). The list is the
    // world's own, kept from call to call so that a frame allocates nothing; it holds until
    // the next call.
    static const std::vector<VirtualCamera*>& Running();

    void OnEnable() override;
    void OnDisable() override;
    // Moves its object to the pose it followed and aimed at, so that a target that goes away
    // (a unit destroyed under the camera) leaves the view where it was instead of snapping
    // back to the object's authored pose.
    void OnLateUpdate() override;

private:
    // The pose from the targets, before the offset.
    CameraPose TargetPose() const;

    uint64_t m_activationOrder = 0;
};

}  // namespace engine
