// Section index: entry keys, shared helpers, eyes, noses, mouths, ears, registration.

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
#include "game/assembly/template_builders.h"

namespace Kelvara {

using namespace MeshShapes;

namespace {

constexpr float kR = kFeatureHeadRadius;
constexpr std::array<std::string_view, 5> kEyeStyles{"round", "big", "sleepy", "happy", "narrow"};
constexpr std::array<std::string_view, 5> kNoseStyles{"button", "round", "long", "wide", "pointy"};
constexpr std::array<std::string_view, 5> kMouthStyles{"smile", "openSmile", "grin", "smallO",
                                                       "flat"};
constexpr std::array<std::string_view, 4> kEarStyles{"round", "pointed", "big", "small"};

const Rgba kInk(0.10f, 0.08f, 0.12f, 1);
const Rgba kWhite(0.98f, 0.98f, 0.96f, 1);
const Rgba kSkin(1.0f, 0.84f, 0.74f, 1);  // until the head colour tints it
const Rgba kBrow(0.30f, 0.19f, 0.13f, 1);

// ---- Entry keys -----------------------------------------------------------------------------

struct Entry {
    int index = 0;
    std::string style;
    std::optional<Rgba> color;
    int brows = 0;
};

std::string JoinStyles(std::span<const std::string_view> styles) {
    std::string s;
    for (std::string_view name : styles)
        s += (s.empty() ? "" : ", ") + std::string(name);
    return s;
}

bool ReadEntry(PlaceableType kind, const Json::Value& json, Entry& out, std::string& error) {
    auto index = json.find("index");
    const std::optional<int64_t> at = index != json.end() ? Json::ToInteger(*index) : std::nullopt;
    if (!at || *at < 0 || *at > 1000000) {
        error = "\"index\" must be a whole number 0 or more (the template's place in its list)";
        return false;
    }
    out.index = int(*at);
    const auto styles = FeatureStyles(kind);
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

// ---- Shared helpers -------------------------------------------------------------------------

// The head the features are made for: a ball of radius kR whose front point is the local
// origin (its centre at +z kR). Depth of its surface behind the origin's plane at (x, y).
float SurfaceZ(float x, float y) {
    return kR - std::sqrt(std::max(kR * kR - x * x - y * y, 0.0f));
}
Vec3 SurfaceNormal(float x, float y) {  // outwards, mostly -z
    return glm::normalize(Vec3(x, y, SurfaceZ(x, y) - kR));
}
// The point over (x, y) on the head, moved `lift` along the normal (negative: into the head).
Vec3 OnSurface(float x, float y, float lift) {
    return Vec3(x, y, SurfaceZ(x, y)) + SurfaceNormal(x, y) * lift;
}
std::vector<Vec3> Hug(std::vector<Vec3> path, Vec2 offset, float lift) {
    for (Vec3& p : path)
        p = OnSurface(p.x + offset.x, p.y + offset.y, lift);
    return path;
}
std::vector<Vec3> Mirrored(std::vector<Vec3> path) {
    for (Vec3& p : path)
        p.x = -p.x;
    return path;
}

// The rotation that turns a part's front (-z) towards `dir`.
Quat Facing(Vec3 dir) {
    return LookRotation(-glm::normalize(dir));
}

Material Glossy(std::string name, Rgba color, float smoothness = 0.85f) {
    Material m(std::move(name), color);
    m.SetSmoothness(smoothness);
    return m;
}
Material Shine() {
    Material m("Shine", Rgba(1, 1, 1, 1));
    m.SetUnlit(true);
    return m;
}

const Mesh& UnitBall() {
    static const Mesh ball = BuildUvSphere(1.0f, 28, 18);
    return ball;
}

struct Pose {
    Vec3 position{0, 0, 0};
    Quat rotation = kIdentityQuat;
    Vec3 scale{1, 1, 1};
    Mat4 Matrix() const {
        return glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation) *
               glm::scale(Mat4(1.0f), scale);
    }
};

SceneObject& AddNode(SceneObject& parent, std::string name, const Pose& pose = {}) {
    SceneObject& obj = parent.CreateChild(std::move(name));
    Transform& t = obj.GetTransform();
    t.SetLocalPosition(pose.position);
    t.SetLocalRotation(pose.rotation);
    t.SetLocalScale(pose.scale);
    return obj;
}

MeshRenderer& AddPart(SceneObject& parent, std::string name, Mesh mesh, Material material,
                      const Pose& pose = {}) {
    SceneObject& obj = AddNode(parent, std::move(name), pose);
    mesh.SetName(obj.GetName());
    obj.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(mesh)));
    return obj.AddComponent<MeshRenderer>(std::vector<Material>{std::move(material)});
}

