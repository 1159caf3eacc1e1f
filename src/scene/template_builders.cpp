/*
 * Maps a template kind, such as "spray" or "faceView", to a function that fills an empty root
 * object from its JSON entry. Shapes are generated in code, and the builders wire the pointers
 * that the face and spray components need to their own children. A builder returns false and sets
 * the error text when its entry is unusable. The default table covers the known kinds, and
 * builders registered at run time are laid over it whenever the current table is asked for.
 */
#include "scene/template_builders.h"

#include <memory>
#include <string>

#include "content/face.h"
#include "content/spray.h"
#include "platform/material.h"
#include "platform/mesh.h"
#include "platform/mesh_shapes.h"
#include "platform/scene.h"

namespace Kelvara {

using namespace MeshShapes;

namespace {

// Created on first use, so a builder can be registered even while other static objects are still
// being set up.
TemplateBuilders& Registered() {
    static TemplateBuilders builders;
    return builders;
}

// The fallback serves both for a missing key and for a value that does not parse as a colour, so a
// malformed colour raises no error. ReadFloat treats non-numbers the same way.
Rgba ReadColor(const Json::Value& entry, const char* key, Rgba fallback) {
    auto it = entry.find(key);
    if (it == entry.end())
        return fallback;
    return Json::ToRgba(*it).value_or(fallback);
}

float ReadFloat(const Json::Value& entry, const char* key, float fallback) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_number() ? it->get<float>() : fallback;
}

// Adds the filter with the geometry and the renderer with one material, and returns the renderer
// so that callers can keep a pointer or append further materials.
MeshRenderer& AddShape(SceneObject& obj, Mesh mesh, Material material) {
    obj.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(mesh)));
    return obj.AddComponent<MeshRenderer>(std::vector<Material>{std::move(material)});
}

// The head at one stage: the box lump, the sculpted head or the painted head. The sculpting
// handles are listed in the entry: [{"index":4,"pointsToMoveIndexes":[1,7]}, ...].
bool BuildFaceView(SceneObject& root, const Json::Value& entry, std::string& error) {
    // A missing stage reads as an empty string and fails the check below like an unknown one.
    // "sculpt" and "paint" build the same shape and differ only in the mesh name.
    const std::string stage = entry.value("stage", std::string());
    if (stage != "box" && stage != "sculpt" && stage != "paint") {
        error = "\"stage\" must be box, sculpt or paint";
        return false;
    }
    root.SetLayer(Layers::Face);
    const float size = ReadFloat(entry, "size", 1.0f);
    // Rounding and radius scale with size: at size 2 the box gets a rounding of 0.24 and the
    // sphere is built with 1.0 in place of 0.5.
    Mesh mesh = stage == "box" ? BuildRoundedBox(Vec3(size), 0.12f * size, 6)
                               : BuildCubeSphere(0.5f * size, 12);
    mesh.SetName("Face" + stage);
    FaceView& view = root.AddComponent<FaceView>();
    view.filter = &root.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(mesh)));
    Material clay("Clay", Rgba(1, 1, 1, 1));
    clay.SetSmoothness(0.1f);
    view.rend = &root.AddComponent<MeshRenderer>(std::vector<Material>{clay});

    // Both effect holders start switched off and empty; the view keeps pointers to them so they
    // can be turned on later.
    SceneObject& green = root.CreateChild("GreenEffects");
    green.SetActive(false);
    SceneObject& red = root.CreateChild("RedEffects");
    red.SetActive(false);
    view.greenEffects = &green;
    view.redEffects = &red;
    view.eyesHintPoint = &root.CreateChild("EyesHintPoint").GetTransform();

    // The list is optional: a head without it is complete and simply has no sculpting handles.
    auto points = entry.find("deformationPoints");
    if (points == entry.end())
        return true;
    if (!points->is_array()) {
        error = "\"deformationPoints\" is not a list";
        return false;
    }
    for (size_t i = 0; i < points->size(); ++i) {
        const Json::Value& p = (*points)[i];
        auto index = p.find("index");
        // The end test must come before index is dereferenced. An error returns at once and leaves
        // the root partly built, with the points made so far still attached.
        if (!p.is_object() || index == p.end() || !index->is_number_integer() ||
            index->get<int>() < 0 || index->get<int>() > 26) {
            error = "deformation point " + std::to_string(i) + ": \"index\" must be 0..26";
            return false;
        }
        SceneObject& obj = root.CreateChild("DeformationPoint" + std::to_string(index->get<int>()));
        obj.SetLayer(Layers::DeformationPoints);
        obj.SetActive(false);  // shown by the step that sculpts
        auto& point = obj.AddComponent<FaceDeformationPoint>();
        point.index = index->get<int>();
        // These are lattice indexes, not positions in this list, so they may name a point that has
        // no entry of its own. They share the 0..26 range of "index".
        if (auto extra = p.find("pointsToMoveIndexes"); extra != p.end()) {
            for (const auto& k : *extra) {
                if (!k.is_number_integer() || k.get<int>() < 0 || k.get<int>() > 26) {
                    error = "deformation point " + std::to_string(i) +
                            ": \"pointsToMoveIndexes\" must hold lattice indexes 0..26";
                    return false;
                }
                point.pointsToMoveIndexes.push_back(k.get<int>());
            }
        }
        // An offset that does not parse counts as zero, while a missing one leaves the component's
        // default in place.
        if (auto off = p.find("offset"); off != p.end())
            point.offset = Json::ToVec3(*off).value_or(Vec3(0));
        point.canMove = p.value("canMove", true);
        point.rend = &AddShape(obj, BuildUvSphere(0.06f, 12, 8), Material("Point"));
        SceneObject& effect = obj.CreateChild("ConnectEffect");
        effect.SetActive(false);
        point.connectEffect = &effect;
        SceneObject& marker = obj.CreateChild("TargetPoint");
        Material ring("TargetPoint", Rgba(1, 1, 1, 0.6f));
        // Needed for the 0.6 alpha of the ring colour to show as see-through.
        ring.SetTransparent(true);
        point.targetPointRend = &AddShape(marker, BuildUvSphere(0.04f, 10, 6), ring);
        view.deformationPoints.push_back(&point);
    }
    return true;
}

