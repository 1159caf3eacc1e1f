/*
 * Projects the eight corners of a mesh's bounds to the screen and boxes them, then merges such
 * boxes over an object tree. TreeScreenRect starts one empty ScreenBox, and AddTree grows it by
 * reference on its way down through the children. One corner nearer than the near plane ends the
 * walk without a result.
 */
#include "engine/render/screen_bounds.h"

#include <algorithm>
#include <array>

#include "engine/geom/material.h"
#include "engine/geom/mesh.h"

namespace Kelvara {

namespace {

// Min and max corners grown over screen points.
struct ScreenBox {
    Vec2 min{0, 0}, max{0, 0};
    bool empty = true;

    void Add(Vec2 p) {
        // The first point replaces the zero corners, which would otherwise stretch the box to (0,
        // 0): adding (300, 200), then (250, 400) gives min (250, 200), max (300, 400).
        min = empty ? p : glm::min(min, p);
        max = empty ? p : glm::max(max, p);
        empty = false;
    }
    void Add(const ScreenRect& r) {
        Add(r.GetMin());
        Add(r.GetMax());
    }
    ScreenRect ToRect() const { return {min.x, min.y, max.x - min.x, max.y - min.y}; }
};

// False when some mesh of the tree reaches behind the camera.
bool AddTree(const SceneObject& obj, const Camera& camera, Vec2 screen, ScreenBox& box) {
    // Skips the whole branch, children included, but returns true, since false would discard the
    // entire tree's rectangle.
    if (!obj.IsActiveSelf() || obj.IsDestroyed())
        return true;
    // A masked-out layer hides just this object's own mesh; its children are still visited below.
    if ((camera.cullingMask >> obj.GetLayer()) & 1u) {
        const MeshRenderer* renderer = obj.GetComponent<MeshRenderer>();
        const MeshFilter* filter = obj.GetComponent<MeshFilter>();
        if (renderer != nullptr && renderer->IsEnabled() && renderer->GetMaterialCount() > 0 &&
            filter != nullptr && filter->GetMesh() != nullptr &&
            filter->GetMesh()->GetVertexCount() > 0) {
            const auto rect =
                MeshScreenRect(obj.GetTransform(), *filter->GetMesh(), camera, screen);
            if (!rect)
                return false;
            box.Add(*rect);
        }
    }
    for (const Transform* child : obj.GetTransform().GetChildren())
        if (!AddTree(child->GetGameObject(), camera, screen, box))
            return false;
    return true;
}

}  // namespace

std::optional<ScreenRect> MeshScreenRect(const Transform& obj, const Mesh& mesh,
                                         const Camera& camera, Vec2 screen) {
    // Measured from the positions: a deformer may have moved them since the box was stored.
    const Bounds bounds = Bounds::FromPoints(mesh.GetPositions());
    const Mat4 model = obj.GetLocalToWorldMatrix();
    ScreenBox box;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 s =
            camera.WorldToScreenPoint(Vec3(model * Vec4(bounds.GetCorner(corner), 1.0f)), screen);
        // Tests box corners, not vertices, so a mesh wholly in front can still fail when its
        // looser box crosses the plane.
        if (s.z < camera.nearClipPlane)
            return std::nullopt;
        box.Add(Vec2(s.x, s.y));
    }
    return box.ToRect();
}

std::optional<ScreenRect> TreeScreenRect(const SceneObject& root, const Camera& camera,
                                         Vec2 screen) {
    ScreenBox box;
    // Without the empty check, a tree that draws nothing would yield a zero-sized rectangle at (0,
    // 0).
    if (!AddTree(root, camera, screen, box) || box.empty)
        return std::nullopt;
    return box.ToRect();
}

}  // namespace Kelvara
