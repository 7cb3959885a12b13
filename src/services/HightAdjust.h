#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Vec2.h"
#include "engine/Vec3.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/tween/Tween.h"

namespace services {

// Moves a virtual camera's offset once, when the scene starts, so that both grids fit screens
// of any aspect ratio.
class HightAdjust : public engine::Cloneable<HightAdjust> {
public:
    // The offset extension on the same object; found when the scene starts.
    engine::Ref<engine::VirtualCamera> cam;
    // The aspect-dependent part of the offset last computed.
    engine::Vec3 Offset;
    // The authored offset and local Euler angles, read when the scene starts.
    engine::Vec3 init;
    engine::Vec3 initAngle;

    // Tuning that scene data may override: (slope, intercept) of the depth and height
    // equations, and the (min, max) clamps of their results.
    engine::Vec2 ZoffsetEq{8.84f, 3.88f};
    engine::Vec2 YoffsetEq{-2.42f, 1.06f};
    engine::Vec2 camClampZ{0.0f, 2.75f};
    engine::Vec2 camClampY{-0.75f, 0.0f};

    // Recomputes the offset from the current screen size.
    void adjustHeight();
    // Backs the camera away by `steps` (0 to 5) units and tilts it down 3 degrees a step,
    // over one second.
    void SetpBack(float steps);

    void OnStart() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("cam", &HightAdjust::cam),
                          engine::MakeField("Offset", &HightAdjust::Offset),
                          engine::MakeField("init", &HightAdjust::init),
                          engine::MakeField("initAngle", &HightAdjust::initAngle),
                          engine::MakeField("ZoffsetEq", &HightAdjust::ZoffsetEq),
                          engine::MakeField("YoffsetEq", &HightAdjust::YoffsetEq),
                          engine::MakeField("camClampZ", &HightAdjust::camClampZ),
                          engine::MakeField("camClampY", &HightAdjust::camClampY)};
    }

private:
    engine::Tween m_backTween;
    engine::Tween m_tiltTween;
};

}  // namespace services
