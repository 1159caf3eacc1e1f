// The eyes: eyeballs, lids and brows variants.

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

struct EyeShape {
    float radius = 0.11f;
    float spacing = 0.175f;  // from the root to each eye's centre
    Vec3 squash{1, 1, 1};
    float iris = 0.6f;   // of the radius
    float pupil = 0.5f;  // of the iris
    float drop = 0.0f;   // how far the gaze looks down
    bool lid = false;
    bool closed = false;  // happy: arcs instead of eyeballs
    bool secondShine = false;
};

EyeShape EyeShapeOf(std::string_view style) {
    EyeShape s;
    if (style == "big") {
        s.radius = 0.13f;
        s.spacing = 0.185f;
        s.squash = Vec3(1, 1.06f, 1);
        s.iris = 0.64f;
        s.pupil = 0.52f;
        s.secondShine = true;
    } else if (style == "sleepy") {
        s.lid = true;
        s.drop = 0.22f;
    } else if (style == "happy") {
        s.closed = true;
    } else if (style == "narrow") {
        s.radius = 0.11f;
        s.spacing = 0.175f;
        s.squash = Vec3(1.15f, 0.6f, 0.85f);
        s.iris = 0.56f;
    }
    return s;
}

void BuildEyeball(SceneObject& eye, const EyeShape& s, Rgba irisColor) {
    const float r = s.radius, ir = r * s.iris, pr = ir * s.pupil;
    AddPart(eye, "Sclera", UnitBall(), Glossy("EyeWhite", kWhite, 0.9f),
            {Vec3(0), kIdentityQuat, Vec3(r)});

    // Iris, pupil and shine hang on a pivot that turns the gaze.
    const Vec3 gaze = glm::normalize(Vec3(0, -s.drop, -1));
    SceneObject& look = AddNode(eye, "Gaze", {Vec3(0), Facing(gaze)});
    const float c = std::sqrt(r * r - ir * ir);  // the iris's rim lies on the eyeball
    const float d = 0.42f * ir;
    AddPart(look, "Iris", UnitBall(), Glossy("Iris", irisColor, 0.9f),
            {Vec3(0, 0, -c), kIdentityQuat, Vec3(ir, ir, d)});
    auto irisFront = [&](float x, float y) {  // depth of the iris's front at (x, y)
        const float q = std::max(1.0f - (x * x + y * y) / (ir * ir), 0.0f);
        return -(c + d * std::sqrt(q));
    };
    AddPart(look, "Pupil", UnitBall(), Glossy("Pupil", Rgba(0.05f, 0.04f, 0.07f, 1), 0.95f),
            {Vec3(0, 0, irisFront(pr, 0)), kIdentityQuat, Vec3(pr, pr, 0.38f * pr)});
    const float hl = 0.3f * ir;
    // Up and left, towards the key light; under a heavy lid it shows lower down.
    const Vec2 at(-0.36f * ir, (s.lid ? 0.0f : 0.36f) * ir);
    AddPart(look, "Shine", UnitBall(), Shine(),
            {Vec3(at, irisFront(at.x, at.y) - 0.45f * d), kIdentityQuat, Vec3(hl, hl, 0.4f * hl)});
    if (s.secondShine) {
        const Vec2 at2(0.3f * ir, -0.32f * ir);
        const float h2 = 0.13f * ir;
        AddPart(look, "Shine2", UnitBall(), Shine(),
                {Vec3(at2, irisFront(at2.x, at2.y) - 0.3f * d), kIdentityQuat,
                 Vec3(h2, h2, 0.4f * h2)});
    }
}

// A heavy upper lid of skin with a dark lash line along its edge, covering the top of the eye.
void BuildLid(SceneObject& eye, const EyeShape& s) {
    const float lr = s.radius * 1.05f;
    std::vector<Vec2> dome;
    for (int i = 0; i <= 10; ++i) {
        const float a = 0.5f * 3.14159265f * float(i) / 10.0f;
        dome.emplace_back(lr * std::cos(a), lr * std::sin(a));
    }
    // Tipped forwards so its front edge comes down over the pupil's top.
    SceneObject& lid = AddNode(eye, "Lid", {Vec3(0), EulerToQuat(Vec3(-14, 0, 0))});
    AddPart(lid, "LidSkin", BuildLathe(dome, 28), Glossy("EyesSkin", kSkin, 0.35f));
    // The lash line follows the front half of the lid's rim (the rim lies in the xz plane).
    AddPart(lid, "Lashes", BuildTube(BuildArcPath(lr, 190, 350, 24), 0.085f * s.radius, 10),
            Glossy("Lashes", kInk, 0.6f), {Vec3(0), EulerToQuat(Vec3(90, 0, 0))});
}

