#pragma once

#include <gtest/gtest.h>

#include "engine/Vec3.h"

// Each axis within eps, so that a failure names the axis that is off.
inline void ExpectNear(const engine::Vec3& a, const engine::Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
