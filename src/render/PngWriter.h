#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Result.h"
#include "render/Bitmap.h"

namespace render {

// Writes images as PNG: 8-bit RGBA or RGB, rows top-down, filter type 0, one IDAT chunk.
class PngWriter {
public:
    enum class Channels { Rgb, Rgba };

    // The whole file in memory.
    static engine::Result<std::vector<uint8_t>> Encode(const Bitmap& image,
                                                       Channels channels = Channels::Rgb);
    // The error names the path and the reason.
    static engine::Status Write(const std::string& path, const Bitmap& image,
                                Channels channels = Channels::Rgb);
};

}  // namespace render
