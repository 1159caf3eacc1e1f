/*
 * Recolours a body by writing one colour into the second material of its renderers, and hands the
 * rig's pointers to the reference visitor.
 */
#include "game/finish/character.h"

#include "engine/geom/material.h"
#include "game/finish/part_animator.h"

namespace Kelvara {

namespace {

// A missing renderer, or one without a second material, is passed over, so the rest of the body
// still takes the colour.
void TintSecond(MeshRenderer* r, Rgba color) {
    if (r == nullptr)
        return;
    if (Material* m = r->FindMaterial(1))
        m->SetColor(color);
}

}  // namespace

void Character::SetBodyColor(Rgba color) {
    TintSecond(rend, color);
    for (MeshRenderer* r : limbRends)
        TintSecond(r, color);
}

void Character::VisitRefs(RefVisitor& v) {
    v("armature", armature);
    v("rend", rend);
    v("leftArm", leftArm);
    v("rightArm", rightArm);
    v("leftLeg", leftLeg);
    v("rightLeg", rightLeg);
    v("anim", anim);
    v("limbRends", limbRends);
}

void CelebCharacter::VisitRefs(RefVisitor& v) {
    v("hair", hair);
    v("headParent", headParent);
}

}  // namespace Kelvara
