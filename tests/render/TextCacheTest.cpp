/*
 * Checks a text image cache by counting rasterizer calls and live texture handles, so no graphics
 * device is needed, and then tries the real TrueType rasterizer on an installed font. Each cache
 * test declares the fake rasterizer and the fake texture store before the cache. The cache is
 * therefore destroyed first, while the callbacks it still calls on its way out are valid.
 * BeginFrame marks the frame boundaries that decide what counts as recently drawn, and Get draws.
 * Evictions show up in Size, Bytes and the set of live handles.
 */
#include "render/TextCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "render/TtfTextRasterizer.h"

namespace {

using render::Bitmap;
using render::TextCache;
using render::TextLineAlign;

// Glyphs as 10 x size boxes per character; lines wrap by whole characters.
class FakeRasterizer : public render::TextRasterizer {
public:
    // Width is the character count of the longest line times 10, and a newline restarts the count:
    // "two\nlines" has lines of 3 and 5 characters and measures 50. The pixel size has no effect
    // here; it only scales the height in Render.
    int MeasureWidth(std::string_view text, int pixelSize) override {
        size_t widest = 0;
        size_t line = 0;
        for (char c : text) {
            line = c == '\n' ? 0 : line + 1;
            widest = std::max(widest, line);
        }
        (void)pixelSize;
        return static_cast<int>(widest) * 10;
    }
    Bitmap Render(std::string_view text, int pixelSize, int wrapWidth, TextLineAlign) override {
        // Counts every call, so an unchanged value after a Get proves a cache hit.
        ++renders;
        lastWrap = wrapWidth;
        int lines = 1;
        for (char c : text) {
            // The comparison adds 1 per newline, so text with n breaks has n + 1 lines.
            lines += c == '\n';
        }
        int width = MeasureWidth(text, pixelSize);
        if (wrapWidth > 0 && width > wrapWidth) {
            // Integer division gives the extra lines: 14 characters measure 140, and a wrap of 100
            // adds 140 / 100 = 1, for a bitmap 100 wide and two lines tall.
            lines += width / wrapWidth;
            width = wrapWidth;
        }
        return Bitmap(width, lines * pixelSize);
    }
    int renders = 0;
    // -1 means not called yet, which keeps it apart from 0, the request for no wrapping.
    int lastWrap = -1;
};

// Hands out texture handles and knows which are still alive.
struct FakeTextures {
    // Handles only count up and are never reused, so an image that was dropped and rendered again
    // shows a different number.
    uint32_t next = 1;
    std::set<uint32_t> live;
    // The callback holds a pointer to this object, so the object must outlive the cache that was
    // given it.
    TextCache::Upload Upload() {
        return [this](const Bitmap&) {
            live.insert(next);
            return next++;
        };
    }
    TextCache::Release Release() {
        // erase returns how many elements it removed. A handle that is unknown or already released
        // gives 0 and fails the expectation.
        return [this](uint32_t id) { EXPECT_EQ(live.erase(id), 1u) << "released twice: " << id; };
    }
};

TEST(TextCacheTest, HitsReuseTheTextureAndColourIsNoPartOfTheKey) {
    FakeRasterizer raster;
    FakeTextures textures;
    TextCache cache(raster, textures.Upload(), textures.Release());
    const TextCache::Image* a = cache.Get("PLAY", 40, 0, TextLineAlign::Center);
    ASSERT_NE(a, nullptr);
    // The handle is copied out, so the later comparisons do not depend on the returned pointer
    // staying valid across frames.
    uint32_t texture = a->texture;
    EXPECT_EQ(a->width, 40);
    EXPECT_EQ(a->height, 40);
    for (int frame = 0; frame < 5; ++frame) {
        cache.BeginFrame();
        EXPECT_EQ(cache.Get("PLAY", 40, 0, TextLineAlign::Center)->texture, texture);
    }
    // Six lookups with the same key over several frames cost one render.
    EXPECT_EQ(raster.renders, 1);
    // Another size is another image.
    EXPECT_NE(cache.Get("PLAY", 20, 0, TextLineAlign::Center)->texture, texture);
    // Empty text gives no image, so a caller has to check the pointer before using it.
    EXPECT_EQ(cache.Get("", 40, 0, TextLineAlign::Center), nullptr);
}

TEST(TextCacheTest, WrapsOnlyWhatDoesNotFitOrBreaksLines) {
    FakeRasterizer raster;
    FakeTextures textures;
    TextCache cache(raster, textures.Upload(), textures.Release());
    struct Case {
        const char* text;
        int maxWidth;
        int wrap;  // what the rasterizer is asked for
    };
    // At 10 per character, "exactly ten" is 11 characters and 110 wide, right at its limit, while
    // "a bit too long" is 140 wide against 100. A maximum width of 0 means no limit.
    const Case cases[] = {
        {"short", 100, 0},        // fits: one line
        {"exactly ten", 110, 0},  // fits exactly
        {"a bit too long", 100, 100},
        {"two\nlines", 100, 100},  // a break always goes through the wrapping path
        {"no limit at all", 0, 0},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a Get that never reached the rasterizer would fail instead of
        // passing on the previous case's value.
        raster.lastWrap = -1;
        ASSERT_NE(cache.Get(c.text, 20, c.maxWidth, TextLineAlign::Left), nullptr) << c.text;
        EXPECT_EQ(raster.lastWrap, c.wrap) << c.text;
    }
    // The text is 50 wide and fits into 100, so the height comes from the line break alone: 2
    // lines of 20.
    EXPECT_EQ(cache.Get("two\nlines", 20, 100, TextLineAlign::Left)->height, 40);
}

TEST(TextCacheTest, ACounterChangingEveryFrameStaysWithinTheBound) {
    FakeRasterizer raster;
    FakeTextures textures;
    const size_t bound = 8;
    TextCache cache(raster, textures.Upload(), textures.Release(), bound);
    for (int frame = 0; frame < 1000; ++frame) {
        cache.BeginFrame();
        // A fixed label drawn every frame and a countdown that never repeats.
        uint32_t title = cache.Get("COINS", 30, 0, TextLineAlign::Center)->texture;
        // Starting at 100000 keeps every number at six digits and different, so each frame adds
        // exactly one new entry.
        ASSERT_NE(cache.Get(std::to_string(100000 + frame), 30, 0, TextLineAlign::Center), nullptr);
        EXPECT_TRUE(textures.live.count(title)) << "a label in use was released";
        // One entry above the bound is tolerated, as what the current frame draws may not be
        // evicted to make room.
        ASSERT_LE(cache.Size(), bound + 1) << "frame " << frame;
        // Each entry owns one live texture. A leaked handle or one released too early would make
        // the two counts differ.
        ASSERT_EQ(textures.live.size(), cache.Size());
    }
    // The label drawn every frame was never evicted and re-rendered.
    EXPECT_EQ(raster.renders, 1 + 1000);
}

TEST(TextCacheTest, NeverEvictsWhatTheCurrentFrameDrew) {
    FakeRasterizer raster;
    FakeTextures textures;
    TextCache cache(raster, textures.Upload(), textures.Release(), 2);
    cache.BeginFrame();
    std::vector<uint32_t> drawn;
    for (int i = 0; i < 6; ++i) {
        drawn.push_back(
            cache.Get("label " + std::to_string(i), 20, 0, TextLineAlign::Center)->texture);
    }
    // Over the bound within one frame: all six stay until the frame is over.
    EXPECT_EQ(textures.live.size(), 6u);
    cache.BeginFrame();  // they were drawn in the frame just ended: still kept
    EXPECT_EQ(textures.live.size(), 6u);
    // Touching only this label leaves the other five last drawn two frames back once the next
    // frame begins.
    cache.Get("label 5", 20, 0, TextLineAlign::Center);
    cache.BeginFrame();  // now only "label 5" is recent
    // Eviction stops at the bound instead of clearing everything stale, so one older label
    // survives beside "label 5".
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_TRUE(textures.live.count(drawn[5]));
    EXPECT_FALSE(textures.live.count(drawn[0]));
}

TEST(TextCacheTest, ByteBoundEvictsLargeImages) {
    FakeRasterizer raster;
    FakeTextures textures;
    // One 100 x 100 label is 40 000 bytes; the budget holds two.
    TextCache cache(raster, textures.Upload(), textures.Release(), 100, 90000);
    for (int i = 0; i < 10; ++i) {
        cache.BeginFrame();
        // Ten equal letters measure 100, and a different letter each time makes ten keys, 400 000
        // bytes in total. The entry bound of 100 is never reached, so only the byte budget can
        // evict.
        cache.Get(std::string(10, static_cast<char>('a' + i)), 100, 0, TextLineAlign::Center);
    }
    cache.BeginFrame();
    EXPECT_LE(cache.Bytes(), 90000u);
    // Guards against meeting the budget by dropping everything, the label just drawn included.
    EXPECT_GE(cache.Size(), 1u);
}

TEST(TextCacheTest, DestroyingTheCacheReleasesEveryTexture) {
    FakeRasterizer raster;
    FakeTextures textures;
    {
        // The inner scope destroys the cache while the texture store is still there to be
        // inspected.
        TextCache cache(raster, textures.Upload(), textures.Release());
        cache.Get("a", 10, 0, TextLineAlign::Center);
        cache.Get("b", 10, 0, TextLineAlign::Center);
    }
    EXPECT_TRUE(textures.live.empty());
}

const char* DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

TEST(TtfTextRasterizerTest, RendersWhiteGlyphCoverageAndWraps) {
    if (!std::filesystem::exists(DejaVu)) {
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    auto opened = render::TtfTextRasterizer::Open(DejaVu);
    ASSERT_TRUE(opened.Ok()) << opened.ErrorMessage();
    // The first star unwraps the result and the second the pointer inside it, which is only valid
    // after the Ok check above.
    render::TtfTextRasterizer& ttf = **opened;

    Bitmap one = ttf.Render("Level 12", 32, 0, TextLineAlign::Center);
    ASSERT_FALSE(one.Empty());
    EXPECT_EQ(one.width, ttf.MeasureWidth("Level 12", 32));
    int solid = 0;
    // Steps through whole RGBA pixels. Red has to be 255 even where alpha is 0, because the glyph
    // shape is carried by alpha alone.
    for (size_t i = 0; i < one.rgba.size(); i += 4) {
        EXPECT_EQ(one.rgba[i], 255);
        solid += one.rgba[i + 3] == 255;
    }
    EXPECT_GT(solid, 50);
    // Bigger sizes are bigger.
    EXPECT_GT(ttf.MeasureWidth("Level 12", 64), one.width * 3 / 2);

    // Wrapped to half its width: at least two lines, none wider than the limit.
    int half = one.width / 2 + 8;
    Bitmap wrapped = ttf.Render("Level 12", 32, half, TextLineAlign::Center);
    EXPECT_LE(wrapped.width, half);
    // The 2 pixels taken off are slack for how the line heights add up.
    EXPECT_GE(wrapped.height, 2 * ttf.LineHeight(32) - 2);
    Bitmap broken = ttf.Render("A\nB", 32, 0, TextLineAlign::Left);
    EXPECT_GE(broken.height, 2 * ttf.LineHeight(32) - 2);
    EXPECT_TRUE(ttf.Render("", 32, 0, TextLineAlign::Left).Empty());

    auto missing = render::TtfTextRasterizer::Open("/nonexistent/font.ttf");
    ASSERT_FALSE(missing.Ok());
    // The message has to name the path that failed to open.
    EXPECT_NE(missing.ErrorMessage().find("/nonexistent/font.ttf"), std::string::npos);
}

}  // namespace

namespace {

TEST(TextCacheTest, ShortOfMemoryOnlyTheLabelsOfTheLastFrameStay) {
    FakeRasterizer raster;
    FakeTextures textures;
    TextCache cache(raster, textures.Upload(), textures.Release());
    cache.BeginFrame();
    cache.Get("OLD 1", 40, 0, TextLineAlign::Center);
    cache.Get("OLD 2", 40, 0, TextLineAlign::Center);
    cache.Get("KEPT", 40, 0, TextLineAlign::Center);
    cache.BeginFrame();
    const uint32_t kept = cache.Get("KEPT", 40, 0, TextLineAlign::Center)->texture;
    cache.Get("NEW", 40, 0, TextLineAlign::Center);

    // Unlike the eviction at a frame start, this drops entries without any bound being exceeded
    // and does not spare the previous frame: "OLD 1" and "OLD 2" go, "KEPT" and "NEW" stay.
    EXPECT_EQ(cache.DropUnused(), 2u);
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(textures.live.size(), 2u) << "the dropped labels' textures went too";
    EXPECT_EQ(cache.Get("KEPT", 40, 0, TextLineAlign::Center)->texture, kept);
    const int renders = raster.renders;
    EXPECT_NE(cache.Get("OLD 1", 40, 0, TextLineAlign::Center), nullptr);
    EXPECT_EQ(raster.renders, renders + 1) << "rendered again when drawn again";
    // "OLD 1" was drawn again just above, so it now counts as current too.
    EXPECT_EQ(cache.DropUnused(), 0u) << "everything left was drawn in this frame";
}

}  // namespace
