/*
 * Checks the desktop settings from three sides: the shipped file loads with sensible values,
 * hand-written JSON is refused with a message that names the field, and quality and render scale
 * for a software rasterizer follow from a thread count. The first and last cases go through Load
 * on the shipped data folder, while the second hands its text straight to Parse, along with the
 * file name that the messages must carry. The cases share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "../support/ShippedData.h"
#include "app/DesktopConfig.h"

using app::DesktopConfig;

namespace {

TEST(DesktopConfig, ShippedFileIsPortraitAndNamesPanelsToClose) {
    auto c = DesktopConfig::Load(testsupport::ShippedDataDir());
    ASSERT_TRUE(c) << c.ErrorMessage();
    EXPECT_EQ(c->title, "Toyfront");
    // Cross-multiplied so that no division rounds: 540 by 960 gives 8640 on both sides, while 541
    // by 960 gives 8656 against 8640.
    EXPECT_EQ(c->width * 16, c->height * 9) << "the default window is 9:16";
    EXPECT_LE(c->minWidth, c->width);
    // An empty list must stop the case here, as the loop below would then pass without checking
    // anything.
    ASSERT_FALSE(c->escapeCloses.empty());
    for (const auto& t : c->escapeCloses) {
        EXPECT_FALSE(t.panel.empty());
        EXPECT_FALSE(t.button.empty());
    }
}

TEST(DesktopConfig, BadValuesNameTheField) {
    // A valid window member without the outer braces, spliced into most cases so that the refusal
    // comes from the rest of the text.
    const std::string window =
        R"("window": {"title": "T", "width": 90, "height": 160, "minWidth": 9, "minHeight": 16})";
    struct Case {
        std::string text;
        // Searched for as a substring: a bare field name is enough for most cases, while the
        // longer entries also pin the full path and the reason.
        const char* mentions;
    };
    // The huge width in the last case is 2^64 - 1: valid JSON, but more than an int holds, and an
    // unchecked cast would turn it into -1.
    const Case cases[] = {
        {"{" + window + R"(, "quality": 3, "renderScale": 1, "escapeCloses": []})", "quality"},
        {"{" + window + R"(, "quality": 1, "renderScale": 0.1, "escapeCloses": []})",
         "renderScale"},
        {"{" + window + R"(, "quality": 1, "renderScale": 1, "escapeCloses": [{"panel": "P"}]})",
         "button"},
        {R"({"window": {"title": "T", "width": 90, "height": 160, "minWidth": 100,
            "minHeight": 16}, "quality": 1, "renderScale": 1, "escapeCloses": []})",
         "minWidth"},
        {R"({"quality": 1})", "window"},
        // The software fallback may only be cheaper than the chosen quality.
        {"{" + window +
             R"(, "quality": 1, "softwareQuality": 2, "renderScale": 1, "escapeCloses": []})",
         "softwareQuality"},
        // With few threads a software rasterizer may only draw cheaper still.
        {"{" + window +
             R"(, "quality": 2, "softwareQuality": 1, "softwareFewThreads": {"threads": 4,
             "quality": 2, "renderScale": 0.5}, "renderScale": 1, "escapeCloses": []})",
         "softwareFewThreads.quality"},
        {"{" + window +
             R"(, "quality": 1, "softwareFewThreads": {"threads": 0, "quality": 0,
             "renderScale": 0.5}, "renderScale": 1, "escapeCloses": []})",
         "softwareFewThreads.threads"},
        {"{not json", "JSON"},
        {"{" + window + R"(, "quality": 1, "renderScale": 1, "escapeCloses": [], "fullscreen": 1})",
         "desktop.json: fullscreen: unknown field"},
        {R"({"window": {"title": "T", "width": 90, "height": 160, "minWidth": 9, "minHeight": 16,
            "resizable": false}, "quality": 1, "renderScale": 1, "escapeCloses": []})",
         "desktop.json: window.resizable: unknown field"},
        {"{" + window +
             R"(, "quality": 1, "renderScale": 1, "escapeCloses": [{"panel": "P", "button": "B",
             "key": "Escape"}]})",
         "desktop.json: escapeCloses[0].key: unknown field"},
        {R"({"window": {"title": "T", "width": 18446744073709551615, "height": 160,
            "minWidth": 9, "minHeight": 16}, "quality": 1, "renderScale": 1, "escapeCloses": []})",
         "desktop.json: window.width: integer out of range"},
    };
    for (const Case& c : cases) {
        auto r = DesktopConfig::Parse("desktop.json", c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_NE(r.ErrorMessage().find(c.mentions), std::string::npos) << r.ErrorMessage();
        EXPECT_NE(r.ErrorMessage().find("desktop.json"), std::string::npos) << r.ErrorMessage();
    }
    // The shared window text parses once the other values are good, so it is not what the cases
    // above are refused for. Both softwareQuality and softwareFewThreads are left out, which shows
    // that they are optional.
    auto ok = DesktopConfig::Parse(
        "desktop.json",
        "{" + window +
            R"(, "quality": 0, "renderScale": 0.5, "escapeCloses": [{"panel": "P", "button": "B"}]})");
    ASSERT_TRUE(ok) << ok.ErrorMessage();
    EXPECT_EQ(ok->quality, 0);
    EXPECT_EQ(ok->softwareQuality, 0) << "without a fallback the chosen quality stays";
    EXPECT_FLOAT_EQ(ok->renderScale, 0.5f);
    EXPECT_EQ(ok->escapeCloses[0].button, "B");
}

// A software rasterizer's level and render scale follow its thread count: the shipped file
// holds a two-thread one at the cheapest level on half the pixels, a machine with threads to
// spare at the software level and the device's own render scale.
TEST(DesktopConfig, ASoftwareRasterizerDrawsCheaperWithFewThreads) {
    auto shipped = DesktopConfig::Load(testsupport::ShippedDataDir());
    ASSERT_TRUE(shipped) << shipped.ErrorMessage();
    // Changed on a copy, so that the shipped settings keep their few-thread entry for the other
    // rows.
    DesktopConfig without = *shipped;
    without.softwareFewThreads.reset();
    struct Case {
        const char* name;
        const DesktopConfig& config;
        int threads;
        int quality;
        std::optional<float> renderScale;
    };
    // The first and last rows both ask for two threads. Only the config with the entry drops to
    // level 0 and scale 0.5; the other keeps softwareQuality and returns no scale, so a low count
    // alone changes nothing.
    const Case cases[] = {
        {"two threads", *shipped, 2, 0, 0.5f},
        {"one thread", *shipped, 1, 0, 0.5f},
        {"sixteen threads", *shipped, 16, shipped->softwareQuality, std::nullopt},
        {"no few-thread entry", without, 2, shipped->softwareQuality, std::nullopt},
    };
    for (const Case& c : cases) {
        const DesktopConfig::SoftwareChoice fit = c.config.ForSoftware(c.threads);
        EXPECT_EQ(fit.quality, c.quality) << c.name;
        EXPECT_EQ(fit.renderScale, c.renderScale) << c.name;
    }
}

}  // namespace
