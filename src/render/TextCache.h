#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "render/TextRasterizer.h"

namespace render {

// Rendered labels by (text, pixel size, width limit, line alignment), uploaded once and reused
// while they are drawn. Colour is not part of the key: it is applied when drawing.
//
// Labels that change every frame (countdowns, coin counters) add an entry per value, so the
// least recently drawn entries go once the cache holds more than its bound, but never one
// drawn in the current frame (its texture may already sit in the frame's batch).
class TextCache {
public:
    // A rendered label: the texture handle the uploader gave and its size in pixels.
    struct Image {
        uint32_t texture = 0;
        int width = 0;
        int height = 0;
    };
    using Upload = std::function<uint32_t(const Bitmap&)>;
    using Release = std::function<void(uint32_t)>;

    TextCache(TextRasterizer& rasterizer, Upload upload, Release release, size_t maxEntries = 256,
              size_t maxBytes = 32u << 20);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Starts a frame: trims the cache to its bounds.
    void BeginFrame();
    // Drops every label not drawn since the last BeginFrame (memory is short); returns how
    // many went.
    size_t DropUnused();
    // The label, rendered on a miss: on one line when it fits maxWidth (pixels; <= 0 for no
    // limit) and has no '\n', else wrapped to maxWidth. Null for empty text.
    const Image* Get(std::string_view text, int pixelSize, int maxWidth, TextLineAlign align);

    size_t Size() const { return m_lru.size(); }
    size_t Bytes() const { return m_bytes; }
    size_t Renders() const { return m_renders; }

private:
    struct Entry {
        std::string text;
        int pixelSize = 0;
        int maxWidth = 0;
        int align = 0;
        Image image;
        uint64_t lastFrame = 0;
    };
    struct KeyView {
        std::string_view text;
        int pixelSize;
        int maxWidth;
        int align;
        bool operator==(const KeyView&) const = default;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(const KeyView& k) const;
    };
    using List = std::list<Entry>;

    void Evict(List::iterator it);

    TextRasterizer* m_rasterizer;
    Upload m_upload;
    Release m_release;
    size_t m_maxEntries;
    size_t m_maxBytes;
    // Most recently drawn first; the map's views point into the list's strings.
    List m_lru;
    std::unordered_map<KeyView, List::iterator, KeyHash> m_index;
    size_t m_bytes = 0;
    size_t m_renders = 0;
    uint64_t m_frame = 1;
};

}  // namespace render
