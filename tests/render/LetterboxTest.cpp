#include <gtest/gtest.h>

#include "render/Letterbox.h"

using render::Letterbox;

namespace {

TEST(Letterbox, LargestPortraitAreaCentredInTheDrawable) {
    struct Case {
        int dw, dh;
        int x, y, w, h;
    };
    const Case cases[] = {
        {540, 960, 0, 0, 540, 960},     // exactly 9:16: no bars
        {1280, 960, 370, 0, 540, 960},  // landscape: bars left and right
        {540, 1200, 0, 120, 540, 960},  // taller: bars top and bottom
        {541, 960, 0, 0, 540, 960},     // one pixel too wide: the odd pixel is a bar
        {100, 100, 22, 0, 56, 100},     // square, rounded down to whole pixels
        {1, 1, 0, 0, 0, 1},             // too small for a 9:16 pixel: width rounds to 0
        {0, 0, 0, 0, 0, 0},             // minimized
    };
    for (const Case& c : cases) {
        Letterbox box(c.dw, c.dh, c.dw, c.dh);
        const render::Viewport& a = box.Area();
        EXPECT_EQ(a.x, c.x) << c.dw << "x" << c.dh;
        EXPECT_EQ(a.y, c.y) << c.dw << "x" << c.dh;
        EXPECT_EQ(a.width, c.w) << c.dw << "x" << c.dh;
        EXPECT_EQ(a.height, c.h) << c.dw << "x" << c.dh;
        EXPECT_LE(a.x + a.width, c.dw);
        EXPECT_LE(a.y + a.height, c.dh);
    }
    EXPECT_TRUE(Letterbox(0, 0, 0, 0).Empty());
    EXPECT_TRUE(Letterbox(1, 1, 1, 1).Empty());
}

TEST(Letterbox, PointerMapsWindowPointsToGamePixelsWithYUp) {
    // A high-DPI window: 640 x 480 points, 1280 x 960 pixels; the area is 540 x 960 at x 370.
    Letterbox box(1280, 960, 640, 480);
    EXPECT_FLOAT_EQ(box.ScaleX(), 2.0f);
    struct Case {
        float wx, wy;
        float gx, gy;
    };
    const Case cases[] = {
        {185, 480, 0, 0},      // bottom-left corner of the area
        {455, 0, 540, 960},    // top-right corner
        {320, 240, 270, 480},  // centre of the window is the centre of the area
        {200, 100, 30, 760},
    };
    for (const Case& c : cases) {
        auto g = box.ToGame({c.wx, c.wy});
        ASSERT_TRUE(g) << c.wx << "," << c.wy;
        EXPECT_FLOAT_EQ(g->x, c.gx) << c.wx << "," << c.wy;
        EXPECT_FLOAT_EQ(g->y, c.gy) << c.wx << "," << c.wy;
    }
}

TEST(Letterbox, PointsOnTheBarsAreIgnoredForPressesAndClampedForDrags) {
    Letterbox box(1280, 960, 1280, 960);
    EXPECT_FALSE(box.ToGame({10, 500}));    // left bar
    EXPECT_FALSE(box.ToGame({1270, 500}));  // right bar
    EXPECT_FALSE(box.ToGame({640, -1}));    // above the window
    EXPECT_FALSE(Letterbox(0, 0, 0, 0).ToGame({0, 0}));

    engine::Vec2 left = box.ToGameClamped({10, 960});
    EXPECT_FLOAT_EQ(left.x, 0);
    EXPECT_FLOAT_EQ(left.y, 0);
    engine::Vec2 right = box.ToGameClamped({2000, -50});
    EXPECT_FLOAT_EQ(right.x, 540);
    EXPECT_FLOAT_EQ(right.y, 960);
}

}  // namespace
