// The bodies of the level finish, made from primitives. The regular character is only limbs on
// an armature: the head is its body. The celebrities are whole figures in their outfits, each a
// type anyone knows at a glance (a rock star, a scientist, a chef), with the hair that drops
// onto the player's head.

#include "game/assembly/character_templates.h"

#include <cmath>
#include <string_view>

#include "engine/geom/mesh_shapes.h"
#include "game/assembly/character_parts.h"
#include "game/assembly/face_view_templates.h"
#include "game/assembly/template_builders.h"
#include "game/finish/character.h"
#include "game/finish/part_animator.h"

namespace Kelvara {

using namespace MeshShapes;
using CharacterParts::AddMeshObject;
using CharacterParts::Matte;
using CharacterParts::MeshKit;

namespace {

constexpr Rgba kGlove{0.98f, 0.98f, 0.98f, 1};
constexpr Rgba kShoe{0.85f, 0.25f, 0.25f, 1};
constexpr Rgba kSkinless{1, 1, 1, 1};  // until the finish paints it the head's colour
constexpr Rgba kSkinTone{0.96f, 0.8f, 0.68f, 1};

// A limb bone with its mesh hanging along -y from the joint. Sub-mesh 0 is the glove or the
// shoe, sub-mesh 1 the skin.
SceneObject& Limb(SceneObject& armature, const char* name, bool arm, float restZ) {
    SceneObject& bone = armature.CreateChild(name);
    bone.GetTransform().SetLocalEulerAngles(Vec3(0, 0, restZ));
    MeshKit kit(2);
    if (arm) {
        kit.Add(BuildCapsule(0.055f, 0.46f, 12, 6), 1, Vec3(0, -0.21f, 0));
        kit.Add(BuildUvSphere(0.09f, 14, 8), 0, Vec3(0, -0.46f, 0), Vec3(0), Vec3(1, 0.9f, 0.8f));
        kit.Add(BuildUvSphere(0.04f, 10, 6), 0, Vec3(0.0f, -0.42f, -0.07f));
        kit.Add(BuildTorus(0.065f, 0.022f, 16, 6), 0, Vec3(0, -0.38f, 0));
    } else {
        kit.Add(BuildCapsule(0.065f, 0.5f, 12, 6), 1, Vec3(0, -0.24f, 0));
        kit.Add(BuildRoundedBox(Vec3(0.17f, 0.11f, 0.28f), 0.05f, 3), 0, Vec3(0, -0.52f, -0.06f));
    }
    Material cover = Matte(arm ? "Glove" : "Shoe", arm ? kGlove : kShoe, 0.5f);
    AddMeshObject(bone, std::string(name) + "Mesh", kit.Build(name),
                  {cover, Matte("Skin", kSkinless, 0.15f)});
    return bone;
}

float Number(const Json::Value& entry, const char* key, float fallback) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_number() ? it->get<float>() : fallback;
}

// ---- Celebrities ----------------------------------------------------------------------------

struct Outfit {
    Rgba top;    // jacket or coat
    Rgba under;  // shirt
    Rgba trousers;
    Rgba shoes;
    float coatLength = 0;  // how far the coat hangs over the legs
};

constexpr float kHip = 0.72f;
constexpr float kShoulder = 1.36f;
constexpr float kNeck = 1.52f;

// Torso, legs and the two arm bones of a standing figure whose feet are at y = 0.
struct Figure {
    SceneObject* leftArm = nullptr;
    SceneObject* rightArm = nullptr;
    SceneObject* body = nullptr;
};

Figure BuildFigure(SceneObject& root, const Outfit& o) {
    Figure f;
    MeshKit body(4);
    // 0 jacket, 1 shirt, 2 trousers, 3 shoes.
    body.Add(BuildRoundedBox(Vec3(0.62f, kShoulder - kHip + 0.12f, 0.36f), 0.14f, 4), 0,
             Vec3(0, (kShoulder + kHip) * 0.5f, 0));
    body.Add(BuildRoundedBox(Vec3(0.22f, kShoulder - kHip - 0.06f, 0.05f), 0.02f, 2), 1,
             Vec3(0, (kShoulder + kHip) * 0.5f + 0.02f, -0.17f));
    if (o.coatLength > 0)
        body.Add(BuildRoundedBox(Vec3(0.64f, o.coatLength, 0.38f), 0.08f, 3), 0,
                 Vec3(0, kHip - o.coatLength * 0.5f + 0.05f, 0));
    body.Add(BuildCylinder(0.12f, 0.14f, 16), 1, Vec3(0, kNeck - 0.07f, 0));
    for (float x : {-0.15f, 0.15f}) {
        body.Add(BuildCapsule(0.1f, kHip + 0.05f, 12, 6), 2, Vec3(x, kHip * 0.5f + 0.06f, 0));
        body.Add(BuildRoundedBox(Vec3(0.2f, 0.12f, 0.32f), 0.05f, 3), 3, Vec3(x, 0.06f, -0.06f));
    }
    f.body = &AddMeshObject(root, "Body", body.Build("CelebBody"),
                            {Matte("Jacket", o.top), Matte("Shirt", o.under),
                             Matte("Trousers", o.trousers), Matte("Shoes", o.shoes, 0.5f)})
                  .GetGameObject();
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? 1.0f : -1.0f;
        SceneObject& bone = root.CreateChild(side == 0 ? "LeftArm" : "RightArm");
        bone.GetTransform().SetLocalPosition(Vec3(0.33f * s, kShoulder, 0));
        bone.GetTransform().SetLocalEulerAngles(Vec3(0, 0, 12 * s));
        MeshKit arm(2);
        arm.Add(BuildCapsule(0.08f, 0.56f, 12, 6), 0, Vec3(0, -0.25f, 0));
        arm.Add(BuildUvSphere(0.075f, 12, 8), 1, Vec3(0, -0.56f, 0));
        AddMeshObject(bone, "ArmMesh", arm.Build("CelebArm"),
                      {Matte("Sleeve", o.top), Matte("Hand", kSkinTone)});
        (side == 0 ? f.leftArm : f.rightArm) = &bone;
    }
    return f;
}

