#pragma once
// The two bodies a finished head is put on. Character: arms and legs that the level finish
// places at the sides of the head, on an armature the head becomes a child of, with an animator
// whose bool switches "Emotion1".."Emotion5" play the emotions. CelebCharacter: a whole
// celebrity body standing under the head, with the hair that drops onto it.
//
// Ownership: every pointer points into the record's own template tree and follows it when the
// tree is cloned.

#include <vector>

#include "engine/base/math.h"
#include "engine/scene/scene.h"

namespace Kelvara {

class MeshRenderer;
class PartAnimator;

class Character : public ComponentT<Character, Behaviour> {
public:
    // Fields in declaration order.
    SceneObject* armature = nullptr;
    MeshRenderer* rend = nullptr;     // its second material takes the paint colour
    SceneObject* leftArm = nullptr;   // at the head's +x upper side
    SceneObject* rightArm = nullptr;  // at the head's -x upper side
    SceneObject* leftLeg = nullptr;   // at the head's +x lower side
    SceneObject* rightLeg = nullptr;  // at the head's -x lower side
    PartAnimator* anim = nullptr;
    // The other limbs' renderers: the body is one colour, so their second material follows rend.
    std::vector<MeshRenderer*> limbRends;

    // Sets the second material of rend and of every limb to the colour.
    void SetBodyColor(Rgba color);

    void VisitRefs(RefVisitor& v) override;
};

class CelebCharacter : public ComponentT<CelebCharacter, Behaviour> {
public:
    // Fields in declaration order.
    float charHeight = 1;  // from the character's origin up to the bottom of the head
    float zOffset = 0;     // world z of the character
    SceneObject* hair = nullptr;
    float hairYOffset = 0;  // hair height above the top of the head
    Vec3 camOffset{0, 0, 0};
    float camMoveTime = 1;
    Transform* headParent = nullptr;

    void VisitRefs(RefVisitor& v) override;
};

}  // namespace Kelvara
