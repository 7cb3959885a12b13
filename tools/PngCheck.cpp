// Checks that a PNG written by the game's screenshot shows a scene rather than a blank
// window: many distinct colours and no colour covering most of the picture.
//
//   toyfront_pngcheck FILE [--min-colours N] [--max-share F] [--region X,Y,W,H,RRGGBB,SHARE]...
//
// Each --region says what a part of the picture must hold: at least SHARE (0 to 1) of the
// pixels of the rectangle X,Y,W,H (fractions of the width and height, from the top left) lie
// within 48 of colour RRGGBB on every channel. It tells a bar, a button or a banner from the
// battlefield behind it.
//
// Reads 8-bit RGB or RGBA, not interlaced: what the game writes (filter type 0) and what a
// browser's screenshot holds (any of the five row filters).
// Exit 0 when the image passes, 1 when it does not or cannot be read.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;  // width * height * channels, top row first
};

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool Read(const std::string& path, Image& image, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot open the file";
        return false;
    }
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {});
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) {
        why = "not a PNG file";
        return false;
    }
    std::vector<uint8_t> packed;
    bool sawHeader = false;
    bool sawEnd = false;
    for (size_t at = 8; at + 12 <= png.size() && !sawEnd;) {
        uint32_t length = U32(&png[at]);
        if (at + 12 + length > png.size()) {
            why = "a chunk runs past the end of the file";
            return false;
        }
        const uint8_t* type = &png[at + 4];
        const uint8_t* data = &png[at + 8];
        uLong crc = crc32(crc32(0L, Z_NULL, 0), type, 4 + length);
        if (U32(data + length) != static_cast<uint32_t>(crc)) {
            why = "bad CRC in chunk " + std::string(type, type + 4);
            return false;
        }
        if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
            image.width = U32(data);
            image.height = U32(data + 4);
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0) {
                why = "only 8-bit RGB or RGBA without interlacing is read";
                return false;
            }
            image.channels = data[9] == 6 ? 4 : 3;
            sawHeader = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            packed.insert(packed.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            sawEnd = true;
        }
        at += 12 + length;
    }
    if (!sawHeader || !sawEnd || image.width == 0 || image.height == 0 || image.width > 16384 ||
        image.height > 16384) {
        why = "missing or bad IHDR/IEND";
        return false;
    }
    const size_t rowBytes = 1 + static_cast<size_t>(image.width) * image.channels;
    std::vector<uint8_t> raw(rowBytes * image.height);
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, packed.data(), packed.size()) != Z_OK || size != raw.size()) {
        why = "the image data does not inflate to the image's size";
        return false;
    }
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * image.channels);
    const size_t stride = rowBytes - 1;
    const size_t bpp = static_cast<size_t>(image.channels);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t filter = raw[rowBytes * y];
        const uint8_t* in = &raw[rowBytes * y + 1];
        uint8_t* out = &image.pixels[stride * y];
        const uint8_t* up = y > 0 ? out - stride : nullptr;
        if (filter > 4) {
            why = "row " + std::to_string(y) + " uses an unknown filter type " +
                  std::to_string(filter);
            return false;
        }
        for (size_t x = 0; x < stride; ++x) {
            const int a = x >= bpp ? out[x - bpp] : 0;
            const int b = up ? up[x] : 0;
            const int c = up && x >= bpp ? up[x - bpp] : 0;
            int predictor = 0;
            switch (filter) {
                case 1:
                    predictor = a;
                    break;
                case 2:
                    predictor = b;
                    break;
                case 3:
                    predictor = (a + b) / 2;
                    break;
                case 4: {
                    // Paeth: the neighbour nearest to a + b - c.
                    const int p = a + b - c;
                    const int pa = std::abs(p - a);
                    const int pb = std::abs(p - b);
                    const int pc = std::abs(p - c);
                    predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default:
                    break;
            }
            out[x] = static_cast<uint8_t>(in[x] + predictor);
        }
    }
    return true;
}

struct Region {
    double x = 0, y = 0, w = 0, h = 0;
    uint32_t colour = 0;
    double share = 0;
    std::string text;
};

bool ParseRegion(const char* arg, Region& r) {
    r.text = arg;
    char hex[7] = {};
    int used = 0;
    if (std::sscanf(arg, "%lf,%lf,%lf,%lf,%6[0-9a-fA-F],%lf%n", &r.x, &r.y, &r.w, &r.h, hex,
                    &r.share, &used) != 6 ||
        arg[used] != '\0' || std::strlen(hex) != 6) {
        return false;
    }
    r.colour = static_cast<uint32_t>(std::strtoul(hex, nullptr, 16));
    return r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= 1 && r.y + r.h <= 1 &&
           r.share >= 0 && r.share <= 1;
}

