#pragma once

#include "render/Gl.h"
#include "render/Viewport.h"

namespace render {

// The colour and depth target the 3D view draws into when it is drawn at another resolution
// than the viewport or multisampled: a multisampled pair of renderbuffers when `samples` > 0,
// always a single-sampled colour texture (drawn into without MSAA, the resolve step with it).
class OffscreenTarget {
public:
    OffscreenTarget() = default;
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // (Re)creates the buffers when the size or the sample count changed. Leaves the default
    // framebuffer bound.
    void Ensure(int width, int height, int samples);
    // Binds the framebuffer to draw into and sets the viewport over all of it.
    void Bind() const;
    // Resolves the samples and scales the picture into `target` of the default framebuffer.
    // Leaves the read and draw framebuffer bindings as they end up; the caller rebinds.
    void BlitTo(const Viewport& target) const;

private:
    void Release();

    int m_width = 0;
    int m_height = 0;
    int m_samples = -1;
    GLuint m_msFbo = 0, m_msColor = 0, m_msDepth = 0;
    GLuint m_fbo = 0, m_fboColor = 0, m_fboDepth = 0;
};

}  // namespace render
