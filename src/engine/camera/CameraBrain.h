#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/camera/CameraBlend.h"
#include "engine/camera/CameraBlendRule.h"
#include "engine/camera/CameraPose.h"
#include "engine/camera/VirtualCamera.h"

namespace engine {

class World;

// Drives the rendering camera it sits on from the virtual cameras: each frame, after the
// updates, routines and tweens have moved them, it takes the live virtual camera's pose,
// blends to it when the live camera changes, and adds that camera's noise shake.
class CameraBrain : public Cloneable<CameraBrain> {
public:
    CameraBlend defaultBlend;
    // Overrides for particular pairs; the first exact pair wins, then "any → to", then
    // "from → any", then defaultBlend.
    std::vector<CameraBlendRule> customBlends;

    // The virtual camera the view belongs to (or is blending toward); null when none runs.
    VirtualCamera* LiveCamera() const { return m_live.Get(); }
    bool IsBlending() const { return m_blending; }
    // Between two views by heading and pitch, rolling never (CameraBlend::levelHorizon).
    static Quat LevelBlend(const Quat& from, const Quat& to, float t);
    // Share of the blend time gone, 0 to 1; 1 when not blending.
    float BlendProgress() const;

    // The blend used from the camera named `from` to the camera named `to`.
    CameraBlend BlendBetween(const std::string& from, const std::string& to) const;

    void OnEnable() override;
    void OnLateUpdate() override;

private:
    // The camera that the running virtual cameras of `world` elect now.
    static VirtualCamera* ElectLive(const World* world);
    void StartBlend(const std::string& from, const VirtualCamera& to);

    void Write(const CameraPose& pose, const VirtualCamera& camera);

    Ref<VirtualCamera> m_live;
    bool m_blending = false;
    float m_blendElapsed = 0;
    CameraBlend m_blend;
    // The view when the blend began, held still so that a blend interrupted by another
    // starts from what was on screen.
    CameraPose m_blendFrom;
    // The last pose written, without noise; m_hasView says whether it may be blended from.
    CameraPose m_view;
    bool m_hasView = false;
};

}  // namespace engine
