/*
 * Builds the props as small trees of generated meshes and attaches the behaviours that vary or
 * move them. DressRoom is the entry: it sets up wall, floor and light, then calls one builder per
 * prop. Heights under the room are measured up from floorY, while the sign is placed relative to
 * the table. Parts of the wall props are layered along z, where a smaller value is nearer the
 * camera, so small offsets decide what covers what.
 */
#include "game/assembly/room_dressing.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/geom/material.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/physics/physics.h"
#include "engine/scene/animation.h"
#include "engine/scene/scene.h"
#include "game/assembly/scene_values.h"
#include "game/finish/activate_other_object.h"
#include "game/finish/choose_room_skin.h"
#include "game/finish/collision_catcher.h"
#include "game/finish/light_setting.h"
#include "game/finish/look_at_camera.h"
#include "game/finish/material_randomizer.h"

namespace Kelvara {

namespace {

// Soft pastels that all sit well behind a white or skin-coloured head.
const std::vector<Rgba> kWallColors = {
    Rgba(0.99f, 0.80f, 0.74f, 1),  // peach
    Rgba(0.78f, 0.91f, 0.84f, 1),  // mint
    Rgba(0.78f, 0.86f, 0.97f, 1),  // sky
    Rgba(0.87f, 0.82f, 0.96f, 1),  // lavender
    Rgba(0.99f, 0.92f, 0.72f, 1),  // butter
    Rgba(0.98f, 0.80f, 0.87f, 1),  // rose
};
const std::vector<Rgba> kFloorColors = {
    Rgba(0.93f, 0.86f, 0.78f, 1),  // warm beige
    Rgba(0.89f, 0.79f, 0.65f, 1),  // light oak
    Rgba(0.87f, 0.87f, 0.89f, 1),  // pale grey
    Rgba(0.95f, 0.90f, 0.80f, 1),  // sand
};

// Facing the camera's side of the room (-z): planes face +y, cylinders run along y.
constexpr Vec3 kFaceRoom(-90, 0, 0);

// Mesh and material are taken by value, so a caller can pass a named material such as brass
// several times and each child gets its own copy. The child is returned so that callers can add
// components to it.
SceneObject& AddMesh(Scene& scene, Transform& parent, const char* name, Mesh mesh,
                     Material material, Vec3 localPosition, Vec3 localEuler = Vec3(0, 0, 0)) {
    SceneObject& obj = scene.CreateObject(name, &parent);
    obj.GetTransform().SetLocalPosition(localPosition);
    obj.GetTransform().SetLocalEulerAngles(localEuler);
    obj.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(mesh)));
    obj.AddComponent<MeshRenderer>(std::vector<Material>{std::move(material)});
    return obj;
}

// Appends a running index to the name, so the four pot colours become PlantPot0 to PlantPot3.
std::vector<Material> Materials(const char* name, std::initializer_list<Rgba> colors) {
    std::vector<Material> out;
    int i = 0;
    for (Rgba c : colors)
        out.emplace_back(std::string(name) + std::to_string(i++), c);
    return out;
}

void BuildPoster(Scene& scene, Transform& room, float floorY) {
    SceneObject& poster = scene.CreateObject("Poster", &room);
    // With the default table height floorY is -3.35, which puts the poster's centre at 2.05. The
    // frame is 0.08 deep and reaches from z 5.38 to 5.46, just short of the wall at 5.5.
    poster.GetTransform().SetLocalPosition(Vec3(-2.9f, floorY + 5.4f, 5.42f));
    AddMesh(scene, poster.GetTransform(), "PosterFrame",
            MeshShapes::BuildRoundedBox(Vec3(1.7f, 2.1f, 0.08f), 0.03f, 2),
            Material("PosterFrame", Rgba(0.98f, 0.97f, 0.95f, 1)), Vec3(0, 0, 0));
    // The frame's front face is at -0.04, so the picture at -0.05 lies 0.01 in front of it; at
    // equal depth the two would flicker.
    SceneObject& picture = AddMesh(scene, poster.GetTransform(), "PosterPicture",
                                   MeshShapes::BuildPlane(1.45f, 1.85f, 1, 1),
                                   Material("PosterPicture"), Vec3(0, 0, -0.05f), kFaceRoom);
    picture.AddComponent<MaterialRandomizer>().materials =
        Materials("PosterPicture", {Rgba(0.55f, 0.78f, 0.92f, 1), Rgba(0.98f, 0.70f, 0.55f, 1),
                                    Rgba(0.66f, 0.85f, 0.62f, 1), Rgba(0.80f, 0.68f, 0.93f, 1)});
    // A sun over a hill, whatever the sky's colour.
    AddMesh(scene, poster.GetTransform(), "PosterSun", MeshShapes::BuildCylinder(0.24f, 0.01f, 32),
            Material("PosterSun", Rgba(1.0f, 0.88f, 0.45f, 1)), Vec3(0.3f, 0.45f, -0.06f),
            kFaceRoom);
    Material hill("PosterHill", Rgba(0.98f, 0.97f, 0.95f, 1));
    // The disc is 0.01 thick and spans -0.065 to -0.055, in front of the picture. Its lowest
    // point, -0.87, stays above the picture's lower edge at -0.925.
    AddMesh(scene, poster.GetTransform(), "PosterHill", MeshShapes::BuildCylinder(0.32f, 0.01f, 32),
            hill, Vec3(-0.28f, -0.55f, -0.06f), kFaceRoom);
}

