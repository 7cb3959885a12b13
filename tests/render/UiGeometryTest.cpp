/*
 * Checks the triangle lists built for UI images: partial fills, nine-slice borders, aspect fitting
 * and rotation. The builders append vertices to a vector, where every three in a row form one
 * triangle in a space with y pointing up. Area and Covers then judge the result together: the area
 * shows how much is filled but not where, and the probed points show where but not whether
 * triangles overlap.
 */
#include "render/UiGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using engine::FillMethod;
using engine::FillOrigin;
using engine::Rect;
using render::UiGeometry;
using render::UiVertex;

const engine::Color White = engine::Color::White();

// Twice the signed area of the triangle a, b, (x, y): positive when the point lies left of the
// line from a to b, negative on the right and zero on the line.
float Cross(const UiVertex& a, const UiVertex& b, float x, float y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Whether any triangle covers the point (either winding).
bool Covers(const std::vector<UiVertex>& v, float x, float y) {
    // Comparing i + 2 with the size avoids subtracting from an unsigned 0 when the list is empty.
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        float d0 = Cross(v[i], v[i + 1], x, y);
        float d1 = Cross(v[i + 1], v[i + 2], x, y);
        float d2 = Cross(v[i + 2], v[i], x, y);
        // A point is inside when it is on the same side of all three edges. Zero counts for both
        // signs, so points on an edge are covered, and a probe expected to be outside must stay
        // clear of the borders.
        if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) {
            return true;
        }
    }
    return false;
}

// Adds up absolute triangle areas, so winding does not matter and overlapping triangles are
// counted twice, which makes an overlap visible as too large a sum.
float Area(const std::vector<UiVertex>& v) {
    float sum = 0;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        sum += 0.5f * std::abs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) -
                               (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y));
    }
    return sum;
}

// Builds one fill in a fresh vector, so the result holds nothing but that fill's triangles.
std::vector<UiVertex> Fill(FillMethod m, FillOrigin o, bool clockwise, float amount,
                           Rect rect = Rect(0, 0, 100, 100)) {
    std::vector<UiVertex> v;
    UiGeometry::Filled(v, rect, m, o, clockwise, amount, White);
    return v;
}