// Rock star: black leather jacket, red shirt, a guitar slung across, a tall pink mohawk.
void DressRockStar(SceneObject& root, SceneObject& hair, PartAnimator& anim, const Figure& f) {
    MeshKit guitar(2);
    guitar.Add(BuildUvSphere(0.2f, 16, 10), 0, Vec3(0, 0, 0), Vec3(0), Vec3(1, 1.15f, 0.35f));
    guitar.Add(BuildUvSphere(0.15f, 16, 10), 0, Vec3(0, 0.22f, 0), Vec3(0), Vec3(1, 1, 0.35f));
    guitar.Add(BuildRoundedBox(Vec3(0.07f, 0.62f, 0.04f), 0.01f, 2), 1, Vec3(0, 0.6f, 0));
    guitar.Add(BuildRoundedBox(Vec3(0.12f, 0.14f, 0.05f), 0.02f, 2), 1, Vec3(0, 0.95f, 0));
    SceneObject& g = AddMeshObject(root, "Guitar", guitar.Build("Guitar"),
                                   {Matte("GuitarBody", Rgba(0.9f, 0.12f, 0.16f, 1), 0.8f),
                                    Matte("GuitarNeck", Rgba(0.25f, 0.16f, 0.1f, 1), 0.4f)},
                                   Vec3(0.05f, 0.95f, -0.24f))
                         .GetGameObject();
    // Slung across, the neck up to the -x side where the other hand holds it.
    g.GetTransform().SetLocalEulerAngles(Vec3(0, 0, 55));
    // Liberty spikes: a pink crown of spikes fanning out over the top of the head, so the
    // silhouette reads from the front.
    MeshKit spikes(1);
    for (int i = 0; i < 7; ++i) {
        const float a = -60.0f + 20.0f * static_cast<float>(i);
        const float rad = glm::radians(a);
        const Vec3 root(-std::sin(rad) * 0.5f, std::cos(rad) * 0.5f - 0.5f, 0.02f);
        spikes.Add(BuildUvSphere(0.07f, 10, 8), 0,
                   root + Vec3(-std::sin(rad), std::cos(rad), 0) * 0.14f, Vec3(0, 0, a),
                   Vec3(0.75f, 3.0f, 0.75f));
    }
    AddMeshObject(hair, "Spikes", spikes.Build("Spikes"),
                  {Matte("SpikeHair", Rgba(1.0f, 0.3f, 0.7f, 1), 0.4f)});
    // Strumming over the strings with one hand, the other up the neck.
    anim.clips.push_back(
        {"strum",
         "",
         0.5f,
         {{&f.leftArm->GetTransform(), {{0, Vec3(30, 0, -44)}, {0.25f, Vec3(40, 0, -56)}}},
          {&f.rightArm->GetTransform(), {{0, Vec3(20, 0, -95)}}}}});
}

