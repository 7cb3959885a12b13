/*
 * Keeps rendered labels in a list ordered by last use, with a hash index into it. Get returns a
 * stored label or renders, uploads and inserts a new one, and either way moves it to the front and
 * stamps it with the current frame. Entries leave only through Evict, which BeginFrame, DropUnused
 * and the destructor call on the tail. Get itself evicts nothing, so the images it returned stay
 * valid until one of those runs.
 */
#include "render/TextCache.h"

namespace render {

size_t TextCache::KeyHash::operator()(const KeyView& k) const {
    size_t h = std::hash<std::string_view>()(k.text);
    for (int v : {k.pixelSize, k.maxWidth, k.align}) {
        // Mixing in the shifted hash makes the order count, so size 12 with width 20 tends to hash
        // differently from size 20 with width 12.
        h ^= std::hash<int>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    return h;
}

TextCache::TextCache(TextRasterizer& rasterizer, Upload upload, Release release, size_t maxEntries,
                     size_t maxBytes)
    : m_rasterizer(&rasterizer),
      m_upload(std::move(upload)),
      m_release(std::move(release)),
      m_maxEntries(maxEntries),
      m_maxBytes(maxBytes) {}

TextCache::~TextCache() {
    while (!m_lru.empty()) {
        Evict(std::prev(m_lru.end()));
    }
}

void TextCache::Evict(List::iterator it) {
    // Must come before the list erase: the key stored in the index views the entry's own string.
    m_index.erase(KeyView{it->text, it->pixelSize, it->maxWidth, it->align});
    m_bytes -= static_cast<size_t>(it->image.width) * it->image.height * 4;
    if (it->image.texture != 0 && m_release) {
        m_release(it->image.texture);
    }
    m_lru.erase(it);
}

void TextCache::BeginFrame() {
    ++m_frame;
    while (!m_lru.empty() && (m_lru.size() > m_maxEntries || m_bytes > m_maxBytes)) {
        auto last = std::prev(m_lru.end());
        // When frame 10 has just ended, m_frame is 11: an entry stamped 10 stops the loop, one
        // stamped 9 goes. The cache can therefore stay above its bounds.
        if (last->lastFrame + 1 >= m_frame) {
            break;  // everything left was drawn in the frame just ended: keep it
        }
        Evict(last);
    }
}

size_t TextCache::DropUnused() {
    size_t dropped = 0;
    // Most recently drawn first: the unused ones are a tail of the list.
    while (!m_lru.empty() && std::prev(m_lru.end())->lastFrame != m_frame) {
        Evict(std::prev(m_lru.end()));
        ++dropped;
    }
    return dropped;
}

const TextCache::Image* TextCache::Get(std::string_view text, int pixelSize, int maxWidth,
                                       TextLineAlign align) {
    if (text.empty() || pixelSize <= 0) {
        return nullptr;
    }
    if (maxWidth < 0) {
        maxWidth = 0;
    }
    KeyView key{text, pixelSize, maxWidth, static_cast<int>(align)};
    auto found = m_index.find(key);
    if (found != m_index.end()) {
        List::iterator it = found->second;
        it->lastFrame = m_frame;
        m_lru.splice(m_lru.begin(), m_lru, it);
        return it->image.width > 0 ? &it->image : nullptr;
    }

    // The key only shapes the image where it matters: one-line labels that fit ignore the
    // limit and the alignment when they are rendered (but are still cached under them).
    bool multiLine = text.find('\n') != std::string_view::npos;
    int wrap = 0;
    // A one-line label 80 pixels wide under a limit of 100 keeps wrap at 0; one of 150 gets 100.
    if (maxWidth > 0 && (multiLine || m_rasterizer->MeasureWidth(text, pixelSize) > maxWidth)) {
        wrap = maxWidth;
    }
    Bitmap bitmap = m_rasterizer->Render(text, pixelSize, wrap, align);
    ++m_renders;

    Entry e;
    e.text = std::string(text);
    e.pixelSize = pixelSize;
    e.maxWidth = maxWidth;
    e.align = static_cast<int>(align);
    e.lastFrame = m_frame;
    // An empty bitmap is stored as well, with width 0, so later requests return null without
    // rendering again.
    if (!bitmap.Empty()) {
        e.image.width = bitmap.width;
        e.image.height = bitmap.height;
        e.image.texture = m_upload ? m_upload(bitmap) : 0;
    }
    m_lru.push_front(std::move(e));
    List::iterator it = m_lru.begin();
    // The key is made from the entry in its final place, since the caller's text may not outlive
    // the call and moving a string can change where its characters are.
    m_index.emplace(KeyView{it->text, it->pixelSize, it->maxWidth, it->align}, it);
    m_bytes += static_cast<size_t>(it->image.width) * it->image.height * 4;
    return it->image.width > 0 ? &it->image : nullptr;
}

}  // namespace render
