#pragma once
// LookAtCamera: keeps its object turned the way the camera looks (a sign that always reads
// flat-on), late in every frame, after the camera has taken its pose for the frame. Its up
// stays as close to the world's up as the turn allows.
//
// The camera is remembered when the behaviour is enabled; it lives in the same scene, so a
// plain pointer is kept until scene objects get weak references, and it is looked up again if
// it was missing then.

#include "engine/scene/scene.h"

namespace Kelvara {

class Camera;

class LookAtCamera : public ComponentT<LookAtCamera, Behaviour> {
public:
    Ref<Camera> cam;

    void OnEnable() override;
    void OnDisable() override { cam = nullptr; }
    void LateUpdate() override;
};

}  // namespace Kelvara
