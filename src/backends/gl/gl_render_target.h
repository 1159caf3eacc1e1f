#pragma once
// A frame buffer of a fixed size to draw into: multisampled where the driver allows, resolved
// into a plain colour buffer that is read back or scaled into a window. The GL context that
// was current when it was made must be current when it is remade or deleted.

#include <GLES3/gl3.h>

namespace Kelvara {

class GlRenderTarget {
public:
    GlRenderTarget() = default;
    ~GlRenderTarget() { Delete(); }
    GlRenderTarget(const GlRenderTarget&) = delete;
    GlRenderTarget& operator=(const GlRenderTarget&) = delete;

    // A colour and depth target of width x height; samples <= 1 draws straight into the
    // resolved buffer. Multisampling is a nicety: a driver that refuses it gets a plain target.
    // False when not even that can be made. Remaking at the same size keeps the target.
    bool Make(int width, int height, int samples);
    void Delete();

    // Where the frame is drawn.
    GLuint GetDrawFramebuffer() const { return msaaFbo_ != 0 ? msaaFbo_ : resolveFbo_; }
    // The finished picture, once Resolve ran.
    GLuint GetResolvedFramebuffer() const { return resolveFbo_; }
    // Copies the multisampled picture into the resolved buffer (nothing to copy without one).
    void Resolve();

private:
    bool MakePlain(int width, int height, bool withDepth);
    bool MakeMultisampled(int samples);

    int width_ = 0, height_ = 0, samples_ = 0;
    GLuint msaaFbo_ = 0, msaaColor_ = 0, depth_ = 0, resolveFbo_ = 0, resolveColor_ = 0;
};

}  // namespace Kelvara
