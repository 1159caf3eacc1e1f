// The mouths: closed lines and open mouths with teeth.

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

// The outline of an open mouth: a flat top and a rounded bottom, counter-clockwise.
std::vector<Vec2> MouthOutline(float halfWidth, float top, float depth) {
    // The result has 21 points: the two top corners, then 19 along the lower half of an ellipse
    // that hangs `depth` below `top`. For the open smile (0.13, 0.04, 0.125) the lowest point is
    // at y = -0.085.
    std::vector<Vec2> outline;
    constexpr int kSteps = 20;
    constexpr float kPi = 3.14159265f;
    // The top edge, right to left, with its two corners slightly rounded.
    outline.emplace_back(halfWidth, top);
    outline.emplace_back(-halfWidth, top);
    // Steps 0 and 20 are left out because they would land on the corners already added. Step 10
    // gives the point straight below the middle.
    for (int i = 1; i < kSteps; ++i) {
        const float a = kPi + kPi * float(i) / float(kSteps);
        outline.emplace_back(halfWidth * std::cos(a), top + depth * std::sin(a));
    }
    return outline;
}

// The z of 0 is only a filler: Hug replaces it with the depth of the head's surface.
std::vector<Vec3> ToPath(const std::vector<Vec2>& outline) {
    std::vector<Vec3> path;
    for (Vec2 p : outline)
        path.emplace_back(p, 0.0f);
    return path;
}

void BuildOpenMouth(SceneObject& root, Rgba lips, float halfWidth, float top, float depth,
                    bool grin) {
    const std::vector<Vec2> outline = MouthOutline(halfWidth, top, depth);
    const float front = -0.006f;  // the inside's face, just out of the head
    constexpr float kInsideDepth = 0.05f;
    // Half the thickness is added so that the near face, not the middle, lies at `front`: the slab
    // runs from -0.006 back to 0.044.
    AddPart(root, "Inside", BuildExtrusion(outline, kInsideDepth),
            Glossy("MouthInside", Rgba(0.32f, 0.06f, 0.1f, 1), 0.6f),
            {Vec3(0, 0, front + 0.5f * kInsideDepth)});
    const Material teeth = Glossy("Teeth", kWhite, 0.8f);
    const float tw = halfWidth * (grin ? 0.82f : 0.7f);
    // The strip starts 0.004 above the outline so that it runs into the lip tube. Its middle is
    // half its thickness ahead of `front`, so its back rests on the inside's face.
    AddPart(root, "Teeth",
            BuildExtrusion({{tw, top + 0.004f},
                            {-tw, top + 0.004f},
                            {-tw, top - 0.022f},
                            {-0.8f * tw, top - 0.03f},
                            {0.8f * tw, top - 0.03f},
                            {tw, top - 0.022f}},
                           0.012f),
            teeth, {Vec3(0, 0, front - 0.006f)});
    if (grin) {
        const float bw = halfWidth * 0.5f, bottom = top - depth;
        // The lower edge rises towards the sides as the outline does. For the grin `bottom` is
        // -0.06, and the top edge at -0.03 leaves a gap of 0.04 under the upper teeth.
        AddPart(root, "LowerTeeth",
                BuildExtrusion({{bw, bottom + 0.03f},
                                {-bw, bottom + 0.03f},
                                {-bw, bottom + 0.012f},
                                {0, bottom + 0.004f},
                                {bw, bottom + 0.012f}},
                               0.012f),
                teeth, {Vec3(0, 0, front - 0.006f)});
    } else {
        AddPart(root, "Tongue", UnitBall(), Glossy("Tongue", Rgba(0.98f, 0.5f, 0.56f, 1), 0.7f),
                {Vec3(0, top - 0.72f * depth, front - 0.002f), kIdentityQuat,
                 Vec3(0.55f * halfWidth, 0.3f * depth + 0.012f, 0.014f)});
    }
    AddPart(root, "Lips", BuildTube(Hug(ToPath(outline), Vec2(0), 0.0f), 0.021f, 12, true),
            Glossy("Lips", lips, 0.8f));
}

}  // namespace

void BuildMouth(SceneObject& root, FeatureParts& parts, const Entry& e) {
    const Rgba lips = e.color.value_or(Rgba(0.85f, 0.2f, 0.25f, 1));
    if (e.style == "smile") {
        std::vector<Vec3> arc = BuildArcPath(0.15f, 210, 330, 18);
        std::vector<float> radii;
        // The radius swells from 0.02 at the corners to 0.034 in the middle.
        for (size_t i = 0; i < arc.size(); ++i) {
            const float t = float(i) / float(arc.size() - 1);
            radii.push_back(0.02f + 0.014f * std::sin(t * 3.14159265f));
        }
        AddPart(root, "Smile", BuildTube(Hug(arc, Vec2(0, 0.1f), 0.006f), radii, 14),
                Glossy("Lips", lips, 0.8f));
    } else if (e.style == "openSmile") {
        BuildOpenMouth(root, lips, 0.13f, 0.04f, 0.125f, false);
    } else if (e.style == "grin") {
        BuildOpenMouth(root, lips, 0.17f, 0.04f, 0.1f, true);
    } else if (e.style == "smallO") {
        // The scale acts before the turn, so its z of 1.15 becomes the height. The ring's centre
        // line is then about 0.047 by 0.06, close to the ball's 0.05 by 0.06, so the ball's edge
        // is buried in the ring.
        const Pose ring{OnSurface(0, 0, -0.004f), EulerToQuat(Vec3(90, 0, 0)),
                        Vec3(0.9f, 1, 1.15f)};
        AddPart(root, "Ring", BuildTorus(0.052f, 0.022f, 28, 12), Glossy("Lips", lips, 0.8f), ring);
        AddPart(root, "Inside", UnitBall(),
                Glossy("MouthInside", Rgba(0.32f, 0.06f, 0.1f, 1), 0.6f),
                {Vec3(0, 0, 0.004f), kIdentityQuat, Vec3(0.05f, 0.06f, 0.014f)});
    } else {  // flat
        std::vector<Vec3> line;
        for (int i = 0; i <= 10; ++i) {
            const float t = float(i) / 10.0f * 2.0f - 1.0f;
            line.emplace_back(0.11f * t, 0.008f * t * t, 0.0f);
        }
        AddPart(root, "Line", BuildTube(Hug(line, Vec2(0), 0.006f), 0.024f, 12),
                Glossy("Lips", lips, 0.8f));
    }
    // Comes last because it lists only the renderers that are under the root at this moment.
    CollectRenderers(root, parts.renderers);
}

}  // namespace Kelvara::FeatureBuild