void BuildClock(Scene& scene, Transform& room, float floorY) {
    SceneObject& clock = scene.CreateObject("WallClock", &room);
    clock.GetTransform().SetLocalPosition(Vec3(2.8f, floorY + 5.9f, 5.4f));
    AddMesh(scene, clock.GetTransform(), "ClockFace", MeshShapes::BuildCylinder(0.45f, 0.08f, 48),
            Material("ClockFace", Rgba(0.99f, 0.98f, 0.96f, 1)), Vec3(0, 0, 0), kFaceRoom);
    AddMesh(scene, clock.GetTransform(), "ClockRim", MeshShapes::BuildTorus(0.45f, 0.05f, 48, 12),
            Material("ClockRim", Rgba(0.80f, 0.56f, 0.36f, 1)), Vec3(0, 0, 0), kFaceRoom);
    Material hand("ClockHand", Rgba(0.25f, 0.24f, 0.30f, 1));
    // This hand is 0.3 long and centred at 0.13, so it runs from -0.02 to 0.28 and covers the
    // clock's centre. The short one does the same sideways, from -0.02 to 0.18.
    AddMesh(scene, clock.GetTransform(), "ClockHand",
            MeshShapes::BuildRoundedBox(Vec3(0.04f, 0.3f, 0.02f), 0.01f, 1), hand,
            Vec3(0, 0.13f, -0.06f));
    AddMesh(scene, clock.GetTransform(), "ClockHandShort",
            MeshShapes::BuildRoundedBox(Vec3(0.2f, 0.04f, 0.02f), 0.01f, 1), hand,
            Vec3(0.08f, 0, -0.06f));

    // The pendulum swings about the clock's bottom once the clock sets it going.
    SceneObject& pendulum = scene.CreateObject("ClockPendulum", &clock.GetTransform());
    // The swing turns about this origin, so the rod and bob hang below it: the rod from 0 to -0.6,
    // the bob centred at -0.62.
    pendulum.GetTransform().SetLocalPosition(Vec3(0, -0.42f, 0.02f));
    Material brass("ClockBrass", Rgba(0.90f, 0.72f, 0.35f, 1));
    brass.SetSmoothness(0.7f);
    AddMesh(scene, pendulum.GetTransform(), "PendulumRod",
            MeshShapes::BuildCylinder(0.02f, 0.6f, 12), brass, Vec3(0, -0.3f, 0));
    AddMesh(scene, pendulum.GetTransform(), "PendulumBob",
            MeshShapes::BuildCylinder(0.12f, 0.04f, 32), brass, Vec3(0, -0.62f, 0), kFaceRoom);
    Animation& swing = pendulum.AddComponent<Animation>();
    swing.clip.name = "Swing";
    // The keys hold the position as well as the angle, so it repeats the one set above and both
    // must change together. The angle goes from 14 to -14 degrees and back; equal first and last
    // keys let the swing repeat without a jerk.
    swing.clip.keys = {{0.0f, Vec3(0, -0.42f, 0.02f), Vec3(0, 0, 14), Vec3(1, 1, 1)},
                       {1.0f, Vec3(0, -0.42f, 0.02f), Vec3(0, 0, -14), Vec3(1, 1, 1)},
                       {2.0f, Vec3(0, -0.42f, 0.02f), Vec3(0, 0, 14), Vec3(1, 1, 1)}};
    // This string must match the pendulum object's name, since the clock finds it that way.
    clock.AddComponent<ActivateOtherObject>().WhatToFind = "ClockPendulum";
}

