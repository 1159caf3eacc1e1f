// The ears: a pair, each with its shell and its inside.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/geom/mesh_shapes.h"
#include "engine/geom/mesh_shapes_extra.h"
#include "game/assembly/feature_build.h"

namespace Kelvara::FeatureBuild {

using namespace MeshShapes;

namespace {

constexpr float kEarsApart = 0.22f;  // each ear's origin from the root, until it is put on a head

// One ear on the +x side: the outer shell (head colour) and its inside (the entry's colour).
void BuildEar(SceneObject& ear, std::string_view style, Rgba inside,
              std::vector<MeshRenderer*>& skin) {
    // Turned a little so its hollow faces the viewer and slightly out.
    SceneObject& shape = AddNode(ear, "Shape", {Vec3(0), EulerToQuat(Vec3(0, -18, 0))});
    const Material outer = Glossy("EarSkin", kSkin, 0.45f);
    const Material inner = Glossy("EarInside", inside, 0.55f);
    if (style == "pointed") {
        const Mesh cone = BuildLathe({{0, -0.04f},
                                      {0.1f, -0.03f},
                                      {0.096f, 0.06f},
                                      {0.058f, 0.17f},
                                      {0.018f, 0.255f},
                                      {0, 0.266f}},
                                     24);
        // Its base sunk into the side, its tip up and out.
        const Quat up(Vec3(0, 1, 0), glm::normalize(Vec3(1, 1.1f, 0)));
        skin.push_back(
            &AddPart(shape, "Outer", cone, outer, {Vec3(-0.02f, 0, 0), up, Vec3(1, 1, 0.42f)}));
        AddPart(shape, "Inner", cone, inner,
                {Vec3(0.012f, 0.02f, -0.024f), up, Vec3(0.6f, 0.72f, 0.2f)});
        return;
    }
    const float k = style == "big" ? 1.45f : (style == "small" ? 0.62f : 1.0f);
    const Vec3 size = Vec3(0.125f, 0.15f, 0.055f) * k;
    const Vec3 centre(size.x * 0.75f, 0.012f * k, 0);
    skin.push_back(&AddPart(shape, "Outer", UnitBall(), outer, {centre, kIdentityQuat, size}));
    AddPart(shape, "Inner", UnitBall(), inner,
            {centre + Vec3(0.01f * k, 0, -0.6f * size.z), kIdentityQuat,
             Vec3(0.6f * size.x, 0.64f * size.y, 0.5f * size.z)});
}

}  // namespace

void BuildEars(SceneObject& root, FeatureParts& parts, const Entry& e) {
    const Rgba inside = e.color.value_or(Rgba(1.0f, 0.66f, 0.7f, 1));
    SceneObject& left = AddNode(root, "LeftEar", {Vec3(kEarsApart, 0, 0)});
    BuildEar(left, e.style, inside, parts.renderers);
    // The right ear is the left one seen in a mirror.
    SceneObject& right =
        AddNode(root, "RightEar", {Vec3(-kEarsApart, 0, 0), kIdentityQuat, Vec3(-1, 1, 1)});
    BuildEar(right, e.style, inside, parts.renderers);
    parts.leftEar = &left;
    parts.rightEar = &right;
    parts.zDelta = -0.02f;  // sunk a little into the side so no gap shows
}

}  // namespace Kelvara::FeatureBuild
