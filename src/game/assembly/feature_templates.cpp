// Section index: entry keys, shared helpers, registration. Each kind is built in a file of
// its own (feature_eyes.cpp, feature_nose.cpp, feature_mouth.cpp, feature_ears.cpp).

#include "game/assembly/feature_templates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>  // Required for: glm::translate, glm::scale

#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/geom/mesh_shapes_extra.h"
#include "game/assembly/feature_build.h"
#include "game/assembly/feature_view.h"
#include "game/assembly/template_builders.h"

namespace Kelvara {

using namespace MeshShapes;

namespace FeatureBuild {

// ---- Shared helpers -------------------------------------------------------------------------

// The head the features are made for: a ball of radius kR whose front point is the local
// origin (its centre at +z kR). Depth of its surface behind the origin's plane at (x, y).
float SurfaceZ(float x, float y) {
    // With a radius of 0.5, (0.3, 0) gives 0.5 - 0.4 = 0.1. Points outside the head's outline are
    // clamped to a depth of kR, so the root never sees a negative number.
    return kR - std::sqrt(std::max(kR * kR - x * x - y * y, 0.0f));
}
Vec3 SurfaceNormal(float x, float y) {  // outwards, mostly -z
    // This is the vector from the head's centre to the surface point. It is at least kR long, so
    // normalizing is well defined even outside the outline. At (0.3, 0) it gives (0.6, 0, -0.8).
    return glm::normalize(Vec3(x, y, SurfaceZ(x, y) - kR));
}
// The point over (x, y) on the head, moved `lift` along the normal (negative: into the head).
Vec3 OnSurface(float x, float y, float lift) {
    // Continuing with (0.3, 0), a lift of 0.05 gives (0.33, 0, 0.06): the point moves sideways as
    // well as towards the viewer.
    return Vec3(x, y, SurfaceZ(x, y)) + SurfaceNormal(x, y) * lift;
}
// Drops a path drawn flat around the origin onto the head. The offset is added before the depth is
// looked up, so the path bends to the place where it ends up; the z it came with is ignored.
std::vector<Vec3> Hug(std::vector<Vec3> path, Vec2 offset, float lift) {
    for (Vec3& p : path)
        p = OnSurface(p.x + offset.x, p.y + offset.y, lift);
    return path;
}
// The order of the points is kept, which lets BuildBrows use one list of radii, inner end first,
// for both brows.
std::vector<Vec3> Mirrored(std::vector<Vec3> path) {
    for (Vec3& p : path)
        p.x = -p.x;
    return path;
}

// The rotation that turns a part's front (-z) towards `dir`.
Quat Facing(Vec3 dir) {
    // The direction is negated because LookRotation aims +z, while a part's front is -z. A zero
    // `dir` has no answer here.
    return LookRotation(-glm::normalize(dir));
}

Material Glossy(std::string name, Rgba color, float smoothness) {
    Material m(std::move(name), color);
    m.SetSmoothness(smoothness);
    return m;
}
Material Shine() {
    Material m("Shine", Rgba(1, 1, 1, 1));
    m.SetUnlit(true);
    return m;
}

// Built on the first call and shared from then on. AddPart takes its mesh by value, so naming or
// moving a part's mesh leaves this one unchanged.
const Mesh& UnitBall() {
    static const Mesh ball = BuildUvSphere(1.0f, 28, 18);
    return ball;
}

// The pose is relative to the parent, so a mirrored or squashed parent also changes whatever is
// hung under it.
SceneObject& AddNode(SceneObject& parent, std::string name, const Pose& pose) {
    SceneObject& obj = parent.CreateChild(std::move(name));
    Transform& t = obj.GetTransform();
    t.SetLocalPosition(pose.position);
    t.SetLocalRotation(pose.rotation);
    t.SetLocalScale(pose.scale);
    return obj;
}

MeshRenderer& AddPart(SceneObject& parent, std::string name, Mesh mesh, Material material,
                      const Pose& pose) {
    SceneObject& obj = AddNode(parent, std::move(name), pose);
    // The name is read back from the object because `name` was moved from in the call above.
    mesh.SetName(obj.GetName());
    obj.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(mesh)));
    return obj.AddComponent<MeshRenderer>(std::vector<Material>{std::move(material)});
}

// Goes parent first and does not check whether an object is active, so the hidden brows are listed
// as well.
void CollectRenderers(SceneObject& obj, std::vector<MeshRenderer*>& out) {
    if (auto* rend = obj.GetComponent<MeshRenderer>())
        out.push_back(rend);
    for (Transform* child : obj.GetTransform().GetChildren())
        CollectRenderers(child->GetGameObject(), out);
}

// The vertex of `mesh` furthest along `dir`: where a highlight goes on a rounded body.
Vec3 FurthestAlong(const Mesh& mesh, Vec3 dir, Vec3* normal) {
    // Only a strictly larger distance replaces the best, so the first of several equal vertices
    // wins. An empty mesh skips the loop and yields the origin.
    size_t best = 0;
    const auto& ps = mesh.GetPositions();
    for (size_t i = 1; i < ps.size(); ++i)
        if (glm::dot(ps[i], dir) > glm::dot(ps[best], dir))
            best = i;
    if (normal != nullptr)
        *normal = best < mesh.GetNormals().size() ? mesh.GetNormals()[best] : -dir;
    return ps.empty() ? Vec3(0) : ps[best];
}

}  // namespace FeatureBuild

using namespace FeatureBuild;

