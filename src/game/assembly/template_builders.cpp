#include "game/assembly/template_builders.h"

#include <memory>
#include <string>

#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/geom/paint.h"
#include "engine/scene/scene.h"
#include "game/assembly/face_view_templates.h"
#include "game/data/spray.h"

namespace Kelvara {

using namespace MeshShapes;

namespace {

TemplateBuilders& Registered() {
    static TemplateBuilders builders;
    return builders;
}

// A colour: absent is the fallback; anything but [r, g, b, a] with values 0..1 is an error.
bool ReadColor(const Json::Value& entry, const char* key, Rgba fallback, Rgba& out,
               std::string& error) {
    auto it = entry.find(key);
    if (it == entry.end()) {
        out = fallback;
        return true;
    }
    const std::optional<Rgba> c = Json::ToRgba(*it);
    if (!c || glm::any(glm::lessThan(*c, Rgba(0))) || glm::any(glm::greaterThan(*c, Rgba(1)))) {
        error = std::string("\"") + key + "\" must be [r, g, b, a] with every value 0..1, not " +
                Json::Brief(*it);
        return false;
    }
    out = *c;
    return true;
}

MeshRenderer& AddShape(SceneObject& obj, Mesh mesh, Material material) {
    obj.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(mesh)));
    return obj.AddComponent<MeshRenderer>(std::vector<Material>{std::move(material)});
}

// A size of a shape: absent is the fallback; anything but a number in (0, 100] is an error.
bool ReadSize(const Json::Value& entry, const char* key, float fallback, float& out,
              std::string& error) {
    auto it = entry.find(key);
    if (it == entry.end()) {
        out = fallback;
        return true;
    }
    const std::optional<double> d = Json::ToNumber(*it, 0, 100);
    if (!d || *d <= 0) {
        error = std::string("\"") + key + "\" must be a number above 0 and up to 100, not " +
                Json::Brief(*it);
        return false;
    }
    out = float(*d);
    return true;
}

bool BuildContour(SceneObject& root, const Json::Value& entry, std::string& error) {
    float w = 0, h = 0;
    Rgba color;
    if (!ReadSize(entry, "width", 1.1f, w, error) || !ReadSize(entry, "height", 1.2f, h, error) ||
        !ReadColor(entry, "color", Rgba(1, 1, 1, 0.8f), color, error))
        return false;
    Material line("Contour", color);
    line.SetTransparent(true);
    line.SetUnlit(true);
    AddShape(root, BuildTorus(0.5f, 0.01f, 48, 6), line);
    root.GetTransform().SetLocalScale(Vec3(w, h, 1));
    return true;
}

bool BuildSpray(SceneObject& root, const Json::Value& entry, std::string& error) {
    // Nearly the head's radius: the head only turns about its upright axis, so the spray has to
    // reach round its outline, its crown and its chin from the front. Fitted to our head of
    // size 1 (a zigzag over the front for 10 s paints about two thirds of it).
    float brushRadius = 0;
    if (!ReadSize(entry, "brushRadius", 0.45f, brushRadius, error))
        return false;
    Spray& spray = root.AddComponent<Spray>();
    // The can hangs below and in front of its position, so the spot it paints (on the line from
    // the camera through that position) shows just above the nozzle and the can never dips
    // into the head.
    SceneObject& can = root.CreateChild("SprayCan");
    can.GetTransform().SetLocalPosition(Vec3(0, -0.3f, -0.6f));
    can.GetTransform().SetLocalEulerAngles(Vec3(-20, 0, 0));
    spray.rend = &AddShape(can, BuildCylinder(0.08f, 0.3f, 16),
                           Material("SprayBody", Rgba(0.9f, 0.9f, 0.9f, 1)));
    // Three materials: body, cap, and the colour band that takes the darker shade.
    spray.rend->GetMaterials().push_back(Material("SprayCap", Rgba(0.3f, 0.3f, 0.3f, 1)));
    spray.rend->GetMaterials().push_back(Material("SprayBand", Rgba(1, 1, 1, 1)));
    SceneObject& effect = root.CreateChild("SprayEffect");
    effect.GetTransform().SetLocalPosition(Vec3(0, -0.12f, -0.5f));
    effect.SetActive(false);
    ParticleEmitter& mist = effect.AddComponent<ParticleEmitter>();
    mist.rate = 90;
    mist.speed = 1.6f;
    mist.lifetime = 0.35f;
    mist.size = 0.06f;
    mist.coneAngle = 12;
    spray.sprayEffect = &mist;
    SceneObject& brush = root.CreateChild("PaintSphere");
    spray.paintSphere = &brush.AddComponent<PaintBrush>();
    spray.paintSphere->radius = brushRadius;
    spray.paintSphere->active = false;  // until the can first meets the head
    return true;
}

// A plain stand-in shape for the templates whose behaviours come from other modules.
TemplateBuilder PlainShape(float radius, Rgba color, int layer) {
    return [=](SceneObject& root, const Json::Value& entry, std::string& error) {
        float r = 0;
        Rgba c;
        if (!ReadSize(entry, "radius", radius, r, error) ||
            !ReadColor(entry, "color", color, c, error))
            return false;
        root.SetLayer(layer);
        Material m(root.GetName(), c);
        m.SetSmoothness(0.7f);
        AddShape(root, BuildUvSphere(r, 16, 10), m);
        return true;
    };
}

}  // namespace

TemplateBuilders DefaultTemplateBuilders() {
    TemplateBuilders b;
    b["faceView"] = BuildFaceViewTemplate;
    b["contour"] = BuildContour;
    b["spray"] = BuildSpray;
    for (const char* kind : {"eyes", "nose", "mouth", "ears"})
        b[kind] = PlainShape(0.12f, Rgba(1, 1, 1, 1), Layers::Placeable);
    b["flyingCoin"] = PlainShape(0.1f, Rgba(1, 0.8f, 0.2f, 1), Layers::UI);
    b["paintColorButton"] = PlainShape(0.1f, Rgba(1, 1, 1, 1), Layers::UI);
    b["character"] = PlainShape(0.3f, Rgba(1, 1, 1, 1), Layers::Default);
    b["celebCharacter"] = PlainShape(0.3f, Rgba(1, 1, 1, 1), Layers::Default);
    b["tappingHand"] = PlainShape(0.1f, Rgba(1, 1, 1, 1), Layers::UI);
    return b;
}

void RegisterTemplateBuilder(std::string_view kind, TemplateBuilder builder) {
    Registered()[std::string(kind)] = std::move(builder);
}

TemplateBuilders CurrentTemplateBuilders() {
    TemplateBuilders b = DefaultTemplateBuilders();
    for (const auto& [kind, builder] : Registered())
        b[kind] = builder;
    return b;
}

}  // namespace Kelvara