// Scientist: a long white lab coat over a blue shirt, wild white hair around a bald crown, a
// flask of something green held up to the light.
void DressScientist(SceneObject& root, SceneObject& hair, PartAnimator& anim, const Figure& f) {
    (void)root;
    MeshKit tufts(1);
    const Vec3 spots[] = {
        {0.42f, -0.22f, 0.05f}, {-0.42f, -0.22f, 0.05f}, {0.36f, -0.08f, 0.2f},
        {-0.36f, -0.08f, 0.2f}, {0.0f, -0.15f, 0.42f},   {0.22f, -0.2f, 0.36f},
        {-0.22f, -0.2f, 0.36f}, {0.46f, -0.36f, -0.05f}, {-0.46f, -0.36f, -0.05f}};
    for (const Vec3& p : spots)
        tufts.Add(BuildUvSphere(0.14f, 12, 8), 0, p, Vec3(0), Vec3(1.1f, 0.8f, 1.0f));
    AddMeshObject(hair, "WildHair", tufts.Build("WildHair"),
                  {Matte("WhiteHair", Rgba(0.95f, 0.95f, 0.97f, 1), 0.1f)});
    MeshKit flask(2);
    flask.Add(BuildUvSphere(0.1f, 14, 10), 0, Vec3(0, -0.08f, 0));
    flask.Add(BuildCylinder(0.035f, 0.14f, 10), 1, Vec3(0, 0.06f, 0));
    Material glass("FlaskGlass", Rgba(0.85f, 0.95f, 1.0f, 0.5f));
    glass.SetTransparent(true);
    AddMeshObject(*f.leftArm, "Flask", flask.Build("Flask"),
                  {Matte("Potion", Rgba(0.3f, 1.0f, 0.35f, 1), 0.9f), glass}, Vec3(0, -0.7f, 0));
    // Holding the flask up, looking at it; the other hand on the hip.
    anim.clips.push_back(
        {"eureka",
         "",
         1.6f,
         {{&f.leftArm->GetTransform(), {{0, Vec3(0, 0, 140)}, {0.8f, Vec3(0, 0, 160)}}},
          {&f.rightArm->GetTransform(), {{0, Vec3(0, 0, -30)}}}}});
}

