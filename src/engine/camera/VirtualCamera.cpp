#include "engine/camera/VirtualCamera.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/WorldContext.h"

namespace engine {

namespace {

// The running cameras of a world, and how many activations it has counted. Weak entries: a
// camera destroyed without its OnDisable (never in a scene) reads as null.
struct CameraRegistry {
    std::vector<Ref<VirtualCamera>> cameras;
    uint64_t activations = 0;
    std::vector<VirtualCamera*> running;
};

CameraRegistry& State() {
    return WorldContext::Current().Get<CameraRegistry>();
}

std::vector<Ref<VirtualCamera>>& Registry() {
    return State().cameras;
}

}  // namespace

CameraPose VirtualCamera::TargetPose() const {
    const Transform& t = GetTransform();
    CameraPose pose{t.Position(), t.Rotation()};
    if (const Transform* target = follow.Get()) {
        pose.position = target->Position() + followOffset;
    }
    if (const Transform* target = lookAt.Get()) {
        Vec3 dir = target->Position() - pose.position;
        // A target on the camera itself gives no direction; keep the object's rotation.
        if (dir.SqrMagnitude() > 1e-12f) {
            pose.rotation = Quat::LookRotation(dir, Vec3::Up());
        }
    }
    return pose;
}

CameraPose VirtualCamera::Pose() const {
    CameraPose pose = TargetPose();
    pose.position += pose.rotation * offset;
    return pose;
}

void VirtualCamera::OnLateUpdate() {
    if (!follow && !lookAt) {
        return;
    }
    const CameraPose pose = TargetPose();
    Transform& t = GetTransform();
    t.SetPosition(pose.position);
    t.SetRotation(pose.rotation);
}

const std::vector<VirtualCamera*>& VirtualCamera::Running() {
    CameraRegistry& state = State();
    auto& registry = state.cameras;
    std::erase_if(registry, [](const Ref<VirtualCamera>& r) { return !r; });
    std::vector<VirtualCamera*>& out = state.running;
    out.clear();
    for (const auto& r : registry) {
        if (r->IsRunning()) {
            out.push_back(r.Get());
        }
    }
    return out;
}

void VirtualCamera::OnEnable() {
    m_activationOrder = ++State().activations;
    auto& registry = Registry();
    if (std::find(registry.begin(), registry.end(), this) == registry.end()) {
        registry.emplace_back(this);
    }
}

void VirtualCamera::OnDisable() {
    std::erase_if(Registry(), [this](const Ref<VirtualCamera>& r) { return r.Get() == this; });
}

}  // namespace engine
