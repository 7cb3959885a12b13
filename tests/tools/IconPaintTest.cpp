/*
 * Runs the icon painting tool as a separate process and checks its exit code and the PNG files it
 * writes. Paint starts the tool through the shell, ReadHeader looks at the first bytes of an
 * output file, and TempDir names an output folder that is deleted when the test ends.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Png {
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = -1;
};

// Width, height and colour type from the IHDR chunk, which a PNG has first.
Png ReadHeader(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The 8-byte signature and the chunk's length and type, 4 bytes each, put the width at 16, the
    // height at 20 and the colour type at 25.
    std::vector<unsigned char> head(26);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    Png p;
    // A missing or short file keeps the defaults, which match no expected size or colour type.
    if (in.gcount() != 26) {
        return p;
    }
    auto u32 = [&](size_t at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 |
               uint32_t(head[at + 2]) << 8 | head[at + 3];
    };
    p.width = u32(16);
    p.height = u32(20);
    p.colourType = head[25];
    return p;
}

int Paint(const std::string& args) {
    int status =
        std::system((std::string(TOYFRONT_ICONPAINT) + " " + args + " 2>/dev/null").c_str());
    // -1, which no test expects, when the shell did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TempDir {
    // Only named here: the tool has to create the folder itself.
    fs::path path = fs::temp_directory_path() / ("iconpaint-test-" + std::to_string(::getpid()));
    ~TempDir() { fs::remove_all(path); }
};

// An icon theme looks icons up by their exact size: each PNG is the size of its folder, with
// alpha for the rounded corners.
TEST(IconPaintTest, PaintsEachSizeIntoItsThemeFolder) {
    TempDir out;
    ASSERT_EQ(Paint(TOYFRONT_SOURCE_DIR "/data/icons.json app_icon " + out.path.string() +
                    " game 16 48 512"),
              0);
    for (uint32_t size : {16u, 48u, 512u}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        Png png = ReadHeader(out.path / "hicolor" / folder / "apps" / "game.png");
        SCOPED_TRACE(folder);
        EXPECT_EQ(png.width, size);
        EXPECT_EQ(png.height, size);
        EXPECT_EQ(png.colourType, 6);  // RGBA
    }
}

TEST(IconPaintTest, RefusesWhatItCannotPaint) {
    TempDir out;
    const std::string icons = TOYFRONT_SOURCE_DIR "/data/icons.json";
    // Exit code 1 for an icon or file that is not there, 2 for a size of zero or none at all.
    EXPECT_EQ(Paint(icons + " no_such_icon " + out.path.string() + " game 16"), 1);
    EXPECT_EQ(Paint("/nonexistent/icons.json app_icon " + out.path.string() + " game 16"), 1);
    EXPECT_EQ(Paint(icons + " app_icon " + out.path.string() + " game 0"), 2);
    EXPECT_EQ(Paint(icons + " app_icon " + out.path.string() + " game"), 2);
    EXPECT_FALSE(fs::exists(out.path / "hicolor" / "16x16" / "apps" / "game.png"));
}

}  // namespace
