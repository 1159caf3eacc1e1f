/*
 * Turns one catalogue entry into a head for one stage of a level: a lump of clay with its shadow,
 * glows and eyes hint, plus the parts that stage works with. The box and sculpt stages get a
 * modifier stack on the lump's mesh, while the paint stage gets a mesh collider, a paint layer and
 * its counter. Sculpt may add handles, one for each listed lattice point. FaceView on the root is
 * the shared hub: the builder stores pointers to the parts in it as they are made.
 */
#include "game/assembly/face_view_templates.h"

#include <memory>
#include <set>

#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/geom/mesh_deform.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/geom/paint.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "game/head/face.h"

namespace Kelvara {

namespace {

constexpr Rgba kClay{0.98f, 0.96f, 0.93f, 1.0f};
constexpr float kPointScale = 0.3f;  // the sculpting step grows the points back to this

// Hands back the pointer the filter was given, so the caller can attach a modifier stack or
// collider to the very mesh that is drawn.
std::shared_ptr<Mesh> AddMesh(SceneObject& obj, Mesh mesh) {
    auto shared = std::make_shared<Mesh>(std::move(mesh));
    obj.AddComponent<MeshFilter>(shared);
    return shared;
}

Material Clay(Rgba color) {
    Material m("Clay", color);
    m.SetSmoothness(0.1f);  // matte: the rim light does the shaping
    return m;
}

// A missing key is fine and yields the fallback, which is not itself checked against the range. A
// value that is present but wrong fails, sets the error and leaves out as it was.
bool ReadNumber(const Json::Value& entry, const char* key, float min, float max, float fallback,
                float& out, std::string& error) {
    auto it = entry.find(key);
    if (it == entry.end()) {
        out = fallback;
        return true;
    }
    if (!Json::ToNumber(*it, min, max)) {
        error = std::string("\"") + key + "\" must be a number from " + Json::FormatFloat(min) +
                " to " + Json::FormatFloat(max);
        return false;
    }
    out = it->get<float>();
    return true;
}

// A sculpting handle: a small sphere the finger grabs, its snap effect and its target marker.
bool AddDeformationPoint(SceneObject& root, FaceView& view, const Json::Value& p, size_t i,
                         std::set<int>& seen, std::string& error) {
    // The position in the entry's list, not the lattice index, because the index may be the very
    // thing that is wrong.
    const std::string where = "deformation point " + std::to_string(i);
    // An item that is not an object ends up at end() and fails like one without an index, so the
    // lookups further down only run on objects.
    auto index = p.is_object() ? p.find("index") : p.end();
    const std::optional<int64_t> at = index != p.end() ? Json::ToInteger(*index) : std::nullopt;
    // The range is checked on the 64-bit value, before the cast to int could cut a huge number
    // down to one that looks valid.
    if (!at || *at < 0 || *at >= FfdModifier::kPointCount) {
        error = where + ": \"index\" must be a lattice point 0..26";
        return false;
    }
    const int lattice = int(*at);
    // One handle per lattice point: the set spans the whole list, and the child names built from
    // the index stay unique because of it.
    if (!seen.insert(lattice).second) {
        error = where + ": a second point on lattice point " + std::to_string(lattice);
        return false;
    }
    std::vector<int> extra;
    if (auto list = p.find("pointsToMoveIndexes"); list != p.end()) {
        if (!list->is_array()) {
            error = where + ": \"pointsToMoveIndexes\" is not a list";
            return false;
        }
        for (const auto& k : *list) {
            const std::optional<int64_t> n = Json::ToInteger(k);
            if (!n || *n < 0 || *n >= FfdModifier::kPointCount) {
                error = where + ": \"pointsToMoveIndexes\" must hold lattice points 0..26";
                return false;
            }
            extra.push_back(int(*n));
        }
    }
    // Stays zero when the entry gives no offset.
    Vec3 offset(0);
    if (auto off = p.find("offset"); off != p.end()) {
        auto v = Json::ToVec3(*off);
        if (!v) {
            error = where + ": \"offset\" must be [x, y, z]";
            return false;
        }
        offset = *v;
    }
    // An absent key means the point can move. The type is checked here so that the get<bool>()
    // below meets nothing but a boolean.
    auto canMove = p.find("canMove");
    if (canMove != p.end() && !canMove->is_boolean()) {
        error = where + ": \"canMove\" must be true or false";
        return false;
    }

    // All checks on this item are done by now, so a refused item adds no child of its own.
    SceneObject& obj = root.CreateChild("DeformationPoint" + std::to_string(lattice));
    obj.SetLayer(Layers::DeformationPoints);
    obj.GetTransform().SetLocalScale(Vec3(kPointScale));
    obj.SetActive(false);  // shown by the step that sculpts
    auto& point = obj.AddComponent<FaceDeformationPoint>();
    point.index = lattice;
    point.pointsToMoveIndexes = std::move(extra);
    point.offset = offset;
    point.templateOffset = offset;
    point.canMove = canMove == p.end() || canMove->get<bool>();
    // 0.06 on screen at scale 0.3; the collider is a little larger so a finger finds it.
    AddMesh(obj, MeshShapes::BuildUvSphere(0.2f, 16, 10));
    Material dot("DeformationPoint", Rgba(1, 1, 1, 1));
    dot.SetSmoothness(0.6f);
    point.rend = &obj.AddComponent<MeshRenderer>(std::vector<Material>{dot});
    // In local units, like the meshes: scaled by 0.3 it reaches 0.09, half as far again as the
    // sphere's 0.06.
    obj.AddComponent<SphereCollider>().radius = 0.3f;

    SceneObject& effect = obj.CreateChild("ConnectEffect");
    effect.SetActive(false);
    AddMesh(effect, MeshShapes::BuildTorus(0.32f, 0.04f, 32, 6));
    effect.GetTransform().SetLocalEulerAngles(Vec3(90, 0, 0));  // the ring faces the camera
    Material glow("ConnectEffect", Rgba(0.55f, 1.0f, 0.6f, 0.9f));
    glow.SetTransparent(true);
    glow.SetUnlit(true);
    effect.AddComponent<MeshRenderer>(std::vector<Material>{glow});
    point.connectEffect = &effect;

    // The target marker: a see-through ring, shown only while its point is held.
    SceneObject& marker = obj.CreateChild("TargetPoint");
    marker.SetActive(false);
    AddMesh(marker, MeshShapes::BuildTorus(0.22f, 0.05f, 32, 6));
    marker.GetTransform().SetLocalEulerAngles(Vec3(90, 0, 0));
    Material ring("TargetPoint", Rgba(1, 1, 1, 0.6f));
    ring.SetTransparent(true);
    point.targetPointRend = &marker.AddComponent<MeshRenderer>(std::vector<Material>{ring});

    // The target ring: dark on the pale clay and wider than the point, so a point in place sits
    // inside it. The sculpting step shows it from its start.
    SceneObject& targetRing = obj.CreateChild("TargetRing" + std::to_string(lattice));
    targetRing.SetActive(false);
    // The hole has a radius of 0.34 - 0.038 = 0.302, against 0.2 for the point, which leaves a gap
    // of about 0.1 all round before scaling.
    AddMesh(targetRing, MeshShapes::BuildTorus(0.34f, 0.038f, 40, 6));
    targetRing.GetTransform().SetLocalEulerAngles(Vec3(90, 0, 0));
    Material circle("TargetRing", Rgba(0.16f, 0.14f, 0.4f, 0.8f));
    circle.SetTransparent(true);
    circle.SetUnlit(true);
    targetRing.AddComponent<MeshRenderer>(std::vector<Material>{circle});
    point.targetRing = &targetRing;

    // Kept in the order of the entry's list, not by lattice index: if the first item has index 4,
    // element 0 is lattice point 4. Look points up by their index field.
    view.deformationPoints.push_back(&point);
    return true;
}

// The success and failure glows of the level's end, a ring at the foot of the head.
SceneObject& AddEffect(SceneObject& root, const char* name, Rgba color, float size) {
    SceneObject& effect = root.CreateChild(name);
    effect.SetActive(false);
    // Level with the lump's lowest point. The torus is left unturned here, so it lies flat around
    // the foot, and its radius of 0.62 * size clears the lump's half width of 0.5 * size.
    effect.GetTransform().SetLocalPosition(Vec3(0, -0.5f * size, 0));
    AddMesh(effect, MeshShapes::BuildTorus(0.62f * size, 0.04f * size, 48, 8));
    Material glow(name, color);
    glow.SetTransparent(true);
    glow.SetUnlit(true);
    effect.AddComponent<MeshRenderer>(std::vector<Material>{glow});
    return effect;
}

}  // namespace

// The root's own keys are all checked before the root is touched, but the deformation points are
// checked one by one at the very end. A false return can therefore leave a root that already holds
// the lump and some handles.
bool BuildFaceViewTemplate(SceneObject& root, const Json::Value& entry, std::string& error) {
    const auto stageIt = entry.find("stage");
    // A stage that is missing or not a string becomes empty and falls into the same error as an
    // unknown name.
    const std::string stage = stageIt != entry.end() && stageIt->is_string()
                                  ? stageIt->get<std::string>()
                                  : std::string();
    if (stage != "box" && stage != "sculpt" && stage != "paint") {
        error = "\"stage\" must be box, sculpt or paint";
        return false;
    }
    // Size is the box's edge and also the ball's diameter, so 0.5 * size is the distance from
    // centre to bottom at every stage. The shadow, glows and eyes hint rely on that.
    float size = 1, spherify = 0;
    if (!ReadNumber(entry, "size", 0.05f, 10.0f, 1.0f, size, error) ||
        !ReadNumber(entry, "spherify", -50.0f, 170.0f, 0.0f, spherify, error))
        return false;
    Vec3 position = kHeadPosition;
    if (auto it = entry.find("position"); it != entry.end()) {
        auto v = Json::ToVec3(*it);
        if (!v) {
            error = "\"position\" must be [x, y, z]";
            return false;
        }
        position = *v;
    }
    Rgba color = kClay;
    if (auto it = entry.find("color"); it != entry.end()) {
        auto c = Json::ToRgba(*it);
        if (!c) {
            error = "\"color\" must be [r, g, b, a]";
            return false;
        }
        color = *c;
    }
    auto points = entry.find("deformationPoints");
    // Even an empty list is refused outside the sculpt stage, so the loop at the end needs no
    // stage check.
    if (points != entry.end() && stage != "sculpt") {
        error = "only the sculpt stage has \"deformationPoints\"";
        return false;
    }
    if (points != entry.end() && !points->is_array()) {
        error = "\"deformationPoints\" is not a list";
        return false;
    }

    root.SetLayer(Layers::Face);
    root.GetTransform().SetPosition(position);
    FaceView& view = root.AddComponent<FaceView>();
    // The lump: a soft-edged box that rounds evenly into a ball. A sculpt or paint view shows
    // its own ball until the step before hands it the player's mesh.
    Mesh mesh = stage == "box" ? MeshShapes::BuildRoundedBox(Vec3(size), 0.14f * size, 20)
                               : MeshShapes::BuildCubeSphere(0.5f * size, 20);
    mesh.SetName("Face" + stage);
    std::shared_ptr<Mesh> shared = AddMesh(root, std::move(mesh));
    // Fetched back from the root because AddMesh returns the mesh rather than the filter it added.
    view.filter = root.GetComponent<MeshFilter>();
    view.rend = &root.AddComponent<MeshRenderer>(std::vector<Material>{Clay(color)});
    // A soft shadow on the stand the head sits on, just under its lowest point.
    BlobShadow& shadow = root.AddComponent<BlobShadow>();
    shadow.radius = 0.55f * size;
    shadow.opacity = 0.3f;
    // A world height worked out once from the entry: at y = 0 and size 1 it is -0.5.
    shadow.groundHeight = position.y - 0.5f * size;

    if (stage == "box" || stage == "sculpt") {
        view.modObj = &root.AddComponent<ModifyObject>();
        // Spherify first: the lattice bends whatever shape the rounding left.
        view._spherify = &root.AddComponent<SpherifyModifier>();
        view._spherify->SetPercentage(spherify);
        // A box view gets no lattice, so its ffd3X3X3 is not set here.
        if (stage == "sculpt")
            view.ffd3X3X3 = &root.AddComponent<FfdModifier>();
        // The mesh goes in last, once the modifiers are attached and the starting percentage is
        // set, so the first update sees the complete stack.
        view.modObj->SetMesh(shared);
        view.modObj->MeshUpdated();
    } else {
        // The collider takes the same mesh as the filter, so touches land on the surface the
        // player sees. No modifier stack is added, and the spherify value has no effect at this
        // stage.
        auto& collider = root.AddComponent<MeshCollider>();
        collider.SetMesh(shared);
        view.meshCol = &collider;
        root.AddComponent<Paintable>();
        view.painCounter = &root.AddComponent<PaintCounter>();
    }

    view.greenEffects = &AddEffect(root, "GreenEffects", Rgba(0.4f, 1.0f, 0.5f, 0.8f), size);
    view.redEffects = &AddEffect(root, "RedEffects", Rgba(1.0f, 0.4f, 0.35f, 0.8f), size);
    SceneObject& eyesHint = root.CreateChild("EyesHintPoint");
    // The front is -z, since the camera looks along +z. At size 1 the point is (0, 0.1, -0.5),
    // about 0.51 from the centre and so just off the ball's surface of radius 0.5.
    eyesHint.GetTransform().SetLocalPosition(Vec3(0, 0.1f * size, -0.5f * size));
    view.eyesHintPoint = &eyesHint.GetTransform();

    // The list is optional: a sculpt entry without one still builds, with no handles.
    if (points != entry.end()) {
        std::set<int> seen;
        for (size_t i = 0; i < points->size(); ++i)
            if (!AddDeformationPoint(root, view, (*points)[i], i, seen, error))
                return false;
    }
    return true;
}

}  // namespace Kelvara
