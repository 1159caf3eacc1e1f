// Paint textures on the GPU: the brush's strokes painted again on the texture's GPU copy, with
// a soft edge, instead of the texels the CPU stamp changed being sent. The CPU texture keeps
// its hard edge; the painted share is counted from it.

#include <chrono>

#include <glm/gtc/type_ptr.hpp>

#include "backends/gl/gl_renderer.h"
#include "engine/base/log.h"

namespace Kelvara {

static_assert(PaintStroke::kMaxSpheres == 32, "the stroke shader holds 32 centres");

void GlRenderer::DeleteGpuTexture(const GpuTexture& gpu) {
    glDeleteTextures(1, &gpu.id);
    glDeleteTextures(1, &gpu.points);
    glDeleteFramebuffers(1, &gpu.framebuffer);
}

void GlRenderer::UpdatePaintTextures() {
    const auto start = std::chrono::steady_clock::now();
    for (Paintable* paintable : PaintService::GetPaintables()) {
        Texture& texture = *paintable->GetTexture();
        auto it = textures_.find(&texture);
        const uint64_t strokes = paintable->GetStrokeCount();
        if (it == textures_.end() || it->second.id == 0) {
            TextureFor(texture);  // its first upload holds every stroke so far
            GpuTexture& gpu = textures_[&texture];
            gpu.strokes = strokes;
            paintable->SetStrokesRepainted(!gpu.cannotPaint);
            continue;
        }
        GpuTexture& gpu = it->second;
        gpu.lastUsed = frame_;
        if (CanPaintStrokes(*paintable, texture, gpu)) {
            PaintStrokes(*paintable, gpu);
            texture.TakeDirtyRects();  // the strokes marked none, and nothing else changed
            gpu.version = texture.GetVersion();
        } else if (HasUnmarkedStrokes(*paintable, gpu)) {
            // Texels changed that were never marked: the whole texture goes.
            texture.TakeDirtyRects();
            gpu.version = 0;
            UploadTexture(texture, {});
        } else {
            TextureFor(texture);  // changes marked as usual
        }
        gpu.strokes = strokes;
        paintable->SetStrokesRepainted(!gpu.cannotPaint);
    }
    stats_.paintMicros =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Whether the copy, as it is, becomes the texture by painting the new strokes: each was kept
// whole, follows the one before with no other change between, and is opaque (the copy blends
// colour, and keeps its alpha where a stroke is opaque). Makes what painting them needs (the
// points, the frame buffer) on the way.
bool GlRenderer::CanPaintStrokes(const Paintable& paintable, const Texture& texture,
                                 GpuTexture& gpu) {
    if (gpu.strokes == paintable.GetStrokeCount() || gpu.cannotPaint ||
        gpu.width != texture.GetWidth() || gpu.height != texture.GetHeight())
        return false;
    uint64_t version = gpu.version;
    for (uint64_t n = gpu.strokes + 1; n <= paintable.GetStrokeCount(); ++n) {
        const PaintStroke* stroke = paintable.GetStroke(n);
        if (stroke == nullptr || stroke->marked || !stroke->complete ||
            stroke->versionBefore != version || (stroke->color >> 24) != 0xffu)
            return false;
        // Points are made for the surface as it is now, so only for strokes painted on it.
        if (stroke->surfaceVersion != gpu.pointsVersion &&
            (stroke->surfaceVersion != paintable.GetSurfaceVersion() ||
             !MakePoints(paintable, gpu)))
            return false;
        version = stroke->versionAfter;
    }
    if (version != texture.GetVersion())
        return false;
    if (gpu.framebuffer == 0) {
        GLint bound = 0;  // the frame's own, bound again after
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glGenFramebuffers(1, &gpu.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, gpu.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu.id, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
        if (!complete) {
            Log::Write("renderer: a paint texture cannot be drawn into; it is uploaded instead");
            gpu.cannotPaint = true;
            return false;
        }
    }
    return true;
}

// Whether a stroke since the copy's last update left its texels unmarked (or is gone, and
// may have).
bool GlRenderer::HasUnmarkedStrokes(const Paintable& paintable, const GpuTexture& gpu) {
    for (uint64_t n = gpu.strokes + 1; n <= paintable.GetStrokeCount(); ++n) {
        const PaintStroke* stroke = paintable.GetStroke(n);
        if (stroke == nullptr || !stroke->marked)
            return true;
    }
    return false;
}

// The surface point of every texel, as the paintable's surface holds them now: false when that
// surface is not built. A texel just off the surface takes its neighbour's point: bilinear
// filtering at a chart's edge reads it, and it would otherwise show as a thin unpainted line.
bool GlRenderer::MakePoints(const Paintable& paintable, GpuTexture& gpu) {
    const PaintSurface& surface = paintable.GetSurface();
    const int w = gpu.width, h = gpu.height;
    if (!surface.IsBuilt() || surface.GetWidth() != w || surface.GetHeight() != h)
        return false;
    pointScratch_.assign(size_t(w) * size_t(h), glm::vec4(0));
    // Block by block: a block's texels are neighbours in the texture.
    const PaintSurface::BlockTexels* blocks = surface.GetBlocks();
    const PaintSurface::BlockPoints* points = surface.GetBlockPoints();
    const size_t total = pointScratch_.size();
    for (size_t b = 0; b < surface.GetBlockCount(); ++b)
        for (uint32_t k = 0; k < PaintSurface::kLanes; ++k)
            if ((blocks[b].lanes >> k & 1u) && blocks[b].first + k < total)
                pointScratch_[blocks[b].first + k] =
                    glm::vec4(points[b].x[k], points[b].y[k], points[b].z[k], 1.0f);
    // w = 2 marks a borrowed point, so borrowing goes one texel out and no further.
    static constexpr int kNear[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                        {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            glm::vec4& p = pointScratch_[size_t(y) * w + x];
            if (p.w != 0.0f)
                continue;
            for (const auto& d : kNear) {
                const int nx = x + d[0], ny = y + d[1];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                const glm::vec4& q = pointScratch_[size_t(ny) * w + nx];
                if (q.w == 1.0f) {
                    p = glm::vec4(Vec3(q), 2.0f);
                    break;
                }
            }
        }
    if (gpu.points == 0)
        glGenTextures(1, &gpu.points);
    glBindTexture(GL_TEXTURE_2D, gpu.points);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, gpu.width, gpu.height, 0, GL_RGBA, GL_FLOAT,
                 pointScratch_.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    stats_.textureUploadBytes += pointScratch_.size() * sizeof(glm::vec4);
    gpu.pointsVersion = paintable.GetSurfaceVersion();
    return true;
}

void GlRenderer::PaintStrokes(const Paintable& paintable, GpuTexture& gpu) {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, gpu.framebuffer);
    glViewport(0, 0, gpu.width, gpu.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour over what is there by the fade; alpha towards opaque by the same share.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const StrokeUniforms& u = strokeUniforms_;
    glUseProgram(strokeProgram_.Id());
    glUniform2f(u.size, float(gpu.width), float(gpu.height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu.points);
    glUniform1i(u.points, 0);
    glBindVertexArray(strokeVao_);
    glBindBuffer(GL_ARRAY_BUFFER, strokeVbo_);
    for (uint64_t n = gpu.strokes + 1; n <= paintable.GetStrokeCount(); ++n) {
        const PaintStroke& stroke = *paintable.GetStroke(n);
        if (stroke.rectCount == 0)
            continue;
        strokeVertices_.clear();
        for (int i = 0; i < stroke.rectCount; ++i) {
            const Texture::Rect& r = stroke.rects[i];
            const Vec2 a(float(r.x0), float(r.y0)), b(float(r.x1), float(r.y1));
            strokeVertices_.insert(strokeVertices_.end(),
                                   {a, Vec2(b.x, a.y), b, a, b, Vec2(a.x, b.y)});
        }
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(strokeVertices_.size() * sizeof(Vec2)),
                     strokeVertices_.data(), GL_STREAM_DRAW);
        const Rgba c = Texture::Unpack(stroke.color);
        glUniform3f(u.scale, stroke.scale.x, stroke.scale.y, stroke.scale.z);
        glUniform2f(u.fade, PaintStroke::InnerRadius(stroke.radius),
                    PaintStroke::OuterRadius(stroke.radius));
        glUniform3f(u.color, c.r, c.g, c.b);
        glUniform1i(u.capsule, stroke.isCapsule ? 1 : 0);
        glUniform3fv(u.start, 1, glm::value_ptr(stroke.capsuleStart));
        glUniform3fv(u.direction, 1, glm::value_ptr(stroke.capsuleDirection));
        glUniform1f(u.length, stroke.capsuleLength);
        glUniform1i(u.count, stroke.count);
        glUniform3fv(u.centres, stroke.count, glm::value_ptr(stroke.centres[0]));
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(strokeVertices_.size()));
        ++stats_.drawCalls;
        ++stats_.strokesPainted;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
}

bool GlRenderer::ReadBack(const Texture& texture, std::vector<uint32_t>* texels) {
    auto it = textures_.find(&texture);
    if (it == textures_.end() || it->second.id == 0)
        return false;
    const GpuTexture& gpu = it->second;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu.id, 0);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        texels->resize(size_t(gpu.width) * size_t(gpu.height));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, gpu.width, gpu.height, GL_RGBA, GL_UNSIGNED_BYTE, texels->data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    glDeleteFramebuffers(1, &fbo);
    return ok;
}

}  // namespace Kelvara
