// The noses: one body with its nostrils and a shine.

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

namespace {}  // namespace

void BuildNose(SceneObject& root, FeatureParts& parts, const Entry& e) {
    // One renderer, three materials: skin (the head colour takes it), nostrils, shine.
    Mesh body("Nose");
    // The sub-mesh number picks the material, so 0, 1 and 2 must keep the order of the list given
    // to the renderer at the end.
    auto ball = [&](Vec3 at, Vec3 size, size_t sub = 0) {
        AppendMesh(body, UnitBall(), Pose{at, kIdentityQuat, size}.Matrix(), sub);
    };
    auto along = [&](const Mesh& lathe, Vec3 dir) {
        // A lathe's +y turned to point out along dir.
        const Quat q(Vec3(0, 1, 0), glm::normalize(dir));
        AppendMesh(body, lathe, Pose{Vec3(0, 0, 0.01f), q, Vec3(1)}.Matrix(), 0);
    };
    auto nostrils = [&](float dx, float y, float z, float size) {
        for (float sx : {-1.0f, 1.0f})
            ball(Vec3(sx * dx, y, z), Vec3(size, 0.55f * size, 0.8f * size), 1);
    };
    if (e.style == "button") {
        ball(Vec3(0, 0, -0.01f), Vec3(0.056f, 0.05f, 0.048f));
    } else if (e.style == "round") {
        ball(Vec3(0, -0.005f, -0.02f), Vec3(0.082f, 0.076f, 0.072f));
        // At x = 0.03 the underside of the ball lies at about y = -0.071, so each nostril is
        // centred almost on the surface and about half of it shows.
        nostrils(0.03f, -0.068f, -0.045f, 0.017f);
    } else if (e.style == "long") {
        // Each pair is a radius and a height; the profile starts and ends at radius 0 to close
        // both ends. The direction slopes down by about 35 degrees.
        along(BuildLathe({{0, -0.02f},
                          {0.05f, -0.015f},
                          {0.052f, 0.05f},
                          {0.055f, 0.12f},
                          {0.057f, 0.16f},
                          {0.046f, 0.2f},
                          {0.024f, 0.217f},
                          {0, 0.221f}},
                         28),
              Vec3(0, -0.7f, -1));
    } else if (e.style == "wide") {
        ball(Vec3(0, -0.005f, -0.02f), Vec3(0.085f, 0.058f, 0.062f));
        for (float sx : {-1.0f, 1.0f})
            ball(Vec3(sx * 0.068f, -0.022f, -0.006f), Vec3(0.044f, 0.04f, 0.04f));
        nostrils(0.045f, -0.052f, -0.04f, 0.018f);
    } else {  // pointy
        along(BuildLathe({{0, -0.02f},
                          {0.066f, -0.015f},
                          {0.06f, 0.04f},
                          {0.034f, 0.11f},
                          {0.013f, 0.152f},
                          {0, 0.16f}},
                         28),
              Vec3(0, -0.42f, -1));
    }
    // A soft shine where the key light meets the body.
    Vec3 normal;
    const Vec3 spot = FurthestAlong(body, kToLight, &normal);
    // Button, long and pointy noses put nothing in sub-mesh 1. The count is raised to 2 so that
    // the slot stays there, empty, and the shine still lands in 2 with the third material.
    body.SetSubMeshCount(std::max<size_t>(body.GetSubMeshCount(), 2));
    ball(spot + 0.002f * normal, Vec3(0.013f, 0.009f, 0.006f), 2);
    // Done after the last append so that the bounds take in the shine too; AddPlayceableView reads
    // them to size the guarding box.
    body.RecalculateBounds();

    // Shaped at a modest size above, then made chunky as a whole.
    SceneObject& obj = AddNode(root, "NoseBody", {Vec3(0), kIdentityQuat, Vec3(1.35f)});
    // AddPlayceableView finds this node by its name, "NoseBody", and sets its scale to 1.0 for the
    // slot, keeping 1.35 as the placed scale.
    obj.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(body)));
    auto& rend = obj.AddComponent<MeshRenderer>(
        std::vector<Material>{Glossy("NoseSkin", e.color.value_or(kSkin), 0.6f),
                              Glossy("NoseNostrils", Rgba(0.35f, 0.16f, 0.16f, 1), 0.5f), Shine()});
    parts.renderers.push_back(&rend);
}

}  // namespace Kelvara::FeatureBuild