bool BuildContour(SceneObject& root, const Json::Value& entry, std::string&) {
    Material line("Contour", ReadColor(entry, "color", Rgba(1, 1, 1, 0.8f)));
    line.SetTransparent(true);
    // Unlit keeps the line's colour independent of the scene lights.
    line.SetUnlit(true);
    const float w = ReadFloat(entry, "width", 1.1f), h = ReadFloat(entry, "height", 1.2f);
    AddShape(root, BuildTorus(0.5f, 0.01f, 48, 6), line);
    root.GetTransform().SetLocalScale(Vec3(w, h, 1));
    return true;
}

bool BuildSpray(SceneObject& root, const Json::Value&, std::string&) {
    Spray& spray = root.AddComponent<Spray>();
    spray.rend = &AddShape(root, BuildCylinder(0.08f, 0.3f, 16),
                           Material("SprayBody", Rgba(0.9f, 0.9f, 0.9f, 1)));
    // Three materials: body, cap, and the colour band that takes the darker shade.
    spray.rend->GetMaterials().push_back(Material("SprayCap", Rgba(0.3f, 0.3f, 0.3f, 1)));
    // The position in the list matters: body is 0 from AddShape, cap is 1 and this band is 2, so
    // another material has to go after it.
    spray.rend->GetMaterials().push_back(Material("SprayBand", Rgba(1, 1, 1, 1)));
    SceneObject& effect = root.CreateChild("SprayEffect");
    effect.SetActive(false);
    spray.sprayEffect = &effect.AddComponent<ParticleEmitter>();
    return true;
}

// A plain stand-in shape for the templates whose behaviours come from other modules.
TemplateBuilder PlainShape(float radius, Rgba color, int layer) {
    // Captures by value because the returned function runs long after PlainShape's own arguments
    // are gone. Radius and colour are defaults that the entry may override; the layer is fixed per
    // kind.
    return [=](SceneObject& root, const Json::Value& entry, std::string&) {
        root.SetLayer(layer);
        Material m(root.GetName(), ReadColor(entry, "color", color));
        m.SetSmoothness(0.7f);
        AddShape(root, BuildUvSphere(ReadFloat(entry, "radius", radius), 16, 10), m);
        return true;
    };
}

}  // namespace

// Returns a fresh table on each call, so a caller may change its copy without affecting others.
TemplateBuilders DefaultTemplateBuilders() {
    TemplateBuilders b;
    b["faceView"] = BuildFaceView;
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

// Registering the same kind again replaces the earlier builder. Tables already handed out are
// copies and do not change.
void RegisterTemplateBuilder(std::string_view kind, TemplateBuilder builder) {
    Registered()[std::string(kind)] = std::move(builder);
}

// Registered builders are written last and so win: registering "eyes" replaces the plain sphere
// for that kind, while "nose" keeps its default. A kind unknown to the defaults is added.
TemplateBuilders CurrentTemplateBuilders() {
    TemplateBuilders b = DefaultTemplateBuilders();
    for (const auto& [kind, builder] : Registered())
        b[kind] = builder;
    return b;
}

}  // namespace Kelvara