void BuildPlant(Scene& scene, Transform& room, float floorY) {
    SceneObject& plant = scene.CreateObject("Plant", &room);
    plant.GetTransform().SetLocalPosition(Vec3(-3.3f, floorY, 0.2f));
    SceneObject& pot =
        AddMesh(scene, plant.GetTransform(), "PlantPot", MeshShapes::BuildCylinder(0.42f, 0.8f, 32),
                Material("PlantPot"), Vec3(0, 0.4f, 0));
    pot.AddComponent<MaterialRandomizer>().materials =
        Materials("PlantPot", {Rgba(0.86f, 0.52f, 0.38f, 1), Rgba(0.45f, 0.62f, 0.88f, 1),
                               Rgba(0.97f, 0.96f, 0.93f, 1), Rgba(0.98f, 0.82f, 0.42f, 1)});
    // Something brushing past the plant could rustle it: its pot reports what enters.
    BoxCollider& box = pot.AddComponent<BoxCollider>();
    // Slightly wider than the pot: 0.9 against a diameter of 0.84, so 0.03 sticks out on each
    // side. As a trigger it reports overlaps without pushing anything away.
    box.size = Vec3(0.9f, 0.8f, 0.9f);
    box.isTrigger = true;
    pot.AddComponent<CollisionCatcher>();
    Material leaf("PlantLeaf", Rgba(0.42f, 0.72f, 0.45f, 1));
    // The leaves share one origin 1.2 above the floor and differ only in tilt, so they cross there
    // and fan out; the first stands upright.
    const std::array<Vec3, 5> leaves = {Vec3(0, 0, 0), Vec3(28, 0, 0), Vec3(-26, 0, 12),
                                        Vec3(4, 0, 30), Vec3(-6, 0, -32)};
    for (const Vec3& tilt : leaves)
        AddMesh(scene, plant.GetTransform(), "PlantLeaf",
                MeshShapes::BuildCapsule(0.16f, 1.3f, 16, 8), leaf, Vec3(0, 1.2f, 0), tilt);
}

void BuildTableSign(Scene& scene, Transform& table) {
    Material wood("SignStick", Rgba(0.72f, 0.50f, 0.32f, 1));
    // The stick is a child of the table, not of the sign, so it stays still while the sign turns.
    // It ends at 0.5 and the board's lower edge is at 0.62 - 0.2 = 0.42, so the two overlap.
    AddMesh(scene, table, "SignStick", MeshShapes::BuildCylinder(0.025f, 0.5f, 12), wood,
            Vec3(1.55f, 0.25f, 0.85f));
    // The sign turns with the camera so it always reads flat-on, also while the camera circles
    // the finished head.
    SceneObject& sign = scene.CreateObject("TableSign", &table);
    sign.GetTransform().SetLocalPosition(Vec3(1.55f, 0.62f, 0.85f));
    sign.AddComponent<LookAtCamera>();
    AddMesh(scene, sign.GetTransform(), "SignBoard", MeshShapes::BuildCylinder(0.2f, 0.03f, 40),
            Material("SignBoard", Rgba(1.0f, 0.84f, 0.40f, 1)), Vec3(0, 0, 0), kFaceRoom);
    AddMesh(scene, sign.GetTransform(), "SignHeart", MeshShapes::BuildCylinder(0.12f, 0.01f, 32),
            Material("SignHeart", Rgba(0.96f, 0.45f, 0.52f, 1)), Vec3(0, 0, -0.02f), kFaceRoom);
}

}  // namespace

void DressRoom(Scene& scene, SceneObject& room, SceneObject& wall, SceneObject& floor,
               SceneObject& table, float floorY, const Json::Value& values) {
    wall.AddComponent<ChooseRoomSkin>().WallColors = kWallColors;
    // The field is called WallColors here too, but it receives the floor's list.
    floor.AddComponent<ChooseRoomSkin>().WallColors = kFloorColors;

    // The settings sit on the room object; BuildRoom has already made the light itself as a child
    // of the room.
    LightSetting& light = room.AddComponent<LightSetting>();
    light.DirectionalColor =
        SceneValues::GetRgba(values, "lightColor", Rgba(1.0f, 0.95f, 0.86f, 1));
    light.DLIntensity = SceneValues::GetNumber(values, "lightIntensity", 1.05f);

    BuildPoster(scene, room.GetTransform(), floorY);
    BuildClock(scene, room.GetTransform(), floorY);
    BuildPlant(scene, room.GetTransform(), floorY);
    BuildTableSign(scene, table.GetTransform());
}

}  // namespace Kelvara
