// Checks that a PNG written by the game's screenshot shows a scene rather than a blank
// window: many distinct colours and no colour covering most of the picture. Region checks say
// what a part of the picture must hold:
//
//   toyfront_pngcheck FILE [--min-colours N] [--max-share F]
//                          [--share X,Y,W,H RRGGBB TOL MIN MAX]...
//                          [--region X,Y,W,H,RRGGBB,SHARE]... [--colours X,Y,W,H]...
//
// A region is a rectangle in shares of the picture's width and height from its top-left corner
// (0,0,1,1 is the whole picture). --share passes when the share of the region's pixels within
// TOL (per channel, 0-255) of the colour RRGGBB lies in [MIN, MAX]: "the reveal's centre holds
// none of the battlefield's green" is --share 0.3,0.3,0.4,0.4 6FBF5A 12 0 0.02. --colours only
// prints the region's commonest colours, to choose a check from. --region X,Y,W,H,RRGGBB,SHARE
// is --share with a tolerance of 48 and no upper limit: at least SHARE of the region is near
// the colour (it tells a bar, a button or a banner from the battlefield behind it).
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
    double x = 0, y = 0, w = 1, h = 1;
    std::string text;
};

bool ParseRegion(const char* s, Region& r) {
    r.text = s;
    char tail = 0;
    return std::sscanf(s, "%lf,%lf,%lf,%lf%c", &r.x, &r.y, &r.w, &r.h, &tail) == 4 && r.x >= 0 &&
           r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= 1.0 + 1e-9 && r.y + r.h <= 1.0 + 1e-9;
}

bool ParseColour(const char* s, uint32_t& colour) {
    if (*s == '#') {
        ++s;
    }
    char* end = nullptr;
    unsigned long v = std::strtoul(s, &end, 16);
    if (std::strlen(s) != 6 || *end != 0) {
        return false;
    }
    colour = static_cast<uint32_t>(v);
    return true;
}

// Calls f(r, g, b) for every pixel of the region.
template <class F>
void ForEachPixel(const Image& image, const Region& r, F f) {
    auto clampTo = [](double v, uint32_t n) {
        return static_cast<uint32_t>(std::clamp(v * n, 0.0, static_cast<double>(n)));
    };
    const uint32_t x0 = clampTo(r.x, image.width), x1 = clampTo(r.x + r.w, image.width);
    const uint32_t y0 = clampTo(r.y, image.height), y1 = clampTo(r.y + r.h, image.height);
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0; x < x1; ++x) {
            const uint8_t* p =
                &image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels];
            f(p[0], p[1], p[2]);
        }
    }
}

struct ShareCheck {
    Region region;
    uint32_t colour = 0;
    int tolerance = 0;
    double min = 0, max = 1;
};

bool Near(uint8_t r, uint8_t g, uint8_t b, uint32_t colour, int tolerance) {
    const int cr = static_cast<int>(colour >> 16 & 0xff);
    const int cg = static_cast<int>(colour >> 8 & 0xff);
    const int cb = static_cast<int>(colour & 0xff);
    return std::abs(r - cr) <= tolerance && std::abs(g - cg) <= tolerance &&
           std::abs(b - cb) <= tolerance;
}

