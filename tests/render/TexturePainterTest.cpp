/*
 * Checks that texture layers are painted at the right height and in the right colour, for a
 * hand-made texture and for two shipped ones, and that the soft disc fades out towards its edge.
 * Samples go through At, which turns texture coordinates into bitmap pixels.
 */
#include "render/TexturePainter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../support/ShippedData.h"

namespace {

using render::Bitmap;
using render::ModelData;
using render::TexturePainter;

// The colour at texture coordinate v (0 bottom, 1 top) and u.
const uint8_t* At(const Bitmap& b, float u, float v) {
    int x = static_cast<int>(u * static_cast<float>(b.width));
    int y = static_cast<int>((1.0f - v) * static_cast<float>(b.height));
    // u = 1 or v = 0 lands one past the last column or row, so both are pulled back by the upper
    // clamp. Nothing clamps below 0.
    return b.Pixel(std::min(x, b.width - 1), std::min(y, b.height - 1));
}

TEST(TexturePainter, BandsAndChequersPaintTheirRangeOfV) {
    ModelData::Texture t;
    t.width = 16;
    t.height = 20;
    t.base = engine::Color::Clear();
    ModelData::TextureLayer band;
    band.v0 = 0.5f;
    band.v1 = 0.75f;
    band.color = {0, 0, 1, 1};
    ModelData::TextureLayer checker;
    checker.kind = ModelData::TextureLayer::Kind::Checker;
    checker.v0 = 0.0f;
    checker.v1 = 0.2f;
    // Four columns on 16 pixels make cells 4 wide: u 0.1 is x 1 in cell 0, u 0.35 is x 5 in cell
    // 1, and u 0.6 is x 9 in cell 2.
    checker.columns = 4;
    checker.rows = 1;
    checker.color = {1, 0, 0, 1};
    t.layers = {band, checker};
    Bitmap b = TexturePainter::Paint(t);
    ASSERT_EQ(b.width, 16);
    ASSERT_EQ(b.height, 20);
    EXPECT_EQ(At(b, 0.5f, 0.6f)[2], 255);  // in the band, upright: v grows upwards
    EXPECT_EQ(At(b, 0.5f, 0.6f)[3], 255);
    EXPECT_EQ(At(b, 0.5f, 0.9f)[3], 0);  // above it: clear, the part's own colour shows
    EXPECT_EQ(At(b, 0.5f, 0.3f)[3], 0);
    // Chequer cells alternate across u.
    EXPECT_EQ(At(b, 0.1f, 0.1f)[0], 255);
    EXPECT_EQ(At(b, 0.1f, 0.1f)[3], 255);
    EXPECT_EQ(At(b, 0.35f, 0.1f)[3], 0);
    EXPECT_EQ(At(b, 0.6f, 0.1f)[3], 255);
}

TEST(TexturePainter, TheTwoSidesPaintTheirBodyBandInTheirOwnColour) {
    auto data = ModelData::Load(testsupport::ShippedDataDir());
    ASSERT_TRUE(data) << data.ErrorMessage();
    // Both bitmaps need names, because At returns a pointer into their pixels.
    const Bitmap blue = TexturePainter::Paint(data->Textures().at("team_blue"));
    const Bitmap red = TexturePainter::Paint(data->Textures().at("team_red"));
    // The middle of the band, where the body's torso shows it.
    const uint8_t* b = At(blue, 0.5f, 0.5f);
    const uint8_t* r = At(red, 0.5f, 0.5f);
    EXPECT_EQ(b[3], 255);
    EXPECT_EQ(r[3], 255);
    // A lead of 100 only asks which channel dominates, so the shipped shades can change a little.
    EXPECT_GT(b[2], b[0] + 100);
    EXPECT_GT(r[0], r[2] + 100);
}

TEST(TexturePainter, SoftDiscIsDarkInTheMiddleAndClearAtTheRim) {
    Bitmap d = TexturePainter::SoftDisc(32);
    // With an even size the centre falls between pixels 15 and 16, so the test does not demand a
    // full 255.
    EXPECT_GT(d.Pixel(16, 16)[3], 240);
    EXPECT_EQ(d.Pixel(0, 0)[3], 0);
    EXPECT_EQ(d.Pixel(16, 0)[3], 0);
    EXPECT_EQ(d.Pixel(16, 16)[0], 0);
}

}  // namespace
