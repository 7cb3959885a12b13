/*
 * Shifts a virtual camera's offset to suit the screen's aspect ratio and can later pull it back
 * with a tilt. OnStart has to run first: it captures the authored offset and angles that
 * adjustHeight and SetpBack both build on.
 */
#include "services/HightAdjust.h"

#include <algorithm>
#include <string>

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/tween/Tweens.h"

namespace services {

namespace {

// Clamp that tolerates a reversed range from data (the lower bound then loses).
float ClampTo(float v, engine::Vec2 range) {
    return std::min(std::max(v, range.x), range.y);
}

}  // namespace

void HightAdjust::OnStart() {
    cam = GetSceneObject().GetComponent<engine::VirtualCamera>();
    if (!cam) {
        engine::Log::Warning("HightAdjust on '" + GetSceneObject().Name() +
                             "' has no virtual camera to adjust");
    } else {
        init = cam->offset;
    }
    initAngle = GetTransform().LocalEulerAngles();
    adjustHeight();
}

void HightAdjust::adjustHeight() {
    float aspect =
        static_cast<float>(engine::Screen::Width()) / static_cast<float>(engine::Screen::Height());
    Offset.x = 0;
    // With the default tuning, a 1080 by 1920 screen has aspect 0.5625: the height comes to about
    // -2.42 and is clamped to -0.75, while the depth comes to about 1.09 and passes unchanged.
    Offset.y = ClampTo(YoffsetEq.x * aspect - YoffsetEq.y, camClampY);
    Offset.z = ClampTo(ZoffsetEq.x * aspect - ZoffsetEq.y, camClampZ);
    if (engine::VirtualCamera* c = cam.Get()) {
        c->offset = init + Offset;
    }
}

void HightAdjust::SetpBack(float steps) {
    steps = std::clamp(steps, 0.0f, 5.0f);
    // Running tweens are stopped so that two never write the same value. Both targets are counted
    // from the starting pose, so a call with 1 and then 2 ends 2 units back, not 3.
    m_backTween.Kill();
    m_tiltTween.Kill();
    if (cam) {
        m_backTween = engine::Tweens::To([this] { return cam ? cam->offset : init + Offset; },
                                         [this](engine::Vec3 v) {
                                             if (engine::VirtualCamera* c = cam.Get()) {
                                                 c->offset = v;
                                             }
                                         },
                                         init + Offset - engine::Vec3::Forward() * steps, 1.0f)
                          .SetTarget(*this);
    }
    m_tiltTween =
        engine::Tweens::RotateLocal(GetTransform(), initAngle + engine::Vec3{3.0f * steps, 0, 0},
                                    1.0f, engine::RotateMode::Fast);
}

}  // namespace services
