#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "render/Bitmap.h"
#include "render/PngWriter.h"

namespace {

namespace fs = std::filesystem;

int Check(const std::string& args) {
    int status =
        std::system((std::string(TOYFRONT_PNGCHECK) + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A noisy "scene" of many colours with a red bar across the top tenth.
struct Picture {
    fs::path path =
        fs::temp_directory_path() / ("pngcheck-test-" + std::to_string(::getpid()) + ".png");
    Picture() {
        render::Bitmap image(200, 100);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                uint8_t* p = image.Pixel(x, y);
                const bool bar = y < 10 && x >= 20 && x < 180;
                p[0] = bar ? 220 : static_cast<uint8_t>(x * 7 + y);
                p[1] = bar ? 30 : static_cast<uint8_t>(y * 13 + x * 3);
                p[2] = bar ? 30 : static_cast<uint8_t>(x * y);
                p[3] = 255;
            }
        }
        EXPECT_TRUE(render::PngWriter::Write(path.string(), image));
    }
    ~Picture() { fs::remove(path); }
};

TEST(PngCheck, ARegionPassesOnlyWhereItHoldsItsColour) {
    Picture picture;
    const std::string file = picture.path.string() + " --min-colours 100";
    struct Case {
        const char* region;
        int rc;
    };
    const Case cases[] = {
        {"0.1,0,0.8,0.1,dc1e1e,0.9", 0},    // the bar
        {"0.1,0,0.8,0.1,e02828,0.9", 0},    // near its colour is enough
        {"0,0,1,0.1,dc1e1e,0.9", 1},        // the ends of the row are no bar
        {"0.1,0.5,0.8,0.1,dc1e1e,0.5", 1},  // the scene below
        {"0.1,0,0.8,0.1,1edc1e,0.5", 1},    // the wrong colour
        {"0.1,0,0.8,0.1,dc1e1e", 1},        // no share
        {"0.5,0,0.8,0.1,dc1e1e,0.5", 1},    // past the right edge
        {"0.1,0,0.8,0.1,red,0.5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        EXPECT_EQ(Check(file + " --region " + c.region), c.rc);
    }
    // Every region must hold.
    EXPECT_EQ(Check(file + " --region 0.1,0,0.8,0.1,dc1e1e,0.9 --region 0,0.5,1,0.5,dc1e1e,0.5"),
              1);
    EXPECT_EQ(Check(file + " --region"), 1);
}

int CheckShares(const fs::path& png, const std::string& args) {
    int status = std::system((std::string(TOYFRONT_PNGCHECK) + " " + png.string() +
                              " --min-colours 1 --max-share 1 " + args + " >/dev/null 2>&1")
                                 .c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A screenshot stand-in: the top half blue, the bottom half green with a red square in its
// left half.
struct HalvesPicture {
    fs::path path =
        fs::temp_directory_path() / ("pngcheck-halves-" + std::to_string(::getpid()) + ".png");
    HalvesPicture() {
        render::Bitmap image(40, 40);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                engine::Color c = y < 20 ? engine::Color(0, 0, 1) : engine::Color(0, 1, 0);
                if (y >= 25 && y < 35 && x >= 5 && x < 15) {
                    c = engine::Color(1, 0, 0);
                }
                image.Set(x, y, c);
            }
        }
        EXPECT_TRUE(render::PngWriter::Write(path.string(), image));
    }
    ~HalvesPicture() { fs::remove(path); }
};

TEST(PngCheck, ShareChecksBoundTheShareOfAColourWithinATolerance) {
    HalvesPicture picture;
    struct Case {
        const char* args;
        int exit;
    };
    const Case cases[] = {
        {"--share 0,0,1,0.5 0000FF 0 1 1", 0},          // the top is all blue
        {"--share 0,0.5,1,0.5 0000FF 10 0 0", 0},       // the bottom holds none
        {"--share 0,0,1,1 0000FF 0 0.9 1", 1},          // half the picture is not most of it
        {"--share 0,0,1,0.5 0A00F0 16 1 1", 0},         // near enough within the tolerance
        {"--share 0,0,1,0.5 0A00F0 5 0.5 1", 1},        // not within a smaller one
        {"--share 0,0.5,0.5,0.5 FF0000 0 0.2 0.3", 0},  // a quarter of that quarter is red
        {"--share 0,0.5,0.5,0.5 FF0000 0 0.3 1", 1},
        {"--share 0,0,1,0.5 0000FF 0 1 1 --share 0,0.5,1,0.5 0000FF 0 0.5 1", 1},  // all must pass
        {"--share 0.5,0,0.6,1 0000FF 0 0 1", 1},  // a region past the picture's edge
        {"--share 0,0,1,1 blue 0 0 1", 1},
        {"--share 0,0,1,1 0000FF 0 0.8", 1},  // a value missing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckShares(picture.path, c.args), c.exit) << c.args;
    }
}

}  // namespace
