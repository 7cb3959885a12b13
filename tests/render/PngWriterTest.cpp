/*
 * Encodes small bitmaps as PNG and takes the bytes apart again to compare them with the source.
 * ReadChunks splits the file and checks its framing, zlib inflates the pixel data, and the rows
 * are compared byte by byte with the Gradient image. A second test covers refused input and shows
 * that the file on disk holds the same bytes as the encoder's result.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/PngWriter.h"

using render::Bitmap;
using render::PngWriter;

namespace {

// PNG stores numbers with the highest byte first, so the value is put together by shifts whatever
// the host's byte order: 00 00 01 02 gives 258. Four readable bytes are required at p.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Splits the file into chunks, checking the signature and every chunk's CRC on the way.
std::vector<Chunk> ReadChunks(const std::vector<uint8_t>& png) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_GE(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0) << "signature";
    std::vector<Chunk> chunks;
    size_t at = 8;
    // Length, type and CRC take 4 bytes each, so 12 bytes is the smallest chunk, one without data.
    while (at + 12 <= png.size()) {
        uint32_t length = U32(&png[at]);
        EXPECT_LE(at + 12 + length, png.size());
        // The EXPECT above records the fault but does not stop, so this break keeps the copies
        // below from reading past the end.
        if (at + 12 + length > png.size()) {
            break;
        }
        Chunk c{std::string(png.begin() + at + 4, png.begin() + at + 8),
                std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)};
        // The CRC covers the type and the data but not the length field, hence the start at +4 and
        // the 4 + length bytes.
        uLong crc = crc32(crc32(0L, Z_NULL, 0), &png[at + 4], 4 + length);
        EXPECT_EQ(U32(&png[at + 8 + length]), static_cast<uint32_t>(crc)) << c.type << " CRC";
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    // Also fails when the loop broke off at a chunk that was too long.
    EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
    return chunks;
}

Bitmap Gradient(int w, int h) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.Pixel(x, y);
            // At the sizes used here nothing wraps: 5 by 3 gives red up to 160 and green up to
            // 140. Red tells columns apart and green rows, so a misplaced pixel differs from its
            // neighbours.
            p[0] = static_cast<uint8_t>(x * 40);
            p[1] = static_cast<uint8_t>(y * 70);
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = static_cast<uint8_t>(255 - x);
        }
    }
    return b;
}

TEST(PngWriter, DecodesBackToTheSamePixelsTopRowFirst) {
    // Odd sizes: a row-stride or row-order fault shows as shifted pixels.
    const Bitmap image = Gradient(5, 3);
    for (auto channels : {PngWriter::Channels::Rgb, PngWriter::Channels::Rgba}) {
        const int bpp = channels == PngWriter::Channels::Rgba ? 4 : 3;
        auto png = PngWriter::Encode(image, channels);
        ASSERT_TRUE(png) << png.ErrorMessage();
        std::vector<Chunk> chunks = ReadChunks(*png);
        // Expects the pixels in a single IDAT chunk, which is why chunk 1 can be inflated by
        // itself below.
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(chunks[1].type, "IDAT");
        EXPECT_EQ(chunks[2].type, "IEND");
        ASSERT_EQ(chunks[0].data.size(), 13u);
        const uint8_t* h = chunks[0].data.data();
        EXPECT_EQ(U32(h), 5u);
        EXPECT_EQ(U32(h + 4), 3u);
        EXPECT_EQ(h[8], 8) << "bit depth";
        // Colour type 6 is RGB with alpha, 2 is RGB without.
        EXPECT_EQ(h[9], bpp == 4 ? 6 : 2) << "colour type";

        // One filter byte precedes each row's pixels: 1 + 5 * 3 = 16 bytes for Rgb, 1 + 5 * 4 = 21
        // for Rgba.
        const size_t rowBytes = 1 + 5 * bpp;
        std::vector<uint8_t> raw(rowBytes * 3);
        // Goes in as the buffer's capacity and comes back as the bytes written. Too much data
        // makes uncompress fail; too little shows in the size check.
        uLongf size = raw.size();
        ASSERT_EQ(uncompress(raw.data(), &size, chunks[1].data.data(), chunks[1].data.size()),
                  Z_OK);
        ASSERT_EQ(size, raw.size());
        for (int y = 0; y < 3; ++y) {
            // Filter 0 stores the bytes unchanged, so they can be compared with the bitmap without
            // undoing a prediction.
            EXPECT_EQ(raw[rowBytes * y], 0) << "filter byte of row " << y;
            for (int x = 0; x < 5; ++x) {
                for (int c = 0; c < bpp; ++c) {
                    EXPECT_EQ(raw[rowBytes * y + 1 + x * bpp + c], image.Pixel(x, y)[c])
                        << "pixel " << x << "," << y << " channel " << c;
                }
            }
        }
    }
}

TEST(PngWriter, RefusesEmptyImagesAndUnwritablePaths) {
    EXPECT_FALSE(PngWriter::Encode(Bitmap()));
    engine::Status s = PngWriter::Write("/nonexistent-dir/x.png", Gradient(2, 2));
    ASSERT_FALSE(s);
    EXPECT_NE(s.ErrorMessage().find("/nonexistent-dir/x.png"), std::string::npos);

    // The process id keeps test runs going on at the same time from sharing a file.
    auto path = std::filesystem::temp_directory_path() /
                ("toyfront_pngwriter_test_" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(PngWriter::Write(path.string(), Gradient(4, 4)));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Neither call names the channels, so this also requires Write and Encode to have the same
    // default.
    EXPECT_EQ(bytes, *PngWriter::Encode(Gradient(4, 4)));
    std::filesystem::remove(path);
}

}  // namespace
