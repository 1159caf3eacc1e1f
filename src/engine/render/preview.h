#pragma once
// Pictures of object trees drawn by the real renderer into a CPU texture: the task picture of
// a level is its target head rendered this way, never hand-drawn.
//
// Implemented: [x] a detached tree (no scene) through a small look-at camera  [x] transparent or
//              soft round background  [x] headless: no picture (nullptr), the caller falls back
//
// The back end that owns a GPU registers a renderer with SetPreviewRenderer while it lives;
// without one RenderPreview returns nullptr. The tree is only read, and it need not belong to
// any scene (its behaviours never run). Rendering happens on the frame thread, at the call.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/math.h"
#include "engine/geom/mesh.h"
#include "engine/geom/texture.h"  // Required for: Texture

namespace Kelvara {

class SceneObject;

struct PreviewCamera {
    Vec3 position{0, 0, -3};
    Vec3 target{0, 0, 0};
    Vec3 up{0, 1, 0};
    float fieldOfView = 30.0f;  // vertical, degrees
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    // Behind the tree: fully transparent by default. With roundBackground the colour fills a
    // soft-edged disc that touches the picture's edges, and the corners stay transparent.
    Rgba background{0, 0, 0, 0};
    bool roundBackground = false;
};

// (roots, camera, width, height) -> the picture, row 0 at the bottom, straight (not
// premultiplied) alpha; nullptr when it cannot be drawn. Several roots draw as one picture
// (detached trees cannot be parented under one another).
using PreviewRenderer = std::function<std::shared_ptr<Texture>(
    const std::vector<const SceneObject*>&, const PreviewCamera&, int, int)>;

namespace Preview {
inline PreviewRenderer& Slot() {
    static PreviewRenderer renderer;
    return renderer;
}
}  // namespace Preview

// The back end that can draw sets it (and clears it with nullptr before its GPU goes away).
inline void SetPreviewRenderer(PreviewRenderer renderer) {
    Preview::Slot() = std::move(renderer);
}
inline bool HasPreviewRenderer() {
    return static_cast<bool>(Preview::Slot());
}

// Sizes are clamped to 1..2048. nullptr in headless runs (no renderer registered).
inline std::shared_ptr<Texture> RenderPreview(const std::vector<const SceneObject*>& roots,
                                              const PreviewCamera& camera, int width, int height) {
    if (!Preview::Slot())
        return nullptr;
    auto clampSize = [](int s) { return s < 1 ? 1 : (s > 2048 ? 2048 : s); };
    return Preview::Slot()(roots, camera, clampSize(width), clampSize(height));
}
inline std::shared_ptr<Texture> RenderPreview(const SceneObject& root, const PreviewCamera& camera,
                                              int width, int height) {
    return RenderPreview(std::vector<const SceneObject*>{&root}, camera, width, height);
}

}  // namespace Kelvara
