/*
 * Owns the off-screen framebuffers and copies their picture to the window. A frame calls Ensure
 * with the wanted size and sample count, then Bind, draws, and finally BlitTo. The sample count
 * stored by Ensure decides the path in the other two: above 0, drawing goes to the multisampled
 * framebuffer and must be resolved, otherwise it goes straight to the single-sampled one. GL calls
 * run in the destructor as well, so the context must still be current when the object dies.
 */
#include "render/OffscreenTarget.h"

#include "engine/Log.h"

namespace render {

OffscreenTarget::~OffscreenTarget() {
    Release();
}

void OffscreenTarget::Release() {
    // GL ignores the name 0 in these deletes, so this works before the first Ensure and when only
    // one of the two depth buffers was made.
    glDeleteFramebuffers(1, &m_msFbo);
    glDeleteRenderbuffers(1, &m_msColor);
    glDeleteRenderbuffers(1, &m_msDepth);
    glDeleteFramebuffers(1, &m_fbo);
    glDeleteTextures(1, &m_fboColor);
    glDeleteRenderbuffers(1, &m_fboDepth);
    // Zeroed so that a second Release cannot delete names GL may have handed out again.
    m_msFbo = m_msColor = m_msDepth = m_fbo = m_fboColor = m_fboDepth = 0;
}

void OffscreenTarget::Ensure(int width, int height, int samples) {
    // The sample count starts at -1, so a first call with 0 or more samples gets past this test.
    if (width == m_width && height == m_height && samples == m_samples) {
        return;
    }
    Release();
    m_width = width;
    m_height = height;
    m_samples = samples;
    // With multisampling, depth testing happens here, so this framebuffer carries the depth buffer
    // and the single-sampled one below receives colour alone.
    if (samples > 0) {
        glGenFramebuffers(1, &m_msFbo);
        glGenRenderbuffers(1, &m_msColor);
        glGenRenderbuffers(1, &m_msDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, m_msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width,
                                         height);
        glBindFramebuffer(GL_FRAMEBUFFER, m_msFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_msColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_msDepth);
    }
    glGenFramebuffers(1, &m_fbo);
    glGenTextures(1, &m_fboColor);
    glBindTexture(GL_TEXTURE_2D, m_fboColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has one level and the default minifying filter expects mipmaps, which would make
    // it incomplete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_fboColor, 0);
    if (samples == 0) {
        glGenRenderbuffers(1, &m_fboDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_fboDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_fboDepth);
    }
#ifndef NDEBUG
    // Checks the framebuffer that Bind will select, in debug builds; an incomplete one is logged
    // and execution goes on.
    glBindFramebuffer(GL_FRAMEBUFFER, samples > 0 ? m_msFbo : m_fbo);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        engine::Log::Error("OffscreenTarget: the off-screen target is incomplete");
    }
#endif
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void OffscreenTarget::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, m_samples > 0 ? m_msFbo : m_fbo);
    // The viewport is GL state apart from the framebuffer binding, so it has to be set to the
    // target's own size here.
    glViewport(0, 0, m_width, m_height);
}

// Takes one or two blits. A 1280x720 multisampled picture shown at 1920x1080 is first resolved at
// 1280x720 into the texture, then stretched; at equal sizes on desktop the resolve goes directly
// to the window. Without samples, the stretch alone runs.
void OffscreenTarget::BlitTo(const Viewport& target) const {
    GLuint source = m_fbo;
    if (m_samples > 0) {
#ifdef __EMSCRIPTEN__
        // WebGL resolves samples only into a buffer of the same format at the same place; the
        // page's canvas has no alpha and the game area sits between bars.
        const bool sameSize = false;
#else
        const bool sameSize = m_width == target.width && m_height == target.height;
#endif
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_msFbo);
        // GL does not let a multisampled blit change the size, so a picture that needs scaling
        // must pass through the single-sampled framebuffer first.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sameSize ? 0 : m_fbo);
        if (sameSize) {
            // Resolved straight into the viewport: nothing left to scale.
            glBlitFramebuffer(0, 0, m_width, m_height, target.x, target.y, target.x + m_width,
                              target.y + m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            // Marks the picture as delivered, so the scaling blit below is skipped.
            source = 0;
        } else {
            glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
        }
    }
    if (source != 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Linear filtering smooths the stretch; it is allowed here because the source is
        // single-sampled and colour is the only buffer copied.
        glBlitFramebuffer(0, 0, m_width, m_height, target.x, target.y, target.x + target.width,
                          target.y + target.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
}

}  // namespace render