namespace {

// The order in these lists is part of the data format: an entry without a "style" gets its look by
// position. The builders compare the same names, and one they don't test for falls into their last
// branch.
constexpr std::array<std::string_view, 5> kEyeStyles{"round", "big", "sleepy", "happy", "narrow"};
constexpr std::array<std::string_view, 5> kNoseStyles{"button", "round", "long", "wide", "pointy"};
constexpr std::array<std::string_view, 5> kMouthStyles{"smile", "openSmile", "grin", "smallO",
                                                       "flat"};
constexpr std::array<std::string_view, 4> kEarStyles{"round", "pointed", "big", "small"};

// ---- Entry keys -----------------------------------------------------------------------------

std::string JoinStyles(std::span<const std::string_view> styles) {
    std::string s;
    for (std::string_view name : styles)
        s += (s.empty() ? "" : ", ") + std::string(name);
    return s;
}

// Stops at the first bad key with a message in `error`; `out` may then be partly filled and should
// not be used.
bool ReadEntry(PlaceableType kind, const Json::Value& json, Entry& out, std::string& error) {
    auto index = json.find("index");
    const std::optional<int64_t> at = index != json.end() ? Json::ToInteger(*index) : std::nullopt;
    // A missing index and one that is not a whole number both arrive here as an empty optional,
    // which is tested before it is read. The upper limit keeps the cast to int in range.
    if (!at || *at < 0 || *at > 1000000) {
        error = "\"index\" must be a whole number 0 or more (the template's place in its list)";
        return false;
    }
    out.index = int(*at);
    const auto styles = FeatureStyles(kind);
    // The index wraps round the list: 7 gives eyes 7 % 5 = 2, "sleepy", and ears 7 % 4 = 3,
    // "small". A "style" key below replaces this choice.
    out.style = std::string(styles[size_t(out.index) % styles.size()]);
    if (auto style = json.find("style"); style != json.end()) {
        const bool known =
            style->is_string() &&
            std::find(styles.begin(), styles.end(), style->get<std::string>()) != styles.end();
        if (!known) {
            error =
                "\"style\" must be one of " + JoinStyles(styles) + ", not " + Json::Brief(*style);
            return false;
        }
        out.style = style->get<std::string>();
    }
    if (auto color = json.find("color"); color != json.end()) {
        bool ok = color->is_array() && (color->size() == 3 || color->size() == 4);
        // `ok` in the loop condition keeps a value that is not an array of 3 or 4 from being
        // indexed, and ends the loop at the first bad number.
        for (size_t i = 0; ok && i < color->size(); ++i)
            ok = (*color)[i].is_number() && (*color)[i].get<double>() >= 0.0 &&
                 (*color)[i].get<double>() <= 1.0;
        if (!ok) {
            error = "\"color\" must be [r,g,b] or [r,g,b,a] with every value 0..1, not " +
                    Json::Brief(*color);
            return false;
        }
        out.color =
            Rgba((*color)[0].get<float>(), (*color)[1].get<float>(), (*color)[2].get<float>(),
                 color->size() == 4 ? (*color)[3].get<float>() : 1);
    }
    // Checked for every kind, though only BuildEyes uses the count.
    if (auto brows = json.find("brows"); brows != json.end()) {
        const std::optional<int64_t> n = Json::ToInteger(*brows);
        if (!n || *n < 0 || *n > 16) {
            error = "\"brows\" must be a count 0..16, not " + Json::Brief(*brows);
            return false;
        }
        out.brows = int(*n);
    }
    return true;
}

}  // namespace

// ---- Registration ---------------------------------------------------------------------------

void FeatureParts::VisitRefs(RefVisitor& v) {
    // Covers the fields that point at other objects in the tree; a new pointer field has to be
    // added here to be visited.
    v("renderers", renderers);
    v("brows", brows);
    v("leftEar", leftEar);
    v("rightEar", rightEar);
}

// The lists are constants, so the spans stay valid, and none is empty, which ReadEntry relies on
// when it divides by the size.
std::span<const std::string_view> FeatureStyles(PlaceableType kind) {
    switch (kind) {
        case PlaceableType::eyes:
            return kEyeStyles;
        case PlaceableType::nose:
            return kNoseStyles;
        case PlaceableType::mouth:
            return kMouthStyles;
        case PlaceableType::ears:
            break;
    }
    return kEarStyles;
}

bool BuildFeatureTemplate(PlaceableType kind, SceneObject& root, const Json::Value& entry,
                          std::string& error) {
    // The entry is read before anything is added to the root, so a rejected entry leaves the root
    // as it was.
    Entry e;
    if (!ReadEntry(kind, entry, e, error))
        return false;
    FeatureParts& parts = root.AddComponent<FeatureParts>();
    parts.kind = kind;
    parts.index = e.index;
    parts.style = e.style;
    switch (kind) {
        case PlaceableType::eyes:
            BuildEyes(root, parts, e);
            break;
        case PlaceableType::nose:
            BuildNose(root, parts, e);
            break;
        case PlaceableType::mouth:
            BuildMouth(root, parts, e);
            break;
        case PlaceableType::ears:
            BuildEars(root, parts, e);
            break;
    }
    // Has to follow the builders: it copies the lists they filled in and measures the finished
    // parts. It also adds the background tile, whose renderer CollectRenderers would pick up if
    // the tile were already there.
    AddPlayceableView(root, parts);
    // Comes last so that the tile and the guarding children get the layer too.
    root.SetLayerRecursively(Layers::Placeable);
    return true;
}

void RegisterFeatureTemplates() {
    for (PlaceableType kind :
         {PlaceableType::eyes, PlaceableType::nose, PlaceableType::mouth, PlaceableType::ears}) {
        // The lambda holds its own copy of `kind`, because the loop variable is gone by the time a
        // template is built.
        RegisterTemplateBuilder(
            PlaceableTypeName(kind),
            [kind](SceneObject& root, const Json::Value& entry, std::string& error) {
                return BuildFeatureTemplate(kind, root, entry, error);
            });
    }
}

}  // namespace Kelvara
