/*
 * Samples the unpainted texels of the current face view, keeps those that face the camera and land
 * on the screen, and counts them in a grid of square screen cells. The fullest cell becomes the
 * patch, and its point is the mean of the samples in it, not the cell's centre.
 */
#include "game/debug/unpainted_patch.h"

#include <algorithm>
#include <vector>

#include "engine/geom/paint.h"
#include "engine/physics/physics.h"
#include "engine/scene/camera.h"
#include "game/head/face.h"
#include "game/state/game_data.h"

namespace Kelvara {

namespace {

// Patches are squares of this share of the screen's height: about a brush spot on the head.
constexpr float kCellShare = 1.0f / 24.0f;
// A texel whose outward direction turns further from the camera than this is seen edge-on, and
// the spray cannot reach it from the front.
constexpr float kFacingCos = 0.2f;
// Every n-th texel is enough to find a patch.
constexpr size_t kTexelStride = 3;

}  // namespace

std::optional<UnpaintedPatch> FindUnpaintedPatch() {
    const GameData& data = GameData::Instance();
    FaceView* view = data.CurFace != nullptr ? data.CurFace->CurView : nullptr;
    const Camera* cam = Camera::Main();
    if (view == nullptr || cam == nullptr || view->meshCol == nullptr)
        return std::nullopt;
    Paintable* paint = view->GetGameObject().GetComponent<Paintable>();
    if (paint == nullptr || !paint->GetSurface().IsBuilt() || paint->GetTexture() == nullptr)
        return std::nullopt;
    const PaintSurface& surface = paint->GetSurface();
    const std::vector<uint32_t>& pixels = paint->GetTexture()->GetPixels();
    const uint32_t clear = Texture::Pack(paint->GetClearColor());
    const Transform& t = view->GetTransform();
    const Vec3 centre = view->meshCol->GetBounds().center;
    const Vec3 eye = cam->GetTransform().GetPosition();
    const Vec2 screen = Camera::GetScreenSize();
    const float cell = std::max(1.0f, screen.y * kCellShare);
    // The extra column and row hold the cut-off cells at the edge: a width of 1080 with cells of
    // 80 gives 13 + 1 = 14 columns. A point at (250, 170) then falls in column 3, row 2, cell 2 *
    // 14 + 3 = 31.
    const int cols = static_cast<int>(screen.x / cell) + 1,
              rows = static_cast<int>(screen.y / cell) + 1;
    std::vector<int> count(size_t(cols * rows), 0);
    std::vector<Vec2> sum(count.size(), Vec2(0, 0));
    const size_t n = surface.GetTexelCount();
    int seen = 0;
    for (size_t i = 0; i < n; i += kTexelStride) {
        const uint32_t texel = surface.GetTexelIndex(i);
        if (texel >= pixels.size() || pixels[texel] != clear)
            continue;
        const Vec3 p = t.TransformPoint(surface.GetPoint(i));
        const Vec3 out = p - centre, toEye = eye - p;
        const float lengths = glm::length(out) * glm::length(toEye);
        // The direction from the bounds' centre stands in for the surface normal. Scaling the
        // limit by both lengths saves normalising; a cosine of 0.2 is about 78 degrees.
        if (lengths <= 0 || glm::dot(out, toEye) < kFacingCos * lengths)
            continue;
        const Vec3 s = cam->WorldToScreenPoint(p);
        if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x >= screen.x || s.y >= screen.y)
            continue;
        const size_t c = size_t(int(s.y / cell) * cols + int(s.x / cell));
        ++count[c];
        sum[c] += Vec2(s.x, s.y);
        ++seen;
    }
    if (seen == 0)
        return std::nullopt;
    const size_t best = size_t(std::max_element(count.begin(), count.end()) - count.begin());
    // Rounds up to the number of texels sampled: 10 texels at stride 3 are 0, 3, 6 and 9, and (10
    // + 2) / 3 = 4.
    const float all = static_cast<float>((n + kTexelStride - 1) / kTexelStride);
    UnpaintedPatch patch;
    // At least one sample was counted, so the fullest cell is not empty and the division holds.
    patch.screen = sum[best] / static_cast<float>(count[best]);
    patch.share = static_cast<float>(count[best]) / all;
    patch.seen = static_cast<float>(seen) / all;
    return patch;
}

}  // namespace Kelvara
