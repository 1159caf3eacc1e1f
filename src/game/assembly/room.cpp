#include "game/assembly/room.h"

#include <memory>

#include "engine/geom/material.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "game/assembly/room_dressing.h"
#include "game/assembly/scene_values.h"

namespace Kelvara {

namespace {

SceneObject& AddMesh(Scene& scene, Transform* parent, const char* name, Mesh mesh,
                     Material material, Vec3 localPosition) {
    SceneObject& obj = scene.CreateObject(name, parent);
    obj.GetTransform().SetLocalPosition(localPosition);
    obj.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(mesh)));
    obj.AddComponent<MeshRenderer>(std::vector<Material>{std::move(material)});
    return obj;
}

}  // namespace

SceneObject& BuildRoom(Scene& scene, const Json::Value& values) {
    const Rgba wallColor = SceneValues::GetRgba(values, "wallColor", Rgba(0.99f, 0.80f, 0.74f, 1));
    const Rgba floorColor =
        SceneValues::GetRgba(values, "floorColor", Rgba(0.93f, 0.86f, 0.78f, 1));
    const Rgba woodColor = SceneValues::GetRgba(values, "tableColor", Rgba(0.80f, 0.56f, 0.36f, 1));
    const Rgba clothColor =
        SceneValues::GetRgba(values, "tableClothColor", Rgba(0.98f, 0.96f, 0.92f, 1));
    const Vec3 tableTop = SceneValues::GetVec3(values, "tablePosition", Vec3(0, -0.95f, -3.2f));
    const float floorY = tableTop.y - 2.4f;

    SceneObject& room = scene.CreateObject("Room");

    // A wall behind the table and the floor under it: planes facing the camera and the sky.
    // Their colours are picked per level by the dressing; these are the colours before that.
    Material wall("Wall", wallColor);
    SceneObject& wallObj =
        AddMesh(scene, &room.GetTransform(), "Wall", MeshShapes::BuildPlane(60, 40, 1, 1), wall,
                Vec3(0, floorY + 20, 5.5f));
    wallObj.GetTransform().SetLocalEulerAngles(Vec3(-90, 0, 0));
    // White, so it suits every wall colour.
    Material skirting("Skirting", Rgba(0.97f, 0.96f, 0.94f, 1));
    AddMesh(scene, &room.GetTransform(), "Skirting",
            MeshShapes::BuildRoundedBox(Vec3(60, 0.5f, 0.2f), 0.05f, 2), skirting,
            Vec3(0, floorY + 0.25f, 5.4f));
    Material floor("Floor", floorColor);
    SceneObject& floorObj =
        AddMesh(scene, &room.GetTransform(), "Floor", MeshShapes::BuildPlane(60, 60, 1, 1), floor,
                Vec3(0, floorY, -20));

    // The table: a thick rounded top with a cloth mat under the head, and four legs.
    SceneObject& table = scene.CreateObject("Table", &room.GetTransform());
    table.GetTransform().SetPosition(tableTop);
    Material wood("TableWood", woodColor);
    wood.SetSmoothness(0.25f);
    AddMesh(scene, &table.GetTransform(), "TableTop",
            MeshShapes::BuildRoundedBox(Vec3(4.2f, 0.22f, 2.6f), 0.08f, 3), wood,
            Vec3(0, -0.11f, 0));
    Material cloth("TableMat", clothColor);
    AddMesh(scene, &table.GetTransform(), "TableMat", MeshShapes::BuildCylinder(0.9f, 0.02f, 48),
            cloth, Vec3(0, 0.01f, 0));
    // The modelling stand the head sits on: it lifts the head to the camera's height, so the
    // camera looks down onto the table instead of along its top.
    const float standHeight = SceneValues::GetNumber(values, "standHeight", 0.43f);
    Material standMetal("Stand", Rgba(0.55f, 0.6f, 0.68f, 1));
    standMetal.SetSmoothness(0.6f);
    AddMesh(scene, &table.GetTransform(), "StandFoot", MeshShapes::BuildCylinder(0.42f, 0.06f, 48),
            standMetal, Vec3(0, 0.05f, 0));
    AddMesh(scene, &table.GetTransform(), "StandColumn",
            MeshShapes::BuildCylinder(0.12f, standHeight - 0.1f, 24), standMetal,
            Vec3(0, standHeight * 0.5f, 0));
    Material standTop("StandTop", clothColor);
    AddMesh(scene, &table.GetTransform(), "StandTop", MeshShapes::BuildCylinder(0.42f, 0.05f, 48),
            standTop, Vec3(0, standHeight - 0.025f, 0));
    Material legWood("TableLeg", woodColor * Rgba(0.85f, 0.85f, 0.85f, 1));
    const float legHeight = tableTop.y - 0.22f - floorY;
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0) ? -1.85f : 1.85f;
        const float z = (i / 2 == 0) ? -1.05f : 1.05f;
        AddMesh(scene, &table.GetTransform(), "TableLeg",
                MeshShapes::BuildCylinder(0.1f, legHeight, 16), legWood,
                Vec3(x, -0.22f - legHeight * 0.5f, z));
    }

    // A warm key light from the upper left, in front; its colour and strength come from the
    // room's light setting at start.
    SceneObject& key = scene.CreateObject("Directional Light", &room.GetTransform());
    key.GetTransform().SetEulerAngles(SceneValues::GetVec3(values, "lightEuler", Vec3(38, 32, 0)));
    key.AddComponent<Light>();

    DressRoom(scene, room, wallObj, floorObj, table, floorY, values);
    return table;
}

}  // namespace Kelvara
