/*
 * Turns a kind, a template index and an optional brows choice into a live feature item: a scene
 * object cloned from the catalogue, paired with a record that refers to it. Create runs its checks
 * against the catalogue, the template and the scene first and instantiates only once they have
 * passed, so a refused request costs a log line and leaves the scene unchanged. After that it
 * changes only the clone and the record, because the template is const and serves later creations
 * too.
 */
#include "game/head/placeable.h"

#include <string>

#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/geom/material.h"
#include "engine/scene/scene.h"
#include "game/data/prefabs.h"
#include "game/head/placeable_view.h"

namespace Kelvara {

namespace {

// Only logs; the caller must still return null itself right after.
void Refuse(PlaceableType type, int index, const std::string& why) {
    Log::Write("placeable: " + std::string(PlaceableTypeName(type)) + " template " +
               std::to_string(index) + ": " + why + "; nothing is created");
}

// Each kind takes the head colour on its own parts: eyes only on their skin (lids), a nose on
// its first material, a mouth nowhere, ears all over.
void Tint(PlayceableView& view, PlaceableType type, Rgba color) {
    for (MeshRenderer* rend : view.renderers) {
        if (rend == nullptr)
            continue;
        // Bound by reference so that SetColor changes the list GetMaterials hands out, not a local
        // copy.
        auto& materials = rend->GetMaterials();
        switch (type) {
            case PlaceableType::eyes:
                // Matched by substring, so a longer material name that contains "EyesSkin" is
                // tinted too, while the other materials keep their colours.
                for (Material& m : materials)
                    if (m.GetName().find("EyesSkin") != std::string::npos)
                        m.SetColor(color);
                break;
            case PlaceableType::nose:
                // front() on an empty list is undefined, hence the test.
                if (!materials.empty())
                    materials.front().SetColor(color);
                break;
            case PlaceableType::mouth:
                break;
            case PlaceableType::ears:
                for (Material& m : materials)
                    m.SetColor(color);
                break;
        }
    }
}

// Switches on one variant and leaves the others alone, so it counts on the template having them
// inactive. The upper bound is not tested here: Create has checked or drawn the variant against
// the size of the template's list.
void ShowBrows(PlayceableView& view, int variant) {
    if (variant < 0)
        return;  // no brows; browInd keeps the template's value
    view.brows[size_t(variant)]->SetActive(true);
    view.browInd = variant;
}

}  // namespace

// The result points into `prefabs`, so it is valid only as long as that object is.
const std::vector<const SceneObject*>* PlaceableTemplates(const PrefabsSO& prefabs,
                                                          PlaceableType type) {
    switch (type) {
        case PlaceableType::eyes:
            return &prefabs.eyesPrefabs;
        case PlaceableType::nose:
            return &prefabs.nosesPrefabs;
        case PlaceableType::mouth:
            return &prefabs.mouthesPrefabs;
        case PlaceableType::ears:
            return &prefabs.earsPrefabs;
    }
    // Reached only by a value outside the four kinds, such as a cast integer; Create turns it into
    // a refusal.
    return nullptr;
}

std::string PlaceableObjectName(PlaceableType type, int index) {
    std::string kind(PlaceableTypeName(type));
    // A plain ASCII shift, which needs a lowercase first letter: 'e' gives 101 - 97 + 65 = 69,
    // which is 'E'.
    if (!kind.empty())
        kind[0] = char(kind[0] - 'a' + 'A');
    return "Placeable" + kind + std::to_string(index);
}

std::shared_ptr<Placeable> Placeable::Create(PlaceableType type, int index, int choseIndex,
                                             std::optional<int> browIndex, const Source& source) {
    const auto* list =
        source.prefabs != nullptr ? PlaceableTemplates(*source.prefabs, type) : nullptr;
    if (list == nullptr) {
        Refuse(type, index, "no catalogue list for this kind");
        return nullptr;
    }
    if (index < 0 || index >= static_cast<int>(list->size()) || (*list)[size_t(index)] == nullptr) {
        Refuse(type, index, "outside its list of " + std::to_string(list->size()) + " templates");
        return nullptr;
    }
    const SceneObject& original = *(*list)[size_t(index)];
    const PlayceableView* authored = original.GetComponent<PlayceableView>();
    if (authored == nullptr) {
        Refuse(type, index, "the template \"" + original.GetName() + "\" has no PlayceableView");
        return nullptr;
    }
    // Checked on the template, before anything is made, so a refusal leaves nothing behind.
    const int browCount = static_cast<int>(authored->brows.size());
    // -1 is a valid request for no brows. With 3 variants, -1 to 2 pass and 3 is refused; with
    // none, only -1 passes. Other kinds ignore browIndex.
    if (type == PlaceableType::eyes && browIndex && *browIndex != -1 &&
        (*browIndex < 0 || *browIndex >= browCount)) {
        Refuse(type, index,
               "brows index " + std::to_string(*browIndex) + " is outside its " +
                   std::to_string(browCount) + " variants");
        return nullptr;
    }
    Scene* scene = source.scene != nullptr ? source.scene : Scene::Current();
    if (scene == nullptr) {
        Refuse(type, index, "no scene to create it in");
        return nullptr;
    }

    // Uses new because std::make_shared could not reach the private constructor.
    std::shared_ptr<Placeable> item(new Placeable());
    item->type_ = type;
    item->index_ = index;
    item->choseIndex = choseIndex;
    item->OnFace = false;
    SceneObject& obj = scene->Instantiate(original);
    obj.SetName(PlaceableObjectName(type, index));
    // Dereferenced without a test because the template was found to carry this component above.
    PlayceableView& view = *obj.GetComponent<PlayceableView>();
    item->view_ = &view;
    view.choseIndex = choseIndex;

    // Read from the fresh clone before later play can move the ears, so these are the authored
    // rest positions.
    if (type == PlaceableType::ears) {
        if (view.leftEar != nullptr)
            view.leftEarStartLocalPos = view.leftEar->GetTransform().GetLocalPosition();
        if (view.rightEar != nullptr)
            view.rightEarStartLocalPos = view.rightEar->GetTransform().GetLocalPosition();
    }
    Tint(view, type, source.headColor);

    if (type == PlaceableType::eyes) {
        // -1 and every variant equally likely; an empty list always gives -1.
        const int variant = browIndex ? *browIndex : Random::Range(-1, browCount);
        ShowBrows(view, variant);
    }
    return item;
}

}  // namespace Kelvara
