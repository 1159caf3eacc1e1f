/*
 * Makes an offscreen target whose drawing goes to a multisampled buffer when the driver grants
 * one, with Resolve copying its colour into a plain buffer. Make picks the path and falls back to
 * the plain one. MakePlain runs before MakeMultisampled, which takes its size from width_ and
 * height_. Delete zeroes the names it frees, and Make, Resolve and Delete read those zeros as
 * nothing made.
 */
#include "backends/gl/gl_render_target.h"

#include <algorithm>

namespace Kelvara {

bool GlRenderTarget::Make(int width, int height, int samples) {
    if (resolveFbo_ != 0 && width == width_ && height == height_ && samples == samples_)
        return true;
    Delete();
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const int usable = std::min(samples, int(maxSamples));
    // Depth belongs to the buffer that is drawn into, so the plain one gets it only when no
    // multisampled one follows.
    bool made = MakePlain(width, height, usable <= 1);
    if (made && usable > 1 && !MakeMultisampled(usable)) {
        // The first plain buffer has no depth, so everything is dropped and made again with it.
        Delete();
        made = MakePlain(width, height, true);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!made) {
        Delete();
        return false;
    }
    width_ = width;
    height_ = height;
    // Stores the count asked for, not the usable one: with 8 asked and 4 allowed, the next Make
    // with 8 still matches and keeps the target.
    samples_ = samples;
    return true;
}

// The resolved colour buffer; it carries the depth buffer too when nothing is multisampled.
bool GlRenderTarget::MakePlain(int width, int height, bool withDepth) {
    glGenFramebuffers(1, &resolveFbo_);
    glGenRenderbuffers(1, &resolveColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    if (withDepth) {
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    width_ = width;
    height_ = height;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool GlRenderTarget::MakeMultisampled(int samples) {
    glGenFramebuffers(1, &msaaFbo_);
    glGenRenderbuffers(1, &msaaColor_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width_,
                                     height_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GlRenderTarget::Delete() {
    // Nothing made, no GL call: an emptied target may outlive its context.
    if (resolveFbo_ == 0 && msaaFbo_ == 0 && resolveColor_ == 0 && msaaColor_ == 0 && depth_ == 0)
        return;
    GLuint fbos[] = {msaaFbo_, resolveFbo_};
    glDeleteFramebuffers(2, fbos);
    GLuint rbs[] = {msaaColor_, depth_, resolveColor_};
    glDeleteRenderbuffers(3, rbs);
    msaaFbo_ = resolveFbo_ = msaaColor_ = depth_ = resolveColor_ = 0;
    width_ = height_ = samples_ = 0;
}

void GlRenderTarget::Resolve() {
    if (msaaFbo_ == 0)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // Colour only, between equal rectangles as a multisample resolve requires. Both framebuffers
    // stay bound afterwards.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
}

}  // namespace Kelvara