// The share of the region's pixels near its colour.
double RegionShare(const Image& image, const Region& r) {
    constexpr int Tolerance = 48;
    const auto x0 = static_cast<uint32_t>(r.x * image.width);
    const auto y0 = static_cast<uint32_t>(r.y * image.height);
    const auto x1 = std::max(x0 + 1, static_cast<uint32_t>((r.x + r.w) * image.width));
    const auto y1 = std::max(y0 + 1, static_cast<uint32_t>((r.y + r.h) * image.height));
    size_t near = 0;
    size_t all = 0;
    for (uint32_t y = y0; y < y1 && y < image.height; ++y) {
        for (uint32_t x = x0; x < x1 && x < image.width; ++x) {
            const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) *
                                             static_cast<size_t>(image.channels)];
            const int want[3] = {int(r.colour >> 16 & 0xff), int(r.colour >> 8 & 0xff),
                                 int(r.colour & 0xff)};
            bool close = true;
            for (int c = 0; c < 3; ++c) {
                close = close && std::abs(int(p[c]) - want[c]) <= Tolerance;
            }
            near += close;
            ++all;
        }
    }
    return all ? static_cast<double>(near) / static_cast<double>(all) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: toyfront_pngcheck FILE [--min-colours N] [--max-share F] "
                     "[--region X,Y,W,H,RRGGBB,SHARE]...\n");
        return 1;
    }
    // A battlefield has shaded units, shadows, bars and anti-aliased text: thousands of
    // colours (about 5000 at 540 x 960), its commonest ground stripe under half the picture.
    // A cleared window, a flat fill or a two-colour pattern has a handful of colours, and the
    // interface alone over an empty clear colour leaves that colour well above three quarters.
    size_t minColours = 1000;
    double maxShare = 0.75;
    std::vector<Region> regions;
    if (argc % 2 != 0) {
        std::fprintf(stderr, "toyfront_pngcheck: %s needs a value\n", argv[argc - 1]);
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--region") == 0) {
            Region r;
            if (!ParseRegion(argv[i + 1], r)) {
                std::fprintf(stderr, "toyfront_pngcheck: bad region %s (X,Y,W,H,RRGGBB,SHARE)\n",
                             argv[i + 1]);
                return 1;
            }
            regions.push_back(r);
        } else if (std::strcmp(argv[i], "--min-colours") == 0) {
            minColours = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--max-share") == 0) {
            maxShare = std::strtod(argv[i + 1], nullptr);
        } else {
            std::fprintf(stderr, "toyfront_pngcheck: unknown option %s\n", argv[i]);
            return 1;
        }
    }
    Image image;
    std::string why;
    if (!Read(argv[1], image, why)) {
        std::fprintf(stderr, "toyfront_pngcheck: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    std::unordered_map<uint32_t, size_t> counts;
    const size_t total = static_cast<size_t>(image.width) * image.height;
    for (size_t i = 0; i < total; ++i) {
        const uint8_t* p = &image.pixels[i * image.channels];
        counts[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]]++;
    }
    uint32_t topColour = 0;
    size_t topCount = 0;
    for (const auto& [colour, count] : counts) {
        if (count > topCount) {
            topColour = colour;
            topCount = count;
        }
    }
    const double share = static_cast<double>(topCount) / static_cast<double>(total);
    std::printf("%s: %ux%u, %zu distinct colours, most common #%06x covers %.1f%%\n", argv[1],
                image.width, image.height, counts.size(), topColour, share * 100.0);
    bool ok = true;
    if (counts.size() < minColours) {
        std::printf("FAIL: fewer than %zu distinct colours: not a rendered scene\n", minColours);
        ok = false;
    }
    if (share > maxShare) {
        std::printf("FAIL: one colour covers more than %.0f%% of the picture\n", maxShare * 100.0);
        ok = false;
    }
    for (const Region& r : regions) {
        const double found = RegionShare(image, r);
        const bool holds = found >= r.share;
        std::printf("%s: region %s: %.1f%% of its pixels near #%06x\n", holds ? "OK" : "FAIL",
                    r.text.c_str(), found * 100.0, r.colour);
        ok = ok && holds;
    }
    if (ok) {
        std::printf("OK: looks like a scene\n");
    }
    return ok ? 0 : 1;
}
