#include "game/finish/character.h"

#include "engine/geom/material.h"
#include "game/finish/part_animator.h"

namespace Kelvara {

namespace {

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

void Character::RemapReferences(const CloneMap& map) {
    map.Remap(armature);
    map.Remap(rend);
    map.Remap(leftArm);
    map.Remap(rightArm);
    map.Remap(leftLeg);
    map.Remap(rightLeg);
    map.Remap(anim);
    map.Remap(limbRends);
}

void CelebCharacter::RemapReferences(const CloneMap& map) {
    map.Remap(hair);
    map.Remap(headParent);
}

}  // namespace Kelvara
