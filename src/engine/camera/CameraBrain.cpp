#include "engine/camera/CameraBrain.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/CameraShake.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace engine {

namespace {

const World* WorldOf(const Component& c) {
    const Scene* scene = c.Owner() ? c.Owner()->GetScene() : nullptr;
    return scene ? &scene->GetWorld() : nullptr;
}

}  // namespace

float CameraBrain::BlendProgress() const {
    if (!m_blending) {
        return 1.0f;
    }
    float p = m_blendElapsed / m_blend.time;
    return p < 1.0f ? p : 1.0f;
}

CameraBlend CameraBrain::BlendBetween(const std::string& from, const std::string& to) const {
    const std::string any = CameraBlendRule::AnyCamera;
    for (const auto& pattern : {std::pair{from, to}, std::pair{any, to}, std::pair{from, any}}) {
        for (const CameraBlendRule& rule : customBlends) {
            if (rule.from == pattern.first && rule.to == pattern.second) {
                return rule.blend;
            }
        }
    }
    return defaultBlend;
}

VirtualCamera* CameraBrain::ElectLive(const World* world) {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* cam : VirtualCamera::Running()) {
        // Another world's cameras (a test's leftovers) never take this view.
        if (world && WorldOf(*cam) != world) {
            continue;
        }
        if (!best || cam->priority > best->priority ||
            (cam->priority == best->priority && cam->ActivationOrder() > best->ActivationOrder())) {
            best = cam;
        }
    }
    return best;
}

void CameraBrain::OnEnable() {
    // While the rendering camera was off nothing was seen: start again with a cut.
    m_live = nullptr;
    m_blending = false;
    m_hasView = false;
}

void CameraBrain::OnLateUpdate() {
    VirtualCamera* live = ElectLive(WorldOf(*this));
    if (!live) {
        // Nothing to follow: the camera keeps its own pose, and the next one cuts in.
        m_live = nullptr;
        m_blending = false;
        m_hasView = false;
        return;
    }
    if (live != m_live.Get()) {
        // A live camera destroyed since last frame has no name left to match a rule.
        const VirtualCamera* old = m_live.Get();
        StartBlend(old ? old->GetSceneObject().Name() : std::string(), *live);
        m_live = live;
    } else if (m_blending) {
        m_blendElapsed += Time::DeltaTime();
    }

    CameraPose target = live->Pose();
    if (m_blending && m_blendElapsed >= m_blend.time) {
        m_blending = false;
    }
    if (!m_blending) {
        Write(target, *live);
        return;
    }
    float t = EvaluateEase(m_blend.ease, m_blendElapsed / m_blend.time);
    // Position may overshoot with a springy ease; rotation stays between the two.
    const Quat rotation = m_blend.levelHorizon
                              ? LevelBlend(m_blendFrom.rotation, target.rotation, t)
                              : Quat::Slerp(m_blendFrom.rotation, target.rotation, t);
    Write({Vec3::LerpUnclamped(m_blendFrom.position, target.position, t), rotation}, *live);
}

Quat CameraBrain::LevelBlend(const Quat& from, const Quat& to, float t) {
    constexpr float Degrees = 57.29578f;
    auto headingAndPitch = [](const Quat& q) {
        const Vec3 f = q * Vec3::Forward();
        return std::pair{std::atan2(f.x, f.z) * Degrees,
                         std::asin(std::clamp(-f.y, -1.0f, 1.0f)) * Degrees};
    };
    const auto [heading0, pitch0] = headingAndPitch(from);
    const auto [heading1, pitch1] = headingAndPitch(to);
    float turn = std::remainder(heading1 - heading0, 360.0f);
    const float s = std::clamp(t, 0.0f, 1.0f);
    return Quat::Euler(pitch0 + (pitch1 - pitch0) * s, heading0 + turn * s, 0.0f);
}

void CameraBrain::StartBlend(const std::string& from, const VirtualCamera& to) {
    m_blendElapsed = 0;
    m_blending = false;
    // The first camera after none is a cut: there is no view to come from.
    if (!m_hasView) {
        return;
    }
    m_blend = BlendBetween(from, to.GetSceneObject().Name());
    if (m_blend.time > 0) {
        m_blending = true;
        m_blendFrom = m_view;
    }
}

void CameraBrain::Write(const CameraPose& pose, const VirtualCamera& camera) {
    m_view = pose;
    m_hasView = true;
    Vec3 position = pose.position;
    Quat rotation = pose.rotation;
    if (const CameraShake* shake = camera.GetSceneObject().GetComponent<CameraShake>()) {
        position += rotation * shake->PositionNoise();
        rotation = rotation * Quat::Euler(shake->RotationNoise());
    }
    Transform& t = GetTransform();
    t.SetPosition(position);
    t.SetRotation(rotation);
}

}  // namespace engine