void CollectRenderers(SceneObject& obj, std::vector<MeshRenderer*>& out) {
    if (auto* rend = obj.GetComponent<MeshRenderer>())
        out.push_back(rend);
    for (Transform* child : obj.GetTransform().GetChildren())
        CollectRenderers(child->GetGameObject(), out);
}

// The vertex of `mesh` furthest along `dir`: where a highlight goes on a rounded body.
Vec3 FurthestAlong(const Mesh& mesh, Vec3 dir, Vec3* normal = nullptr) {
    size_t best = 0;
    const auto& ps = mesh.GetPositions();
    for (size_t i = 1; i < ps.size(); ++i)
        if (glm::dot(ps[i], dir) > glm::dot(ps[best], dir))
            best = i;
    if (normal != nullptr)
        *normal = best < mesh.GetNormals().size() ? mesh.GetNormals()[best] : -dir;
    return ps.empty() ? Vec3(0) : ps[best];
}

// Light comes from the upper left of the viewer (who looks along +z from the front).
const Vec3 kToLight = glm::normalize(Vec3(-0.35f, 0.45f, -1.0f));

// ---- Eyes -----------------------------------------------------------------------------------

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
        if (s.lid)
            BuildLid(eye, s);
    }
    BuildBrows(root, s, e.brows, parts.brows);
    CollectRenderers(root, parts.renderers);
}

// ---- Noses ----------------------------------------------------------------------------------

void BuildNose(SceneObject& root, FeatureParts& parts, const Entry& e) {
    // One renderer, three materials: skin (the head colour takes it), nostrils, shine.
    Mesh body("Nose");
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
        nostrils(0.03f, -0.068f, -0.045f, 0.017f);
    } else if (e.style == "long") {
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
    body.SetSubMeshCount(std::max<size_t>(body.GetSubMeshCount(), 2));
    ball(spot + 0.002f * normal, Vec3(0.013f, 0.009f, 0.006f), 2);
    body.RecalculateBounds();

    // Shaped at a modest size above, then made chunky as a whole.
    SceneObject& obj = AddNode(root, "NoseBody", {Vec3(0), kIdentityQuat, Vec3(1.35f)});
    obj.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(body)));
    auto& rend = obj.AddComponent<MeshRenderer>(
        std::vector<Material>{Glossy("NoseSkin", e.color.value_or(kSkin), 0.6f),
                              Glossy("NoseNostrils", Rgba(0.35f, 0.16f, 0.16f, 1), 0.5f), Shine()});
    parts.renderers.push_back(&rend);
}

// ---- Mouths ---------------------------------------------------------------------------------

// The outline of an open mouth: a flat top and a rounded bottom, counter-clockwise.
std::vector<Vec2> MouthOutline(float halfWidth, float top, float depth) {
    std::vector<Vec2> outline;
    constexpr int kSteps = 20;
    constexpr float kPi = 3.14159265f;
    // The top edge, right to left, with its two corners slightly rounded.
    outline.emplace_back(halfWidth, top);
    outline.emplace_back(-halfWidth, top);
    for (int i = 1; i < kSteps; ++i) {
        const float a = kPi + kPi * float(i) / float(kSteps);
        outline.emplace_back(halfWidth * std::cos(a), top + depth * std::sin(a));
    }
    return outline;
}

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
    AddPart(root, "Inside", BuildExtrusion(outline, kInsideDepth),
            Glossy("MouthInside", Rgba(0.32f, 0.06f, 0.1f, 1), 0.6f),
            {Vec3(0, 0, front + 0.5f * kInsideDepth)});
    const Material teeth = Glossy("Teeth", kWhite, 0.8f);
    const float tw = halfWidth * (grin ? 0.82f : 0.7f);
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

void BuildMouth(SceneObject& root, FeatureParts& parts, const Entry& e) {
    const Rgba lips = e.color.value_or(Rgba(0.85f, 0.2f, 0.25f, 1));
    if (e.style == "smile") {
        std::vector<Vec3> arc = BuildArcPath(0.15f, 210, 330, 18);
        std::vector<float> radii;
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
    CollectRenderers(root, parts.renderers);
}

// ---- Ears -----------------------------------------------------------------------------------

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

}  // namespace

// ---- Registration ---------------------------------------------------------------------------

void FeatureParts::RemapReferences(const CloneMap& map) {
    map.Remap(renderers);
    map.Remap(brows);
    map.Remap(leftEar);
    map.Remap(rightEar);
}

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
    root.SetLayerRecursively(Layers::Placeable);
    return true;
}

void RegisterFeatureTemplates() {
    for (PlaceableType kind :
         {PlaceableType::eyes, PlaceableType::nose, PlaceableType::mouth, PlaceableType::ears}) {
        RegisterTemplateBuilder(
            PlaceableTypeName(kind),
            [kind](SceneObject& root, const Json::Value& entry, std::string& error) {
                return BuildFeatureTemplate(kind, root, entry, error);
            });
    }
}

}  // namespace Kelvara
