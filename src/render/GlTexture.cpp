/*
 * Keeps one GL texture name and fills it from a CPU bitmap. Upload creates the name on first use
 * and reuses it afterwards, so an object can be refilled at another size; Bind then attaches it to
 * a unit for drawing. Name 0 means no texture, and a move zeroes the source so that a name is
 * deleted only once.
 */
#include "render/GlTexture.h"

#include <cstring>
#include <vector>

namespace render {

GlTexture::~GlTexture() {
    if (m_id != 0) {
        glDeleteTextures(1, &m_id);
    }
}

GlTexture::GlTexture(GlTexture&& other) noexcept
    : m_id(other.m_id), m_width(other.m_width), m_height(other.m_height) {
    other.m_id = 0;
}

GlTexture& GlTexture::operator=(GlTexture&& other) noexcept {
    if (this != &other) {
        if (m_id != 0) {
            glDeleteTextures(1, &m_id);
        }
        m_id = other.m_id;
        m_width = other.m_width;
        m_height = other.m_height;
        other.m_id = 0;
    }
    return *this;
}

void GlTexture::Upload(const Bitmap& bitmap, Filter filter, Wrap wrap) {
    // An empty bitmap leaves the current texture and its recorded size untouched.
    if (bitmap.Empty()) {
        return;
    }
    if (m_id == 0) {
        glGenTextures(1, &m_id);
    }
    m_width = bitmap.width;
    m_height = bitmap.height;
    const size_t row = static_cast<size_t>(bitmap.width) * 4;
    std::vector<uint8_t> flipped(bitmap.rgba.size());
    for (int y = 0; y < bitmap.height; ++y) {
        // With a height of 4, source row 0 lands in row 3 and source row 3 in row 0.
        std::memcpy(&flipped[static_cast<size_t>(bitmap.height - 1 - y) * row],
                    &bitmap.rgba[static_cast<size_t>(y) * row], row);
    }
    glBindTexture(GL_TEXTURE_2D, m_id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bitmap.width, bitmap.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, flipped.data());
    // Magnification has no mipmap modes, so LinearMipmaps uses plain GL_LINEAR here.
    GLint mag = filter == Filter::Nearest ? GL_NEAREST : GL_LINEAR;
    GLint min = filter == Filter::Nearest  ? GL_NEAREST
                : filter == Filter::Linear ? GL_LINEAR
                                           : GL_LINEAR_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    GLint w = wrap == Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    // This must follow glTexImage2D, since the smaller levels are computed from level 0.
    if (filter == Filter::LinearMipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
}

void GlTexture::Bind(int unit) const {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, m_id);
}

}  // namespace render
