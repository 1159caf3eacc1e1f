/*
 * Finds the object called WhatToFind in the owner's scene, keeps its animation in anim and plays
 * it. An owner without a scene counts as the object not being found, so the log line is the same.
 */
#include "game/finish/activate_other_object.h"

#include "engine/base/log.h"
#include "engine/scene/animation.h"

namespace Kelvara {

void ActivateOtherObject::Start() {
    Scene* scene = GetGameObject().GetScene();
    SceneObject* other = scene != nullptr ? scene->Find(WhatToFind) : nullptr;
    anim = other != nullptr ? other->GetComponent<Animation>() : nullptr;
    if (anim == nullptr) {
        Log::Write("dressing: ActivateOtherObject on '" + GetGameObject().GetName() + "': " +
                   (other == nullptr ? "no object named '" + WhatToFind + "'"
                                     : "'" + WhatToFind + "' has no animation") +
                   "; nothing plays");
        return;
    }
    anim->Play();
}

}  // namespace Kelvara
