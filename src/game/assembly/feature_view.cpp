#include "game/assembly/feature_view.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/physics/physics.h"
#include "game/assembly/feature_templates.h"
#include "game/head/placeable_view.h"
#include "game/steps/placeable_row.h"

namespace Kelvara {

namespace {

// The tile of a slot: a little smaller than the gap between slots, and as far behind the item
// as the designer's row slide keeps it.
constexpr float kTileSize = 0.5f;
constexpr float kTileBehind = PlaceableRow::kTileBehind;
// A nose sits a little smaller in its slot and grows to its placed size when held.
constexpr float kNoseStartScale = 1.0f;
constexpr float kNosePlacedScale = 1.35f;
// How much of its tile an item may cover in its slot.
constexpr float kTileFill = 0.88f;
// How far the guarding colliders reach beyond the feature's parts.
constexpr float kGuardMargin = 0.02f;

// The box around every mesh under `part`, in the coordinates of `frame`.
bool PartBounds(const SceneObject& part, const Transform& frame, Vec3& lo, Vec3& hi) {
    bool any = false;
    std::vector<MeshFilter*> filters;
    part.GetComponentsInChildren<MeshFilter>(filters, true);
    for (const MeshFilter* f : filters) {
        const Mesh* mesh = f->GetMesh();
        if (mesh == nullptr)
            continue;
        const Bounds b = mesh->GetBounds();
        const Mat4 toFrame =
            frame.GetWorldToLocalMatrix() * f->GetTransform().GetLocalToWorldMatrix();
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 p = Vec3(toFrame * Vec4(b.GetCorner(corner), 1.0f));
            lo = any ? glm::min(lo, p) : p;
            hi = any ? glm::max(hi, p) : p;
            any = true;
        }
    }
    return any;
}

// A disabled box around `part`, on a child of its own so the step end can move it to the
// placed-item layer without touching the rest of the feature.
Collider* AddGuard(SceneObject& part, const char* name) {
    Vec3 lo(0), hi(0);
    SceneObject& guard = part.CreateChild(name);
    if (!PartBounds(part, guard.GetTransform(), lo, hi))
        return nullptr;
    auto& box = guard.AddComponent<BoxCollider>();
    box.center = 0.5f * (lo + hi);
    box.size = (hi - lo) + Vec3(2 * kGuardMargin);
    box.SetEnabled(false);
    return &box;
}

// The node whose scale is the item's size: the nose's body, or for the other kinds a node made
// here that takes over everything the feature built on its root.
SceneObject* ScaledBody(SceneObject& root, const FeatureParts& parts) {
    if (parts.kind == PlaceableType::nose) {
        Transform* body = root.GetTransform().Find("NoseBody");
        return body != nullptr ? &body->GetGameObject() : nullptr;
    }
    std::vector<Transform*> built = root.GetTransform().GetChildren();
    SceneObject& body = root.CreateChild("Body");
    for (Transform* child : built)
        child->SetParent(&body.GetTransform(), true);
    return &body;
}

// In its slot every item shows whole on its tile, with a margin: a pair of eyes or of ears is
// wider than a slot at the size it has on a head. It grows to that size when it is picked up
// and shrinks back when it returns to its slot.
void FitInTile(SceneObject& root, SceneObject* body, const FeatureParts& parts,
               PlayceableView& view) {
    if (body == nullptr)
        return;
    const bool nose = parts.kind == PlaceableType::nose;
    const float placed = nose ? kNosePlacedScale : 1.0f;
    Vec3 lo(0), hi(0);
    float fit = nose ? kNoseStartScale : 1.0f;
    if (PartBounds(*body, root.GetTransform(), lo, hi)) {
        const float size = std::max(hi.x - lo.x, hi.y - lo.y);
        // Measured at the size the body was built at: the nose's is its placed size.
        const float built = nose ? kNosePlacedScale : 1.0f;
        if (size > 0)
            fit = std::min(fit, kTileFill * kTileSize * built / size);
    }
    view.needToScale = true;
    view.objectToScale = body;
    view.startScale = fit;
    view.placedScale = placed;
    body->GetTransform().SetLocalScale(Vec3(fit));
}

}  // namespace

void AddPlayceableView(SceneObject& root, const FeatureParts& parts) {
    PlayceableView& view = root.AddComponent<PlayceableView>();
    view.index = parts.index;
    view.zDelta = parts.zDelta;
    view.renderers = parts.renderers;
    view.brows = parts.brows;
    view.browInd = 0;
    view.leftEar = parts.leftEar;
    view.rightEar = parts.rightEar;
    // Before the guards: they keep the placed size whatever the body's scale in the slot.
    SceneObject* body = ScaledBody(root, parts);

    if (parts.kind == PlaceableType::ears) {
        for (SceneObject* ear : {parts.leftEar, parts.rightEar})
            if (ear != nullptr)
                if (Collider* c = AddGuard(*ear, "AfterPlace"))
                    view.afterPlaceColliders.push_back(c);
    } else if (Collider* c = AddGuard(root, "AfterPlace")) {
        view.afterPlaceColliders.push_back(c);
    }

    FitInTile(root, body, parts, view);

    // Picked by a box as big as the tile: the row is small on screen.
    auto& col = root.AddComponent<BoxCollider>();
    col.size = Vec3(kTileSize, kTileSize, 0.3f);
    col.center = Vec3(0, 0, 0.05f);
    view.col = &col;

    SceneObject& tile = root.CreateChild("SquareBG");
    tile.GetTransform().SetLocalPosition(Vec3(0, 0, kTileBehind));
    tile.AddComponent<MeshFilter>(std::make_shared<Mesh>(
        MeshShapes::BuildRoundedBox(Vec3(kTileSize, kTileSize, 0.03f), 0.06f, 4)));
    Material m("SquareBG", Rgba(1.0f, 0.97f, 0.9f, 1));
    m.SetSmoothness(0.5f);
    tile.AddComponent<MeshRenderer>(std::vector<Material>{m});
    view.squareBG = &tile;
}

}  // namespace Kelvara
