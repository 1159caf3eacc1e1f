#pragma once
// Placeable: the run-time record of one feature choice of a place-items step. Creating one
// instantiates the template of its kind, tints it with the head colour, picks the brows of an
// eyes item and hands back the pair; the step code registers it in GameData.AllPlaceAbles.
//
// Ownership: the record does not own its view; the view is a scene object that stays in the
// scene for the rest of the level. The record holds it by a weak reference.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/ref.h"
#include "game/data/placeable_type.h"

namespace Kelvara {

class PlayceableView;
class PrefabsSO;
class Scene;
class SceneObject;

class Placeable {
public:
    // What a creation needs from the shared state.
    struct Source {
        const PrefabsSO* prefabs = nullptr;
        Rgba headColor{1, 1, 1, 1};
        Scene* scene = nullptr;  // the current scene when null
    };

    // Instantiates template `index` of the kind's list. A kind, template or brows index outside
    // its list is refused with one log line and nothing is instantiated: the result is null.
    // An absent browIndex draws the brows (or none) uniformly.
    static std::shared_ptr<Placeable> Create(PlaceableType type, int index, int choseIndex,
                                             std::optional<int> browIndex, const Source& source);

    PlaceableType GetType() const { return type_; }
    int GetIndex() const { return index_; }
    PlayceableView* View() const { return view_.Get(); }

    Vec3 StartPos{0, 0, 0};  // where a drop off the face sends it: the slot, then its place
    Vec3 BeginPos{0, 0, 0};  // its slot in the row
    bool OnFace = false;
    int choseIndex = 0;

private:
    Placeable() = default;

    PlaceableType type_ = PlaceableType::eyes;
    int index_ = 0;
    Ref<PlayceableView> view_;
};

// The template list of a kind, or null for a kind outside the four.
const std::vector<const SceneObject*>* PlaceableTemplates(const PrefabsSO& prefabs,
                                                          PlaceableType type);

// "Placeable" + kind + index, the name scripts find an item by ("PlaceableEyes2").
std::string PlaceableObjectName(PlaceableType type, int index);

}  // namespace Kelvara