// Chef: a white double-breasted jacket with black buttons, a red neckerchief, a tall white
// toque, a wooden spoon stirring the air.
void DressChef(SceneObject& root, SceneObject& hair, PartAnimator& anim, const Figure& f) {
    MeshKit buttons(2);
    for (int row = 0; row < 3; ++row)
        for (float x : {-0.1f, 0.1f})
            buttons.Add(BuildUvSphere(0.025f, 8, 6), 0,
                        Vec3(x, kShoulder - 0.12f - 0.16f * static_cast<float>(row), -0.19f));
    buttons.Add(BuildTorus(0.14f, 0.04f, 20, 8), 1, Vec3(0, kNeck - 0.1f, 0));
    buttons.Add(BuildUvSphere(0.07f, 10, 8), 1, Vec3(0.05f, kNeck - 0.16f, -0.15f), Vec3(0),
                Vec3(1, 1.4f, 0.6f));
    AddMeshObject(root, "ChefDetails", buttons.Build("ChefDetails"),
                  {Matte("Buttons", Rgba(0.1f, 0.1f, 0.12f, 1), 0.7f),
                   Matte("Neckerchief", Rgba(0.9f, 0.15f, 0.15f, 1))});
    MeshKit toque(1);
    toque.Add(BuildCylinder(0.36f, 0.22f, 24), 0, Vec3(0, 0.11f, 0));
    const Vec3 puffs[] = {{0, 0.42f, 0},         {0.2f, 0.36f, 0},  {-0.2f, 0.36f, 0},
                          {0, 0.36f, 0.2f},      {0, 0.36f, -0.2f}, {0.15f, 0.5f, 0.12f},
                          {-0.15f, 0.5f, -0.12f}};
    for (const Vec3& p : puffs)
        toque.Add(BuildUvSphere(0.2f, 14, 10), 0, p);
    AddMeshObject(hair, "Toque", toque.Build("Toque"),
                  {Matte("ToqueCloth", Rgba(0.99f, 0.99f, 0.99f, 1), 0.1f)});
    MeshKit spoon(1);
    spoon.Add(BuildCylinder(0.02f, 0.45f, 8), 0, Vec3(0, 0.2f, 0));
    spoon.Add(BuildUvSphere(0.06f, 10, 8), 0, Vec3(0, 0.45f, 0), Vec3(0), Vec3(1, 1.3f, 0.45f));
    AddMeshObject(*f.leftArm, "Spoon", spoon.Build("Spoon"),
                  {Matte("Wood", Rgba(0.7f, 0.48f, 0.25f, 1), 0.3f)}, Vec3(0, -0.58f, -0.05f));
    anim.clips.push_back({"stir",
                          "",
                          1.0f,
                          {{&f.leftArm->GetTransform(),
                            {{0, Vec3(60, 0, 30)},
                             {0.25f, Vec3(70, 0, 45)},
                             {0.5f, Vec3(60, 0, 60)},
                             {0.75f, Vec3(50, 0, 45)}}},
                           {&f.rightArm->GetTransform(), {{0, Vec3(0, 0, -25)}}}}});
}

}  // namespace

bool BuildCharacterTemplate(SceneObject& root, const Json::Value&, std::string&) {
    // The armature sits at the foot of the head, so it bobs and tilts from there.
    root.GetTransform().SetPosition(kHeadPosition + Vec3(0, -0.45f, 0));
    Character& c = root.AddComponent<Character>();
    SceneObject& armature = root.CreateChild("Armature");
    c.armature = &armature;
    c.leftArm = &Limb(armature, "LeftArm", true, 35);
    c.rightArm = &Limb(armature, "RightArm", true, -35);
    c.leftLeg = &Limb(armature, "LeftLeg", false, 0);
    c.rightLeg = &Limb(armature, "RightLeg", false, 0);
    // Where the limbs rest until the finish moves them onto the head.
    c.leftArm->GetTransform().SetLocalPosition(Vec3(0.45f, 0.45f, 0));
    c.rightArm->GetTransform().SetLocalPosition(Vec3(-0.45f, 0.45f, 0));
    c.leftLeg->GetTransform().SetLocalPosition(Vec3(0.35f, 0, 0));
    c.rightLeg->GetTransform().SetLocalPosition(Vec3(-0.35f, 0, 0));
    c.rend = c.leftArm->GetTransform().GetChild(0).GetGameObject().GetComponent<MeshRenderer>();
    for (SceneObject* limb : {c.rightArm, c.leftLeg, c.rightLeg})
        c.limbRends.push_back(
            limb->GetTransform().GetChild(0).GetGameObject().GetComponent<MeshRenderer>());
    c.anim = &root.AddComponent<PartAnimator>();
    AddEmotionClips(c);
    return true;
}

