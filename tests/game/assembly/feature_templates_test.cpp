/*
 * Builds the face feature templates (eyes, noses, mouths and ears) and checks their structure,
 * meshes and error messages. The first test loads the shipped catalogue and walks the list of each
 * kind, passing each template to helpers that measure its meshes in the root's space and compare
 * them with the slot's tile. Others build templates directly from small JSON entries, to see that
 * a clone points at its own parts and that an entry can choose its style. Broken entries go
 * through the catalogue loader, which must refuse them with a message that leads to the mistake.
 */
#include "game/assembly/feature_templates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/physics/physics.h"
#include "game/assembly/game_content.h"
#include "game/assembly/template_builders.h"
#include "game/data/catalogue.h"
#include "game/head/placeable_view.h"

namespace Kelvara {
namespace {

// One NaN or infinite vertex could spoil the bounds of the whole tree, so vertices are tested one
// by one, while the part's name is still known.
bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Every mesh of the tree (inactive parts too) in the root's space, checked on the way.
Bounds CheckMeshes(const SceneObject& root, const std::string& what) {
    std::vector<MeshFilter*> filters;
    root.GetComponentsInChildren(filters, true);
    EXPECT_FALSE(filters.empty()) << what;
    Bounds all;
    bool first = true;
    // Undoing the root's own transform makes the result independent of where the root stands.
    // Called on a single ear, it measures that ear in its own space.
    const Mat4 toRoot = root.GetTransform().GetWorldToLocalMatrix();
    // A root without a view, or a view without a tile, has nothing left out of the measurement.
    const auto* view = root.GetComponent<PlayceableView>();
    for (const MeshFilter* f : filters) {
        // The backing tile is the slot's, not part of the feature's look.
        if (view != nullptr && view->squareBG != nullptr &&
            f->GetTransform().IsChildOf(view->squareBG->GetTransform()))
            continue;
        const Mesh* mesh = f->GetMesh();
        const std::string part = what + "/" + f->GetGameObject().GetName();
        const auto* rend = f->GetGameObject().GetComponent<MeshRenderer>();
        // gtest's ASSERT macros need a function that returns void, so this one records the failure
        // and skips the part by hand.
        EXPECT_TRUE(mesh != nullptr && rend != nullptr) << part;
        if (mesh == nullptr || rend == nullptr)
            continue;
        EXPECT_GT(mesh->GetTriangleCount(), 0u) << part;
        // One normal per vertex; the loop below also wants each to be of length 1 within 0.001.
        EXPECT_EQ(mesh->GetNormals().size(), mesh->GetVertexCount()) << part;
        for (Vec3 n : mesh->GetNormals())
            EXPECT_TRUE(Finite(n) && std::abs(glm::length(n) - 1.0f) < 1e-3f) << part;
        // As many materials as sub-meshes, so every triangle is drawn.
        EXPECT_EQ(rend->GetMaterialCount(), mesh->GetSubMeshCount()) << part;
        // Part space to world, then world to root, so the scale of the parents in between is
        // counted in the size.
        const Mat4 m = toRoot * f->GetTransform().GetLocalToWorldMatrix();
        for (Vec3 p : mesh->GetPositions()) {
            const Vec3 q(m * Vec4(p, 1));
            EXPECT_TRUE(Finite(q)) << part;
            if (first) {
                // The box starts with no size at the first vertex. Growing a default Bounds
                // instead would take in whatever that box already covers.
                all = Bounds{q, Vec3(0)};
                first = false;
            } else {
                all.Encapsulate(q);
            }
        }
    }
    // With no usable mesh this is still the default box, but the failures above have been recorded
    // by then.
    return all;
}

// In its slot the item shows whole on its tile, at a scale of its body that grows to the placed
// size when picked.
void ExpectFitsItsTile(const PlayceableView& view, const std::string& what) {
    // A failed ASSERT leaves this helper only, and the calling test goes on. The tile is used
    // below without a null check, so the caller has to assert squareBG first.
    ASSERT_TRUE(view.needToScale) << what;
    ASSERT_NE(view.objectToScale, nullptr) << what;
    const SceneObject& root = view.GetGameObject();
    EXPECT_TRUE(view.objectToScale->GetTransform().IsChildOf(root.GetTransform())) << what;
    // The tile must sit outside the scaled part, or it would grow together with the item.
    EXPECT_FALSE(view.squareBG->GetTransform().IsChildOf(view.objectToScale->GetTransform()))
        << what;
    // The test that calls this also divides by startScale, so zero would spoil its width check.
    EXPECT_GT(view.startScale, 0.0f) << what;
    EXPECT_LE(view.startScale, view.placedScale) << what;
    // A template is built at its slot size already, so the bounds below are those of the small
    // item.
    EXPECT_FLOAT_EQ(view.objectToScale->GetTransform().GetLocalScale().x, view.startScale) << what;
    const Bounds item = CheckMeshes(root, what);
    // The size is taken from the tile's mesh, without the tile's own transform, and laid around
    // the root's origin: a tile 1 wide allows x from -0.5 to 0.5. Depth is not compared.
    const Vec3 tile = view.squareBG->GetComponent<MeshFilter>()->GetMesh()->GetBounds().GetSize();
    EXPECT_LE(item.GetMax().x, 0.5f * tile.x) << what;
    EXPECT_GE(item.GetMin().x, -0.5f * tile.x) << what;
    EXPECT_LE(item.GetMax().y, 0.5f * tile.y) << what;
    EXPECT_GE(item.GetMin().y, -0.5f * tile.y) << what;
}

TEST(FeatureTemplates, EveryShippedFeatureBuildsWithItsParts) {
    std::string error;
    auto content = LoadGameContent(std::filesystem::path(KELVARA_SOURCE_DIR) / "assets", &error);
    ASSERT_NE(content, nullptr) << error;
    const Catalogue& cat = *content->catalogue;
    int seen = 0;
    for (const char* kindName : {"eyes", "nose", "mouth", "ears"}) {
        const auto* list = cat.FindPlaceableList(kindName);
        ASSERT_NE(list, nullptr) << kindName;
        ASSERT_FALSE(list->empty()) << kindName;
        for (size_t i = 0; i < list->size(); ++i) {
            const SceneObject& root = *(*list)[i];
            const std::string what = root.GetName();
            const auto* parts = root.GetComponent<FeatureParts>();
            ASSERT_NE(parts, nullptr) << what;
            EXPECT_EQ(PlaceableTypeName(parts->kind), kindName) << what;
            EXPECT_EQ(parts->index, int(i)) << what;  // its place in the list
            EXPECT_FALSE(parts->renderers.empty()) << what;
            for (const MeshRenderer* r : parts->renderers)
                EXPECT_TRUE(r->GetGameObject().GetTransform().IsChildOf(root.GetTransform()))
                    << what;
            EXPECT_EQ(root.GetLayer(), Layers::Placeable) << what;
            // What the game moves it by: picked by the box on the root, a tile behind it,
            // guards that wait for the step's end, and for noses a part that grows.
            const auto* view = root.GetComponent<PlayceableView>();
            ASSERT_NE(view, nullptr) << what;
            // The view carries the index a second time, and both copies must match the place in
            // the list.
            EXPECT_EQ(view->index, int(i)) << what;
            ASSERT_NE(view->col, nullptr) << what;
            // The collider has to be on the root object itself; one on a child would not do.
            EXPECT_EQ(&view->col->GetGameObject(), &root) << what;
            ASSERT_NE(view->squareBG, nullptr) << what;
            EXPECT_TRUE(view->squareBG->GetTransform().IsChildOf(root.GetTransform())) << what;
            // Ears come as a separate left and right piece and have two of these colliders, the
            // other kinds one.
            EXPECT_EQ(view->afterPlaceColliders.size(),
                      parts->kind == PlaceableType::ears ? 2u : 1u)
                << what;
            for (const Collider* c : view->afterPlaceColliders)
                EXPECT_FALSE(c->IsEnabled()) << what;
            // This compares the pointers and their order, so both components must list the same
            // renderers in the same sequence.
            EXPECT_EQ(view->renderers, parts->renderers) << what;
            ExpectFitsItsTile(*view, what);

            const Bounds b = CheckMeshes(root, what);
            // Left and right alike about the root, and (but for the ears) standing out of the
            // face towards -z while reaching down to it: the root is the anchor on the face.
            EXPECT_NEAR(b.center.x, 0.0f, 0.01f) << what;
            if (parts->kind != PlaceableType::ears) {
                EXPECT_LT(b.GetMin().z, -0.01f) << what;
                EXPECT_GT(b.GetMax().z, 0.0f) << what;
                // Placed, it fits a head of radius 0.5 (the slot shows it smaller).
                EXPECT_LT(b.GetSize().x * view->placedScale / view->startScale, 0.6f) << what;
            }
            switch (parts->kind) {
                case PlaceableType::eyes: {
                    const Catalogue::Entry* entry = cat.FindEntry(what);
                    ASSERT_EQ(int(parts->brows.size()), entry->brows) << what;
                    // Brows start hidden, yet CheckMeshes asks for inactive parts as well, so they
                    // count in the bounds above.
                    for (const SceneObject* brow : parts->brows)
                        EXPECT_FALSE(brow->IsActiveSelf()) << what;
                    EXPECT_NE(root.FindDescendant("LeftEye"), nullptr) << what;
                    EXPECT_NE(root.FindDescendant("RightEye"), nullptr) << what;
                    break;
                }
                case PlaceableType::nose: {
                    // One renderer whose first material is the skin the head colour takes.
                    ASSERT_EQ(parts->renderers.size(), 1u) << what;
                    EXPECT_EQ(parts->renderers[0]->GetMaterial(0).GetName(), "NoseSkin") << what;
                    break;
                }
                case PlaceableType::mouth:
                    break;
                case PlaceableType::ears: {
                    ASSERT_NE(parts->leftEar, nullptr) << what;
                    ASSERT_NE(parts->rightEar, nullptr) << what;
                    EXPECT_GT(parts->leftEar->GetTransform().GetLocalPosition().x, 0) << what;
                    // The right ear mirrors the left through a negative x scale. With the ears at
                    // 0.45 and -0.45 and scales of 1 and -1, a point at x = 0.1 in either ear
                    // lands at 0.55 and -0.55, outwards on both sides.
                    EXPECT_FLOAT_EQ(parts->rightEar->GetTransform().GetLocalPosition().x,
                                    -parts->leftEar->GetTransform().GetLocalPosition().x);
                    EXPECT_LT(parts->rightEar->GetTransform().GetLocalScale().x, 0) << what;
                    // Each ear grows outwards from where it joins the head.
                    const Bounds left = CheckMeshes(*parts->leftEar, what + "/LeftEar");
                    EXPECT_GT(left.center.x, 0.0f) << what;
                    EXPECT_GT(left.GetMax().x, 0.1f) << what;
                    break;
                }
            }
            ++seen;
        }
    }
    // The total over the four kinds, to be changed whenever a shipped template is added or
    // removed. The check for empty lists above would not notice one that merely got shorter.
    EXPECT_EQ(seen, 22);
    // Each template of a kind looks different from the others: a look-alike differs at least
    // in its colour.
    for (const char* kindName : {"eyes", "nose", "mouth", "ears"}) {
        // A new set for each kind, so an eye and a nose may share a look.
        std::set<std::string> looks;
        for (const SceneObject* item : *cat.FindPlaceableList(kindName)) {
            const Catalogue::Entry* entry = cat.FindEntry(item->GetName());
            // The look is the style followed by the red, green and blue of each material, as in
            // "pointed 1.000000,0.800000,0.600000". Alpha, brows and mesh shapes are not part of
            // it, so templates that differ in those alone count as the same.
            std::string look = item->GetComponent<FeatureParts>()->style;
            for (const MeshRenderer* r : item->GetComponent<FeatureParts>()->renderers)
                for (const Material& m : r->GetMaterials()) {
                    const Rgba c = m.GetColor();
                    look += " " + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                            std::to_string(c.b);
                }
            // insert gives false in second when the same text is in the set already.
            EXPECT_TRUE(looks.insert(look).second) << entry->name << " looks like another";
        }
    }
}

TEST(FeatureTemplates, ACloneKnowsItsOwnParts) {
    // These kinds keep pointers to parts beyond the renderers: brows for the eyes, and one pointer
    // per ear.
    for (PlaceableType kind : {PlaceableType::eyes, PlaceableType::ears}) {
        auto templ = SceneObject::CreateTemplate("Feature");
        std::string error;
        // One entry serves both kinds, so the ears have to build even with a brow count in it.
        Json::Value entry = {{"index", 0}, {"brows", 2}};
        ASSERT_TRUE(BuildFeatureTemplate(kind, *templ, entry, error)) << error;
        auto clone = templ->CloneTree();
        const auto* parts = clone->GetComponent<FeatureParts>();
        ASSERT_NE(parts, nullptr);
        // The template is still alive here, so a pointer copied as it stands would look valid;
        // asking for its parent tells whose part it is.
        for (const MeshRenderer* r : parts->renderers)
            EXPECT_TRUE(r->GetGameObject().GetTransform().IsChildOf(clone->GetTransform()));
        for (const SceneObject* b : parts->brows)
            EXPECT_TRUE(b->GetTransform().IsChildOf(clone->GetTransform()));
        if (kind == PlaceableType::ears) {
            ASSERT_NE(parts->leftEar, nullptr);
            EXPECT_TRUE(parts->leftEar->GetTransform().IsChildOf(clone->GetTransform()));
            EXPECT_TRUE(parts->rightEar->GetTransform().IsChildOf(clone->GetTransform()));
        } else {
            EXPECT_EQ(parts->brows.size(), 2u);
        }
    }
}

// A shipped-like catalogue with one broken feature entry: the error names the file, the
// template and the field.
TEST(FeatureTemplates, ABadEntryNamesTheTemplateAndTheField) {
    // The loader builds through the registered builders, so they are put in place before the first
    // load.
    RegisterFeatureTemplates();
    struct Case {
        Json::Value entry;
        // Kept with its JSON quotes, so that the message must quote the field and a chance use of
        // the word does not pass.
        const char* field;
    };
    // The index is missing, negative or fractional; the style is unknown or not text; the colour
    // is [1, 2, 3], a word or two numbers long; the brow count is 500.
    const Case cases[] = {
        {{{"name", "Eyes7"}, {"kind", "eyes"}}, "\"index\""},
        {{{"name", "Eyes7"}, {"kind", "eyes"}, {"index", -1}}, "\"index\""},
        {{{"name", "Eyes7"}, {"kind", "eyes"}, {"index", 1.5}}, "\"index\""},
        {{{"name", "Nose7"}, {"kind", "nose"}, {"index", 0}, {"style", "square"}}, "\"style\""},
        {{{"name", "Nose7"}, {"kind", "nose"}, {"index", 0}, {"style", 3}}, "\"style\""},
        {{{"name", "Mouth7"}, {"kind", "mouth"}, {"index", 0}, {"color", {1, 2, 3}}}, "\"color\""},
        {{{"name", "Mouth7"}, {"kind", "mouth"}, {"index", 0}, {"color", "red"}}, "\"color\""},
        {{{"name", "Ears7"}, {"kind", "ears"}, {"index", 0}, {"color", {1, 1}}}, "\"color\""},
        {{{"name", "Eyes7"}, {"kind", "eyes"}, {"index", 0}, {"brows", 500}}, "\"brows\""},
    };
    for (const Case& c : cases) {
        // array() is spelled out because plain braces around a single JSON value may be read as a
        // copy of it instead of a list of one.
        Json::Value json = {{"templates", Json::Value::array({c.entry})},
                            {"prefabs", Json::Value::object()}};
        std::string error;
        auto cat = Catalogue::Load(json, "catalogue.json", CurrentTemplateBuilders(), &error);
        EXPECT_EQ(cat, nullptr) << c.entry.dump();
        const std::string name = c.entry["name"].get<std::string>();
        // File, template and field are looked for separately, so the wording and order of the
        // message are free to change.
        EXPECT_NE(error.find("catalogue.json"), std::string::npos) << error;
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
    // A style by name overrides the one the index picks.
    auto templ = SceneObject::CreateTemplate("Ears9");
    std::string error;
    // This call goes past the catalogue, so the entry needs neither name nor kind: the arguments
    // supply the object and its type.
    ASSERT_TRUE(BuildFeatureTemplate(PlaceableType::ears, *templ,
                                     {{"index", 0}, {"style", "pointed"}}, error))
        << error;
    EXPECT_EQ(templ->GetComponent<FeatureParts>()->style, "pointed");
}

}  // namespace
}  // namespace Kelvara