int Usage(const char* why) {
    std::fprintf(stderr, "toyfront_pngcheck: %s\n", why);
    std::fprintf(stderr,
                 "usage: toyfront_pngcheck FILE [--min-colours N] [--max-share F] "
                 "[--share X,Y,W,H RRGGBB TOL MIN MAX]... [--region X,Y,W,H,RRGGBB,SHARE]... "
                 "[--colours X,Y,W,H]...\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage("no file given");
    }
    // A battlefield has shaded units, shadows, bars and anti-aliased text: thousands of
    // colours (about 5000 at 540 x 960), its commonest ground stripe under half the picture.
    // A cleared window, a flat fill or a two-colour pattern has a handful of colours, and the
    // interface alone over an empty clear colour leaves that colour well above three quarters.
    size_t minColours = 1000;
    double maxShare = 0.75;
    std::vector<ShareCheck> shares;
    std::vector<Region> listings;
    for (int i = 2; i < argc;) {
        const char* option = argv[i];
        auto has = [&](int n) { return i + n < argc; };
        if (std::strcmp(option, "--min-colours") == 0 && has(1)) {
            minColours = std::strtoul(argv[i + 1], nullptr, 10);
            i += 2;
        } else if (std::strcmp(option, "--max-share") == 0 && has(1)) {
            maxShare = std::strtod(argv[i + 1], nullptr);
            i += 2;
        } else if (std::strcmp(option, "--share") == 0 && has(5)) {
            ShareCheck c;
            char* end = nullptr;
            if (!ParseRegion(argv[i + 1], c.region)) {
                return Usage("--share: a region is X,Y,W,H in shares of the picture");
            }
            if (!ParseColour(argv[i + 2], c.colour)) {
                return Usage("--share: a colour is RRGGBB in hexadecimal");
            }
            c.tolerance = static_cast<int>(std::strtol(argv[i + 3], &end, 10));
            c.min = std::strtod(argv[i + 4], nullptr);
            c.max = std::strtod(argv[i + 5], nullptr);
            if (*end != 0 || c.tolerance < 0 || c.tolerance > 255 || !(c.min <= c.max)) {
                return Usage("--share: TOL is 0-255, MIN at most MAX");
            }
            shares.push_back(c);
            i += 6;
        } else if (std::strcmp(option, "--region") == 0 && has(1)) {
            ShareCheck c;
            char hex[7] = {};
            int used = 0;
            const char* arg = argv[i + 1];
            if (std::sscanf(arg, "%lf,%lf,%lf,%lf,%6[0-9a-fA-F],%lf%n", &c.region.x, &c.region.y,
                            &c.region.w, &c.region.h, hex, &c.min, &used) != 6 ||
                arg[used] != '\0' || std::strlen(hex) != 6 || !ParseColour(hex, c.colour) ||
                !(c.min >= 0 && c.min <= 1)) {
                return Usage("--region: X,Y,W,H,RRGGBB,SHARE");
            }
            const std::string shape = std::to_string(c.region.x) + "," +
                                      std::to_string(c.region.y) + "," +
                                      std::to_string(c.region.w) + "," + std::to_string(c.region.h);
            if (!ParseRegion(shape.c_str(), c.region)) {
                return Usage("--region: a region is X,Y,W,H in shares of the picture");
            }
            c.region.text = arg;
            c.tolerance = 48;
            c.max = 1;
            shares.push_back(c);
            i += 2;
        } else if (std::strcmp(option, "--colours") == 0 && has(1)) {
            Region r;
            if (!ParseRegion(argv[i + 1], r)) {
                return Usage("--colours: a region is X,Y,W,H in shares of the picture");
            }
            listings.push_back(r);
            i += 2;
        } else {
            std::fprintf(stderr, "toyfront_pngcheck: unknown option or missing values: %s\n",
                         option);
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
    for (const Region& r : listings) {
        std::unordered_map<uint32_t, size_t> local;
        size_t n = 0;
        ForEachPixel(image, r, [&](uint8_t cr, uint8_t cg, uint8_t cb) {
            local[uint32_t(cr) << 16 | uint32_t(cg) << 8 | cb]++;
            ++n;
        });
        std::vector<std::pair<size_t, uint32_t>> top;
        for (const auto& [colour, count] : local) {
            top.emplace_back(count, colour);
        }
        std::sort(top.rbegin(), top.rend());
        std::printf("region %s:", r.text.c_str());
        for (size_t k = 0; k < top.size() && k < 6; ++k) {
            std::printf(" %06X %.1f%%", top[k].second,
                        100.0 * static_cast<double>(top[k].first) / static_cast<double>(n));
        }
        std::printf("\n");
    }
    for (const ShareCheck& c : shares) {
        size_t n = 0;
        size_t near = 0;
        ForEachPixel(image, c.region, [&](uint8_t cr, uint8_t cg, uint8_t cb) {
            ++n;
            near += Near(cr, cg, cb, c.colour, c.tolerance) ? 1 : 0;
        });
        const double share = n ? static_cast<double>(near) / static_cast<double>(n) : 0.0;
        const bool pass = n > 0 && share >= c.min && share <= c.max;
        std::printf("%s: region %s holds %.1f%% of %06X (within %d), wanted %.1f%% to %.1f%%\n",
                    pass ? "OK" : "FAIL", c.region.text.c_str(), share * 100.0, c.colour,
                    c.tolerance, c.min * 100.0, c.max * 100.0);
        ok = ok && pass;
    }
    if (ok) {
        std::printf("OK: looks like a scene\n");
    }
    return ok ? 0 : 1;
}
