/*
 * Encodes a bitmap as a complete PNG file in memory and, if asked, saves it to disk. Encode lays
 * the pixels out as filtered rows, compresses them with zlib in one go and wraps the result in
 * chunks, using the two helpers below for byte order and checksums. Write calls Encode first and
 * opens the file afterwards, so an image that cannot be encoded leaves an existing file untouched.
 */
#include "render/PngWriter.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace render {

namespace {
// PNG stores integers with the highest byte first. A width of 640 is 0x280 and comes out as 00 00
// 02 80, whatever the machine's own order.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Length, type, data, and the CRC over type and data.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    // The length counts the data alone, not the type or the CRC, so an empty chunk writes 0.
    PutU32(out, static_cast<uint32_t>(data.size()));
    // Kept as an index because the inserts below may move the vector's storage, which would
    // invalidate a pointer.
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutU32(out, static_cast<uint32_t>(crc));
}
}  // namespace

engine::Result<std::vector<uint8_t>> PngWriter::Encode(const Bitmap& image, Channels channels) {
    // Also rejects a pixel buffer that does not match width times height times 4, since the row
    // loop would otherwise read past its end.
    if (image.Empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        return engine::Error{"the image is empty"};
    }
    const int bpp = channels == Channels::Rgba ? 4 : 3;
    // Each row starts with one filter byte: a 2-pixel RGB row takes 1 + 2 * 3 = 7 bytes.
    const size_t rowBytes = 1 + static_cast<size_t>(image.width) * bpp;
    std::vector<uint8_t> raw(rowBytes * image.height);
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = &raw[rowBytes * y];
        row[0] = 0;  // filter type: none
        for (int x = 0; x < image.width; ++x) {
            // Source pixels are 4 bytes with alpha last, so copying 3 of them for RGB drops the
            // alpha.
            std::memcpy(row + 1 + static_cast<size_t>(x) * bpp, image.Pixel(x, y), bpp);
        }
    }
    // The worst-case size, since incompressible data can grow. compress2 needs that much room and
    // then overwrites this variable with the real size.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        return engine::Error{"zlib could not compress the image"};
    }
    // Cuts off the unused tail, which would otherwise end up inside the data chunk.
    packed.resize(packedSize);

    // The fixed signature that opens a PNG. The order from here is binding: header chunk first,
    // then the pixels, then the empty end chunk.
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    PutU32(header, static_cast<uint32_t>(image.width));
    PutU32(header, static_cast<uint32_t>(image.height));
    header.push_back(8);                                   // bit depth
    header.push_back(channels == Channels::Rgba ? 6 : 2);  // colour type
    header.push_back(0);                                   // deflate
    header.push_back(0);                                   // adaptive filtering
    header.push_back(0);                                   // no interlace
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

engine::Status PngWriter::Write(const std::string& path, const Bitmap& image, Channels channels) {
    auto bytes = Encode(image, channels);
    if (!bytes) {
        return engine::Error{"cannot write " + path + ": " + bytes.ErrorMessage()};
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return engine::Error{"cannot write " + path + ": " + std::strerror(errno)};
    }
    file.write(reinterpret_cast<const char*>(bytes->data()),
               static_cast<std::streamsize>(bytes->size()));
    // Closing flushes the buffered bytes, so a full disk may show up only now; the stream is
    // tested afterwards to catch that as well as a failed write.
    file.close();
    if (!file) {
        return engine::Error{"cannot write " + path + ": the write failed"};
    }
    return engine::Status::Success();
}

}  // namespace render
