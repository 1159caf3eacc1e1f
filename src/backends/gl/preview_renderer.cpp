// Previews: a tree drawn by its own GlRenderer into a 4x multisampled target, resolved, read
// back and turned into a straight-alpha texture (optionally over a soft round background).

#include <algorithm>
#include <cmath>

#include "backends/gl/gl_renderer.h"
#include "engine/render/preview.h"
#include "engine/runtime/app.h"
#include "engine/scene/camera.h"

namespace Kelvara {

namespace {

constexpr int kSamples = 4;

// Composites the rendered picture (premultiplied after the resolve) over the background and
// stores straight alpha, as the UI expects of a texture.
void FinishPixels(std::vector<uint32_t>& texels, int w, int h, const PreviewCamera& camera) {
    const Rgba bg = camera.background;
    const float cx = 0.5f * float(w), cy = 0.5f * float(h);
    const float radius = 0.5f * float(std::min(w, h));
    const float edge = std::max(1.5f, radius * 0.04f);  // the disc's soft rim
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t& t = texels[size_t(y) * size_t(w) + size_t(x)];
            Rgba c = Texture::Unpack(t);  // colour already weighted by coverage
            float bgAlpha = bg.a;
            if (camera.roundBackground) {
                const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                bgAlpha *= std::clamp((radius - d) / edge, 0.0f, 1.0f);
            }
            const float a = c.a + bgAlpha * (1.0f - c.a);
            Vec3 rgb = Vec3(c) + Vec3(bg) * bgAlpha * (1.0f - c.a);
            if (a > 1e-4f)
                rgb /= a;
            t = Texture::Pack(Rgba(glm::clamp(rgb, Vec3(0), Vec3(1)), a));
        }
    }
}

}  // namespace

GlPreviewRenderer::~GlPreviewRenderer() {
    renderer_.reset();
    target_.Delete();
}

std::shared_ptr<Texture> GlPreviewRenderer::Render(const std::vector<const SceneObject*>& roots,
                                                   const PreviewCamera& camera, int width,
                                                   int height) {
    if (failed_)
        return nullptr;
    if (!renderer_) {
        renderer_ = std::make_unique<GlRenderer>();
        std::string error;
        if (!renderer_->Init(&error)) {
            Log::Write("preview: " + error + "; pictures fall back to plain sprites");
            failed_ = true;
            renderer_.reset();
            return nullptr;
        }
    }
    if (!target_.Make(width, height, kSamples)) {
        Log::Write("preview: no " + std::to_string(width) + "x" + std::to_string(height) +
                   " frame buffer; this picture falls back to a plain sprite");
        return nullptr;
    }

    // The same view and projection as the game camera, so a preview looks like the room does.
    auto camObj = SceneObject::CreateTemplate("PreviewCamera");
    Camera& cam = camObj->AddComponent<Camera>();
    cam.fieldOfView = camera.fieldOfView;
    cam.nearClipPlane = camera.nearClipPlane;
    cam.farClipPlane = camera.farClipPlane;
    Transform& t = camObj->GetTransform();
    t.SetPosition(camera.position);
    if (glm::length(camera.target - camera.position) > 1e-6f)
        t.LookAt(camera.target, camera.up);
    const float aspect = float(width) / float(height);

    glBindFramebuffer(GL_FRAMEBUFFER, target_.GetDrawFramebuffer());
    renderer_->RenderTrees(roots, cam.GetViewMatrix(), cam.GetProjectionMatrix(aspect),
                           camera.position, Rgba(0, 0, 0, 0), width, height);
    target_.Resolve();
    auto texture = std::make_shared<Texture>(width, height, Rgba(0, 0, 0, 0));
    std::vector<uint32_t>& texels = texture->EditPixels();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.GetResolvedFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Rows come bottom first, as the texture stores them; r lands in the lowest byte.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The trees are gone once drawn: keep no GPU copies of its meshes keyed by stale pointers.
    renderer_->ReleaseCaches();
    FinishPixels(texels, width, height, camera);
    return texture;
}

}  // namespace Kelvara