TEST(UiGeometryTest, RadialFillsSweepFromTheirOriginInTheirDirection) {
    struct Probe {
        float x, y;
        bool inside;
    };
    // Radial360 pivots on the middle of the rect. In "360 left cw eighth" the sweep starts
    // pointing left and turns up to the diagonal, giving the triangle (50,50), (0,50), (0,100)
    // with area 50 * 50 / 2 = 1250. The point (10,60) is in it, (10,40) lies below the start and
    // (40,90) beyond the diagonal.
    struct Case {
        const char* name;
        FillMethod method;
        FillOrigin origin;
        bool clockwise;
        float amount;
        float area;  // of the 100 x 100 rect
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // From the bottom, clockwise (y up): down, then round through the left.
        {"360 bottom cw quarter",
         FillMethod::Radial360,
         FillOrigin::Bottom,
         true,
         0.25f,
         2500,
         {{25, 25, true}, {75, 25, false}, {25, 75, false}}},
        {"360 bottom ccw quarter",
         FillMethod::Radial360,
         FillOrigin::Bottom,
         false,
         0.25f,
         2500,
         {{75, 25, true}, {25, 25, false}}},
        {"360 top cw half",
         FillMethod::Radial360,
         FillOrigin::Top,
         true,
         0.5f,
         5000,
         {{75, 50, true}, {90, 10, true}, {25, 50, false}}},
        {"360 left cw eighth",
         FillMethod::Radial360,
         FillOrigin::Left,
         true,
         0.125f,
         1250,
         {{10, 60, true}, {10, 40, false}, {40, 90, false}}},
        {"360 full",
         FillMethod::Radial360,
         FillOrigin::Bottom,
         true,
         1.0f,
         10000,
         {{1, 1, true}, {99, 99, true}, {1, 99, true}}},
        // Half turns about the middle of the origin side.
        {"180 bottom cw half",
         FillMethod::Radial180,
         FillOrigin::Bottom,
         true,
         0.5f,
         5000,
         {{25, 50, true}, {75, 50, false}}},
        {"180 bottom ccw half",
         FillMethod::Radial180,
         FillOrigin::Bottom,
         false,
         0.5f,
         5000,
         {{75, 50, true}, {25, 50, false}}},
        {"180 right cw full",
         FillMethod::Radial180,
         FillOrigin::Right,
         true,
         1.0f,
         10000,
         {{5, 5, true}, {5, 95, true}}},
        // Quarter turns about a corner: clockwise from the bottom pivots on the bottom right.
        {"90 bottom cw half",
         FillMethod::Radial90,
         FillOrigin::Bottom,
         true,
         0.5f,
         5000,
         {{30, 10, true}, {90, 70, false}}},
        {"90 bottom ccw half",
         FillMethod::Radial90,
         FillOrigin::Bottom,
         false,
         0.5f,
         5000,
         {{70, 10, true}, {10, 70, false}}},
        {"90 left cw full",
         FillMethod::Radial90,
         FillOrigin::Left,
         true,
         1.0f,
         10000,
         {{50, 50, true}, {99, 1, true}}},
    };
    for (const Case& c : cases) {
        auto v = Fill(c.method, c.origin, c.clockwise, c.amount);
        // The tolerance is absolute: one square pixel out of the rect's 10000.
        EXPECT_NEAR(Area(v), c.area, 1.0f) << c.name;
        for (const Probe& p : c.probes) {
            EXPECT_EQ(Covers(v, p.x, p.y), p.inside) << c.name << " at " << p.x << "," << p.y;
        }
    }
}

TEST(UiGeometryTest, FillAmountIsClampedAndEmptyDrawsNothing) {
    // NaN is listed because each ordered comparison with it is false, so a plain range check can
    // let it through. The outcome has to be no vertices at all, not degenerate ones.
    for (float amount : {0.0f, -0.5f, NAN}) {
        EXPECT_TRUE(Fill(FillMethod::Radial360, FillOrigin::Bottom, true, amount).empty());
        EXPECT_TRUE(Fill(FillMethod::Horizontal, FillOrigin::Left, true, amount).empty());
    }
    // An amount of 7 is one full rect, not seven turns laid over each other, which Area would add
    // up.
    EXPECT_NEAR(Area(Fill(FillMethod::Radial360, FillOrigin::Top, false, 7.0f)), 10000, 1);
    EXPECT_NEAR(Area(Fill(FillMethod::Vertical, FillOrigin::Bottom, true, 2.0f)), 10000, 1);
}

TEST(UiGeometryTest, LinearFillsRevealFromTheirEdgeWithMatchingUvs) {
    struct Case {
        FillMethod method;
        FillOrigin origin;
        // For 0.3 the cut is 30 of the 100 width or 15 of the 50 height: from the right, x runs
        // from 110 - 30 = 80 to 110, and from the top, y runs from 70 - 15 = 55 to 70.
        float x0, y0, x1, y1;  // expected visible rect for amount 0.3 of (10,20)-(110,70)
    };
    const Case cases[] = {
        {FillMethod::Horizontal, FillOrigin::Left, 10, 20, 40, 70},
        {FillMethod::Horizontal, FillOrigin::Right, 80, 20, 110, 70},
        {FillMethod::Vertical, FillOrigin::Bottom, 10, 20, 110, 35},
        {FillMethod::Vertical, FillOrigin::Top, 10, 55, 110, 70},
    };
    for (const Case& c : cases) {
        auto v = Fill(c.method, c.origin, true, 0.3f, Rect(10, 20, 100, 50));
        // A linear fill stays one quad, two triangles of three vertices.
        ASSERT_EQ(v.size(), 6u);
        // The limits start inverted, so the first vertex replaces all four.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const UiVertex& p : v) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            // The sprite is cut, not squeezed: uv follows the position inside the full rect.
            EXPECT_NEAR(p.u, (p.x - 10) / 100, 1e-5f);
            // The expected value uses the full height of 50, not the visible part: a fill from the
            // top starts at y 55 and so at v 0.7.
            EXPECT_NEAR(p.v, (p.y - 20) / 50, 1e-5f);
        }
        EXPECT_NEAR(minX, c.x0, 1e-3f);
        EXPECT_NEAR(maxX, c.x1, 1e-3f);
        EXPECT_NEAR(minY, c.y0, 1e-3f);
        EXPECT_NEAR(maxY, c.y1, 1e-3f);
    }
}

