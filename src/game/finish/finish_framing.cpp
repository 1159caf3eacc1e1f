#include "game/finish/finish_framing.h"

#include <algorithm>
#include <cmath>

#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/ui/ui.h"
#include "game/ui/screen_bands.h"

namespace Kelvara {

namespace {

// How much of the half width the character may use: a little air at the sides.
constexpr float kSideRoom = 0.92f;

void Grow(FinishFraming& f, bool& any, Vec3 p, float ball = 0) {
    const float r = std::sqrt(p.x * p.x + p.z * p.z) + ball;
    f.radius = any ? std::max(f.radius, r) : r;
    f.bottom = any ? std::min(f.bottom, p.y - ball) : p.y - ball;
    f.top = any ? std::max(f.top, p.y + ball) : p.y + ball;
    any = true;
}

// Every corner of every drawn mesh's box in the tree, through `toFrame`, to `visit`.
template <class Visit>
void ForEachCorner(const SceneObject& obj, const Mat4& toFrame, Visit&& visit) {
    if (!obj.IsActiveSelf() || obj.IsDestroyed())
        return;
    const MeshRenderer* renderer = obj.GetComponent<MeshRenderer>();
    const MeshFilter* filter = obj.GetComponent<MeshFilter>();
    if (renderer != nullptr && renderer->IsEnabled() && filter != nullptr &&
        filter->GetMesh() != nullptr && filter->GetMesh()->GetVertexCount() > 0) {
        // From the positions: the sculpted head's stored box may be older than its shape.
        const Bounds b = Bounds::FromPoints(filter->GetMesh()->GetPositions());
        const Mat4 m = toFrame * obj.GetTransform().GetLocalToWorldMatrix();
        for (int c = 0; c < 8; ++c) {
            const Vec3 local(c & 1 ? b.GetMax().x : b.GetMin().x,
                             c & 2 ? b.GetMax().y : b.GetMin().y,
                             c & 4 ? b.GetMax().z : b.GetMin().z);
            visit(Vec3(m * Vec4(local, 1.0f)));
        }
    }
    for (const Transform* child : obj.GetTransform().GetChildren())
        ForEachCorner(child->GetGameObject(), toFrame, visit);
}

}  // namespace

FinishFraming MeasureCharacter(std::initializer_list<const SceneObject*> trees,
                               std::initializer_list<const SceneObject*> arms,
                               const Transform& pivot) {
    FinishFraming f;
    bool any = false;
    const Mat4 toPivot = pivot.GetWorldToLocalMatrix();
    for (const SceneObject* tree : trees)
        if (tree != nullptr)
            ForEachCorner(*tree, toPivot, [&](Vec3 p) { Grow(f, any, p); });
    for (const SceneObject* arm : arms) {
        if (arm == nullptr)
            continue;
        const Vec3 shoulder = pivot.InverseTransformPoint(arm->GetTransform().GetPosition());
        float reach = 0;
        ForEachCorner(*arm, toPivot,
                      [&](Vec3 p) { reach = std::max(reach, glm::length(p - shoulder)); });
        Grow(f, any, shoulder, reach);
    }
    return f;
}

Vec3 FramedCameraPosition(const FinishFraming& reach, Vec3 cameraLocal, float fieldOfView,
                          Vec2 screen, Screen::SafeInsets insets) {
    if (screen.x <= 0 || screen.y <= 0)
        return cameraLocal;
    const float scale = Canvas::ScaleFactorFor(int(screen.x), int(screen.y));
    // The free band in normalised device y (-1 bottom, 1 top). The panels around it stand in
    // from the notch and the home bar, so the band is narrower by those.
    const float low =
        2 * (ScreenBands::kFinishFreeFromBottom * scale + insets.bottom) / screen.y - 1;
    const float high = 1 - 2 * (ScreenBands::kFinishFreeFromTop * scale + insets.top) / screen.y;
    const float tanV = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float tanH = tanV * screen.x / screen.y;
    // The character stands in the middle, so the wider of the side insets bounds both sides.
    const float sideShare = 1 - 2 * std::max(insets.left, insets.right) / screen.x;
    if (high <= low || tanV <= 0 || sideShare <= 0)
        return cameraLocal;
    // Heights are measured at the nearest the character comes to the camera in the turn, so the
    // front of a raised arm fits as well as its middle. The sides are the silhouette of the
    // circle the character turns in, seen from the axis' distance.
    const float depthForHeight = (reach.top - reach.bottom) / ((high - low) * tanV);
    const float side = tanH * kSideRoom * sideShare;
    const float distanceForWidth = reach.radius * std::sqrt(1 + 1 / (side * side));
    const Vec2 flat(cameraLocal.x, cameraLocal.z);
    const float now = glm::length(flat);
    const float distance = std::max(now, std::max(depthForHeight + reach.radius, distanceForWidth));
    const float nearest = distance - reach.radius;
    const float middle = 0.5f * (reach.top + reach.bottom);
    const float height = middle - 0.5f * (high + low) * tanV * nearest;
    const Vec2 dir = now > 1e-4f ? flat / now : Vec2(0, -1);
    return Vec3(dir.x * distance, height, dir.y * distance);
}

}  // namespace Kelvara
