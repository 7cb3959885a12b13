#pragma once

#include "engine/Vec3.h"
#include "engine/tween/ValueDriver.h"

namespace engine {

// Moves a transform's world position to an end point in hops: the way there is eased like a
// move, and each hop lifts it by up to `power` along world up. It lands exactly on the end.
class JumpDriver final : public ValueDriver<Vec3> {
public:
    JumpDriver(const Vec3& end, float power, int jumps, bool snapping);

    void Apply(Object* target, float k) override;

protected:
    Vec3 Read(Object* target) override;
    void Write(Object* target, const Vec3& value) override;

private:
    float m_power;
    int m_jumps;
    bool m_snapping;
};

}  // namespace engine