bool BuildCelebCharacterTemplate(SceneObject& root, const Json::Value& entry, std::string& error) {
    // Without a style the celebrity is a rock star.
    auto it = entry.find("style");
    const bool given = it != entry.end();
    const std::string style = !given ? "rockStar" : it->is_string() ? it->get<std::string>() : "";
    if (style != "rockStar" && style != "scientist" && style != "chef") {
        error = "\"style\" must be rockStar, scientist or chef";
        return false;
    }
    CelebCharacter& celeb = root.AddComponent<CelebCharacter>();
    celeb.charHeight = Number(entry, "charHeight", kNeck);
    celeb.zOffset = Number(entry, "zOffset", kHeadPosition.z);
    celeb.camMoveTime = Number(entry, "camMoveTime", 1.2f);
    if (auto c = entry.find("camOffset"); c != entry.end()) {
        auto v = Json::ToVec3(*c);
        if (!v) {
            error = "\"camOffset\" must be [x, y, z]";
            return false;
        }
        celeb.camOffset = *v;
    } else {
        celeb.camOffset = Vec3(0, -0.9f, -2.6f);
    }
    SceneObject& headParent = root.CreateChild("HeadParent");
    headParent.GetTransform().SetLocalPosition(Vec3(0, celeb.charHeight, 0));
    celeb.headParent = &headParent.GetTransform();

    Outfit outfit;
    if (style == "rockStar")
        outfit = {Rgba(0.1f, 0.1f, 0.12f, 1), Rgba(0.85f, 0.1f, 0.15f, 1),
                  Rgba(0.15f, 0.2f, 0.4f, 1), Rgba(0.08f, 0.08f, 0.08f, 1), 0};
    else if (style == "scientist")
        outfit = {Rgba(0.97f, 0.97f, 0.97f, 1), Rgba(0.45f, 0.65f, 0.95f, 1),
                  Rgba(0.4f, 0.4f, 0.45f, 1), Rgba(0.4f, 0.25f, 0.15f, 1), 0.42f};
    else
        outfit = {Rgba(0.98f, 0.98f, 0.98f, 1), Rgba(0.98f, 0.98f, 0.98f, 1),
                  Rgba(0.2f, 0.2f, 0.22f, 1), Rgba(0.1f, 0.1f, 0.1f, 1), 0};
    const Figure figure = BuildFigure(root, outfit);

    // The hair waits high above and drops onto the head.
    SceneObject& hair = root.CreateChild("Hair");
    hair.GetTransform().SetLocalPosition(Vec3(0, celeb.charHeight + 4, 0));
    celeb.hair = &hair;
    PartAnimator& anim = root.AddComponent<PartAnimator>();
    if (style == "rockStar") {
        celeb.hairYOffset = Number(entry, "hairYOffset", 0.0f);
        DressRockStar(root, hair, anim, figure);
    } else if (style == "scientist") {
        celeb.hairYOffset = Number(entry, "hairYOffset", 0.0f);
        DressScientist(root, hair, anim, figure);
    } else {
        celeb.hairYOffset = Number(entry, "hairYOffset", -0.12f);
        DressChef(root, hair, anim, figure);
    }
    return true;
}

void RegisterCharacterTemplates() {
    RegisterTemplateBuilder("character", BuildCharacterTemplate);
    RegisterTemplateBuilder("celebCharacter", BuildCelebCharacterTemplate);
}

}  // namespace Kelvara