TEST(UiGeometryTest, NineSliceKeepsCornersAndShrinksThemWhenTooSmall) {
    std::vector<UiVertex> v;
    UiGeometry::NineSlice(v, Rect(0, 0, 300, 100), 30, 30, 0.25f, 0.25f, White);
    ASSERT_EQ(v.size(), 9u * 6u);
    // The nine quads have to add up to the whole rect, with no gap or overlap left between them.
    EXPECT_NEAR(Area(v), 300 * 100, 0.5f);
    // The lower-left corner quad spans 30 pixels and a quarter of the sprite.
    bool foundCorner = false;
    // Several quads share the point (30, 30), and one vertex there with the right uv is enough.
    for (const UiVertex& p : v) {
        if (std::abs(p.x - 30) < 1e-4f && std::abs(p.y - 30) < 1e-4f) {
            foundCorner =
                foundCorner || (std::abs(p.u - 0.25f) < 1e-5f && std::abs(p.v - 0.25f) < 1e-5f);
        }
    }
    EXPECT_TRUE(foundCorner);

    // A bar 20 pixels tall with 30-pixel borders: the corners meet in the middle, nothing folds.
    v.clear();
    // Unshrunk borders would put the inner edges at y 30 and -10. The folded rows would then be
    // 30, 40 and 30 tall, and Area would report 30000 instead of 6000.
    UiGeometry::NineSlice(v, Rect(0, 0, 300, 20), 30, 30, 0.25f, 0.25f, White);
    EXPECT_NEAR(Area(v), 300 * 20, 0.5f);
    for (const UiVertex& p : v) {
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 20.0f);
    }
}

TEST(UiGeometryTest, AspectFitAndRotation) {
    // The smaller of 200 / 50 and 100 / 50 wins, so the content doubles to 100 x 100 and the spare
    // width of 100 is split evenly, which puts x at 50.
    Rect fit = UiGeometry::FitAspect(Rect(0, 0, 200, 100), 50, 50);
    EXPECT_EQ(fit, Rect(50, 0, 100, 100));
    // Here the width limits the scale to 1, and y becomes (300 - 50) / 2 = 125.
    fit = UiGeometry::FitAspect(Rect(0, 0, 100, 300), 100, 50);
    EXPECT_EQ(fit, Rect(0, 125, 100, 50));

    std::vector<UiVertex> v;
    UiGeometry::Quad(v, Rect(0, 0, 10, 40), 0, 0, 1, 1, White);
    // A needle on its bottom-middle pivot turned a quarter counter-clockwise lies leftwards.
    UiGeometry::Rotate(v, 0, 5, 0, 90);
    // A quarter turn about (5, 0) sends an offset (dx, dy) to (-dy, dx). The top left corner (0,
    // 40) has the offset (-5, 40) and lands on (-35, -5), so x spans -35 to 5 and every y is 5 or
    // -5.
    for (const UiVertex& p : v) {
        EXPECT_LE(p.x, 5.0f + 1e-4f);
        EXPECT_GE(p.x, -35.0f - 1e-4f);
        EXPECT_NEAR(std::abs(p.y), 5.0f, 1e-4f);
    }
}

}  // namespace
