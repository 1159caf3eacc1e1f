#pragma once
// SoundManager: turns the sound events into sound objects. A one-shot (pick, put, snap) is an
// object of its own made from its template when sounds are on, destroyed 2 s later; the spray
// loop is one object at most, made even with sounds off (at volume 0) so that switching sounds
// on while spraying makes it heard, and destroyed when the spraying ends.
//
// The templates are sound objects outside the scene whose audio source plays as soon as a copy
// enters the scene; they outlive every scene. The live spray object belongs to this scene and is
// only destroyed here or by the scene's teardown, which takes this behaviour with it: a plain
// pointer is enough until scene objects get weak references.

#include "engine/scene/scene.h"

namespace Kelvara {

class SoundManager : public ComponentT<SoundManager, Behaviour> {
public:
    // Templates, authored with the scene.
    const SceneObject* pickSoundObjectPrefab = nullptr;
    const SceneObject* putSoundObjectPrefab = nullptr;
    const SceneObject* sculptingPointMagnetSoundObjectPrefab = nullptr;
    const SceneObject* spraySoundObjectPrefab = nullptr;
    // The live spray sound, or none.
    Ref<SceneObject> spraySoundObject;  // made here, destroyed here or with the scene

    static constexpr float kOneShotLifetime = 2.0f;

    void PlaySculptingPointMagnetSound();
    void PlayPutSound();
    void PlayTakeSound();
    void PlaySpraySound();
    void StopSpraySound();
    void CheckContinousSounds(bool enable);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { spraySoundObject = nullptr; }

private:
    void PlayOneShot(const SceneObject* prefab);
    Scene* GetTargetScene() const;
};

}  // namespace Kelvara
