#include "render/VectorPainter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using render::Bitmap;
using render::VectorPainter;
using Shape = render::VectorPainter::Shape;
using engine::Color;
using engine::Vec2;

constexpr float Pi = 3.14159265358979f;

float Alpha(const Bitmap& b, int x, int y) {
    return b.Pixel(x, y)[3] / 255.0f;
}

// Sum of alpha over the bitmap: the painted area in pixels.
float Area(const Bitmap& b) {
    float sum = 0.0f;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            sum += Alpha(b, x, y);
        }
    }
    return sum;
}

Bitmap Filled(const Shape& shape, int size = 64) {
    Bitmap b(size, size);
    VectorPainter(b).Fill(shape, Color::White());
    return b;
}

TEST(VectorPainterTest, EdgeCoverageFollowsThePixelCentre) {
    // A rect edge through the middle of column 10 half covers it; whole pixels either side.
    Bitmap b = Filled(Shape::MakeRect({10.5f, 4.0f}, {30.0f, 20.0f}));
    EXPECT_NEAR(Alpha(b, 10, 10), 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(Alpha(b, 11, 10), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(b, 9, 10), 0.0f);
    // Pixel-aligned edges give hard edges: no bleeding into the neighbours.
    EXPECT_FLOAT_EQ(Alpha(b, 20, 3), 0.0f);
    EXPECT_FLOAT_EQ(Alpha(b, 20, 4), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(b, 29, 19), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(b, 30, 19), 0.0f);
}

TEST(VectorPainterTest, AreasMatchTheGeometry) {
    struct Case {
        const char* name;
        Shape shape;
        float area;
    };
    const Case cases[] = {
        {"circle", Shape::MakeCircle({32, 32}, 20), Pi * 400},
        {"off-grid circle", Shape::MakeCircle({31.3f, 30.7f}, 12.5f), Pi * 12.5f * 12.5f},
        {"ring", Shape::MakeRing({32, 32}, 24, 14), Pi * (576 - 196)},
        {"quarter arc", Shape::MakeArc({32, 32}, 24, 10, 0, 90), Pi * (576 - 100) / 4},
        {"rounded rect", Shape::MakeRoundedRect({8, 8}, {56, 40}, 8), 48 * 32 - (4 - Pi) * 64},
        {"triangle", Shape::MakePolygon({{8, 8}, {56, 8}, {8, 56}}), 48 * 48 / 2.0f},
        {"line", Shape::MakeLine({12, 32}, {52, 32}, 6), 40 * 6 + Pi * 9},
    };
    for (const Case& c : cases) {
        // The one-pixel ramp is symmetric, so it neither adds nor removes area on smooth edges.
        EXPECT_NEAR(Area(Filled(c.shape)), c.area, c.area * 0.01f + 1.0f) << c.name;
    }
}

TEST(VectorPainterTest, RingAndArcLeaveTheirHolesAndGapsEmpty) {
    Bitmap ring = Filled(Shape::MakeRing({32, 32}, 24, 14));
    EXPECT_FLOAT_EQ(Alpha(ring, 32, 32), 0.0f);
    EXPECT_FLOAT_EQ(Alpha(ring, 32 + 10, 32), 0.0f);  // just inside the hole
    EXPECT_FLOAT_EQ(Alpha(ring, 32 + 19, 32), 1.0f);  // in the band
    EXPECT_FLOAT_EQ(Alpha(ring, 32 + 26, 32), 0.0f);  // outside

    // 0 degrees points right and angles grow clockwise on screen (y down): 0..90 is the
    // lower-right quarter.
    Bitmap arc = Filled(Shape::MakeArc({32, 32}, 24, 10, 0, 90));
    EXPECT_FLOAT_EQ(Alpha(arc, 44, 44), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(arc, 20, 44), 0.0f);
    EXPECT_FLOAT_EQ(Alpha(arc, 44, 20), 0.0f);
    EXPECT_FLOAT_EQ(Alpha(arc, 20, 20), 0.0f);
}

TEST(VectorPainterTest, OutlineIsABandAroundTheEdge) {
    Bitmap b(64, 64);
    VectorPainter(b).Outline(Shape::MakeCircle({32, 32}, 20), Color::White(), 4);
    EXPECT_FLOAT_EQ(Alpha(b, 32, 32), 0.0f);  // the inside stays empty
    EXPECT_FLOAT_EQ(Alpha(b, 52, 32), 1.0f);  // on the edge
    EXPECT_FLOAT_EQ(Alpha(b, 32, 13), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(b, 56, 32), 0.0f);  // beyond the band
    EXPECT_NEAR(Area(b), Pi * (22 * 22 - 18 * 18), 4.0f);
}

TEST(VectorPainterTest, PaintCompositesAndEraseCuts) {
    Bitmap b(16, 16);
    VectorPainter p(b);
    p.Fill(Shape::MakeRect({0, 0}, {16, 16}), Color(1, 0, 0, 1));
    p.Fill(Shape::MakeRect({0, 0}, {8, 16}), Color(0, 0, 1, 0.5f));
    const uint8_t* mixed = b.Pixel(2, 2);
    EXPECT_NEAR(mixed[0], 128, 1);
    EXPECT_NEAR(mixed[2], 128, 1);
    EXPECT_EQ(mixed[3], 255);
    EXPECT_EQ(b.Pixel(12, 2)[0], 255);

    // Half-transparent paint over nothing keeps its own colour (straight alpha), not black.
    Bitmap clear(4, 4);
    VectorPainter(clear).Fill(Shape::MakeRect({0, 0}, {4, 4}), Color(0, 1, 0, 0.5f));
    EXPECT_EQ(clear.Pixel(1, 1)[1], 255);
    EXPECT_EQ(clear.Pixel(1, 1)[3], 128);

    p.Erase(Shape::MakeCircle({8, 8}, 3));
    EXPECT_EQ(b.Pixel(8, 8)[3], 0);
    EXPECT_EQ(b.Pixel(1, 1)[3], 255);
}

TEST(VectorPainterTest, StarAndGearAlternateBetweenTheirRadii) {
    Shape star = Shape::MakeStar({50, 50}, 40, 16, 5);
    // The first tip points up.
    EXPECT_LT(star.Distance({50, 12}), 0.0f);
    EXPECT_GT(star.Distance({50, 88}), 0.0f);  // between the two lower tips
    EXPECT_LT(star.Distance({50, 50}), 0.0f);

    Shape gear = Shape::MakeGear({50, 50}, 40, 30, 8);
    EXPECT_LT(gear.Distance({50, 12}), 0.0f);  // a tooth straight up
    float between = 22.5f * Pi / 180.0f;       // half a period round: a gap
    EXPECT_GT(gear.Distance({50 + 36 * std::sin(between), 50 - 36 * std::cos(between)}), 0.0f);
    EXPECT_LT(gear.Distance({50, 50 - 28}), 0.0f);  // the rim
}

TEST(VectorPainterTest, ShapesOutsideTheBitmapAreClipped) {
    Bitmap b(8, 8);
    VectorPainter p(b);
    p.Fill(Shape::MakeCircle({-4, -4}, 8), Color::White());
    p.Fill(Shape::MakeRect({-100, 6}, {100, 100}), Color::White());
    p.Fill(Shape::MakeCircle({500, 500}, 3), Color::White());
    EXPECT_GT(Alpha(b, 0, 0), 0.9f);
    EXPECT_FLOAT_EQ(Alpha(b, 7, 7), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(b, 7, 2), 0.0f);
}

// Recipe coordinates are scaled by the view fit; a tiny view box puts bounds far beyond what
// an int holds. Covering shapes still cover, far-off and empty ones still paint nothing.
TEST(VectorPainterTest, BoundsBeyondTheIntRangeAreClippedToo) {
    struct Case {
        const char* name;
        Shape shape;
        float area;
    };
    const Case cases[] = {
        {"covering rect", Shape::MakeRect({-1e10f, -1e10f}, {1e10f, 1e10f}), 64},
        {"covering circle", Shape::MakeCircle({4, 4}, 1e12f), 64},
        {"rect far right", Shape::MakeRect({1e10f, 0}, {2e10f, 8}), 0},
        {"rect far left", Shape::MakeRect({-2e10f, 0}, {-1e10f, 8}), 0},
        {"empty polygon", Shape::MakePolygon({}), 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Area(Filled(c.shape, 8)), c.area, 0.01f) << c.name;
    }
}

}  // namespace