// Brows: a pair per variant over the eyes, each a tapered tube along the head.
void BuildBrows(SceneObject& root, const EyeShape& s, int count, std::vector<SceneObject*>& out) {
    const float top = s.closed ? 0.07f : s.radius * s.squash.y + 0.05f;
    for (int v = 0; v < count; ++v) {
        std::vector<Vec3> path;
        switch (v % 3) {
            case 0:  // arched
                path = BuildArcPath(0.095f, 55, 125, 10);
                for (Vec3& p : path)
                    p.y -= 0.095f;
                break;
            case 1:  // flat, lifting a little at the outer end
                for (int i = 0; i <= 8; ++i) {
                    const float t = float(i) / 8.0f;
                    path.emplace_back(-0.065f + 0.13f * t, 0.014f * t * t, 0.0f);
                }
                break;
            default:  // cross: the inner end pulled down
                for (int i = 0; i <= 8; ++i) {
                    const float t = float(i) / 8.0f;
                    path.emplace_back(-0.065f + 0.13f * t, 0.036f * t - 0.012f, 0.0f);
                }
                break;
        }
        // The left brow's inner end is its -x end: the paths above run inner to outer on +x.
        std::vector<float> radii;
        for (size_t i = 0; i < path.size(); ++i) {
            const float t = float(i) / float(path.size() - 1);
            radii.push_back(0.021f - 0.008f * t);
        }
        SceneObject& brows = AddNode(root, "Brows" + std::to_string(v));
        const Material m = Glossy("Brow", kBrow, 0.4f);
        AddPart(brows, "LeftBrow", BuildTube(Hug(path, Vec2(s.spacing, top), 0.006f), radii, 10),
                m);
        AddPart(brows, "RightBrow",
                BuildTube(Hug(Mirrored(path), Vec2(-s.spacing, top), 0.006f), radii, 10), m);
        brows.SetActive(false);  // the game shows at most one
        out.push_back(&brows);
    }
}

}  // namespace

void BuildEyes(SceneObject& root, FeatureParts& parts, const Entry& e) {
    const EyeShape s = EyeShapeOf(e.style);
    const Rgba iris = e.color.value_or(Rgba(0.3f, 0.5f, 0.9f, 1));
    for (int side : {1, -1}) {
        const float x = float(side) * s.spacing;
        const std::string name = side > 0 ? "LeftEye" : "RightEye";
        if (s.closed) {
            // Happy: closed eyes as thick upturned arcs.
            std::vector<Vec3> arc = BuildArcPath(0.075f, 25, 155, 14);
            for (Vec3& p : arc)
                p.y -= 0.045f;
            const Rgba dark = glm::mix(iris, kInk, 0.7f);
            AddPart(root, name, BuildTube(Hug(arc, Vec2(x, 0), 0.006f), 0.024f, 12),
                    Glossy("EyeArc", Rgba(Vec3(dark), 1), 0.8f));
            continue;
        }
        // Half the turn of the head's curve, so the pair still looks at the viewer.
        const Vec3 n = SurfaceNormal(x, 0);
        const Vec3 look = glm::normalize(glm::mix(n, Vec3(0, 0, -1), 0.6f));
        SceneObject& eye =
            AddNode(root, name, {OnSurface(x, 0, -0.35f * s.radius), Facing(look), s.squash});
        BuildEyeball(eye, s, iris);
        // A rim of skin around the eyeball: it takes the head colour so the eye sits in the face.
        AddPart(eye, "Socket", BuildTorus(s.radius * 0.88f, s.radius * 0.12f, 28, 10),
                Glossy("EyesSkin", kSkin, 0.35f),
                {Vec3(0, 0, 0.3f * s.radius), EulerToQuat(Vec3(90, 0, 0))});
        if (s.lid)
            BuildLid(eye, s);
    }
    BuildBrows(root, s, e.brows, parts.brows);
    CollectRenderers(root, parts.renderers);
}

}  // namespace Kelvara::FeatureBuild
