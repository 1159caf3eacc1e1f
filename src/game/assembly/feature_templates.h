#pragma once
// The feature templates of the catalogue (kinds "eyes", "nose", "mouth" and "ears"): chunky,
// glossy eyes, noses, mouths and pairs of ears made in code.
//
//   {"name":"Eyes0","kind":"eyes","index":0,"brows":3,"color":[0.25,0.5,0.9,1]}
//   {"name":"Ears2","kind":"ears","index":2,"style":"big"}
//
// Keys: "index" (required, a whole number 0 or more: the template's place in its list, which
// also picks its look), "style" (optional, a look by name instead of the one the index picks),
// "color" (optional [r,g,b] or [r,g,b,a], 0..1: the iris of the eyes, the lips of a mouth, the
// inside of the ears; a nose is skin until the head colour tints it), "brows" (eyes: how many
// brows variants to build, all inactive).
//
// Looks, in index order:
//   eyes   round, big, sleepy (half-lidded), happy (closed arcs), narrow
//   nose   button, round, long, wide, pointy
//   mouth  smile, openSmile, grin, smallO, flat
//   ears   round, pointed, big, small
//
// Every feature is a tree whose root is its anchor on the face, with its local -z pointing out
// of the face (+z into it, as a placed item faces) and sizes for a head of radius 0.5: the eyes'
// root sits between the two eyes, the nose's at its base, the mouth's at its middle. Parts
// follow the curve of that head so a placed feature hugs it. The ears' root is the middle of
// the pair; "LeftEar" (on +x, the character's left) and "RightEar" (its mirror on -x) each have
// their origin where they join the head and grow outwards, and sit close together until the
// game puts them on the sides of the head.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/json.h"
#include "engine/scene/scene.h"
#include "game/data/placeable_type.h"

namespace Kelvara {

class MeshRenderer;

inline constexpr float kFeatureHeadRadius = 0.5f;

// What the code that puts a feature on a face needs to know of its tree. Lives on the root.
class FeatureParts : public ComponentT<FeatureParts> {
public:
    PlaceableType kind = PlaceableType::eyes;
    int index = 0;
    std::string style;
    // From the face surface to the root along the normal (for ears: from each side to the
    // ear's origin). Negative sinks the feature into the face.
    float zDelta = 0.0f;
    // The renderers that take the head colour (by the rules of each kind) and the hint
    // material. The inside of an ear is not among them: it keeps its own colour.
    std::vector<MeshRenderer*> renderers;
    std::vector<SceneObject*> brows;  // eyes: the variants, all inactive
    SceneObject* leftEar = nullptr;   // ears only
    SceneObject* rightEar = nullptr;

    void VisitRefs(RefVisitor& v) override;
};

// The looks of a kind, in index order.
std::span<const std::string_view> FeatureStyles(PlaceableType kind);

// A TemplateBuilder for one feature kind.
bool BuildFeatureTemplate(PlaceableType kind, SceneObject& root, const Json::Value& entry,
                          std::string& error);

// Makes BuildFeatureTemplate the catalogue's builder of the four feature kinds.
void RegisterFeatureTemplates();

}  // namespace Kelvara
