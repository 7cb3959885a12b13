#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/Vec3.h"
#include "engine/ui/Rect.h"

// Each axis within eps, so that a failure names the axis that is off.
inline void ExpectNear(const engine::Vec3& a, const engine::Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Each edge within eps, a failure saying which rectangle it was.
inline void ExpectRectNear(const engine::Rect& actual, const engine::Rect& expected,
                           const std::string& what, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
    EXPECT_NEAR(actual.width, expected.width, eps) << what;
    EXPECT_NEAR(actual.height, expected.height, eps) << what;
}
