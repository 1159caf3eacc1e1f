/*
 * While enabled, the behaviour answers the bus's sound events by copying a template into a scene,
 * where the copy plays by itself. The three short sounds go through PlayOneShot, which keeps no
 * reference to what it made. The spray loop is held in spraySoundObject across calls:
 * PlaySpraySound fills it, CheckContinousSounds changes its volume, and StopSpraySound destroys
 * the object and empties the pointer.
 */
#include "game/services/sound_manager.h"

#include "engine/audio/audio.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"

namespace Kelvara {

namespace {

void SetSourceVolume(SceneObject& obj, float volume) {
    if (AudioSource* source = obj.GetComponentInChildren<AudioSource>(true))
        source->SetVolume(volume);
}

}  // namespace

// Falls back to the current scene when the manager's own object is in none. The result can still
// be null, so both callers test it before use.
Scene* SoundManager::GetTargetScene() const {
    Scene* scene = GetGameObject().GetScene();
    return scene != nullptr ? scene : Scene::Current();
}

// Sounds is read only here, at the start; a one-shot already playing is not cut by switching
// sounds off.
void SoundManager::PlayOneShot(const SceneObject* prefab) {
    Scene* scene = GetTargetScene();
    if (GameData::Instance().Sounds != 1 || prefab == nullptr || scene == nullptr)
        return;
    // Overlapping one-shots each get their own object.
    SceneObject& obj = scene->Instantiate(*prefab);
    scene->Destroy(obj, kOneShotLifetime);
}

void SoundManager::PlaySculptingPointMagnetSound() {
    PlayOneShot(sculptingPointMagnetSoundObjectPrefab);
}

void SoundManager::PlayPutSound() {
    PlayOneShot(putSoundObjectPrefab);
}

void SoundManager::PlayTakeSound() {
    PlayOneShot(pickSoundObjectPrefab);
}

void SoundManager::PlaySpraySound() {
    Scene* scene = GetTargetScene();
    // A live loop makes further spray events do nothing, so two never overlap.
    if (spraySoundObject != nullptr || spraySoundObjectPrefab == nullptr || scene == nullptr)
        return;
    // The volume is set on the copy before it enters the scene: a muted spray starts at 0
    // instead of sounding for a moment at full volume.
    std::unique_ptr<SceneObject> copy = spraySoundObjectPrefab->CloneTree();
    if (GameData::Instance().Sounds != 1)
        SetSourceVolume(*copy, 0.0f);
    spraySoundObject = &scene->Adopt(std::move(copy));
}

void SoundManager::StopSpraySound() {
    if (spraySoundObject == nullptr)
        return;
    if (Scene* scene = spraySoundObject->GetScene())
        scene->Destroy(*spraySoundObject);
    // Emptied even when the object was in no scene, since a leftover pointer would make the next
    // PlaySpraySound return early.
    spraySoundObject = nullptr;
}

// The new state comes from the argument, not from GameData.Sounds.
void SoundManager::CheckContinousSounds(bool enable) {
    if (spraySoundObject != nullptr)
        SetSourceVolume(*spraySoundObject, enable ? 1.0f : 0.0f);
}

void SoundManager::OnEnable() {
    auto& bus = EventSystem::Instance().SoundEvents;
    bus.PlaySculptingPointMagnetSound.Subscribe(this, &SoundManager::PlaySculptingPointMagnetSound);
    bus.PlayPutSound.Subscribe(this, &SoundManager::PlayPutSound);
    bus.PlayTakeSound.Subscribe(this, &SoundManager::PlayTakeSound);
    bus.PlaySpraySound.Subscribe(this, &SoundManager::PlaySpraySound);
    bus.StopSpraySound.Subscribe(this, &SoundManager::StopSpraySound);
    bus.CheckContinousSounds.Subscribe(this, &SoundManager::CheckContinousSounds);
}

void SoundManager::OnDisable() {
    auto& bus = EventSystem::Instance().SoundEvents;
    bus.PlaySculptingPointMagnetSound.Unsubscribe(this,
                                                  &SoundManager::PlaySculptingPointMagnetSound);
    bus.PlayPutSound.Unsubscribe(this, &SoundManager::PlayPutSound);
    bus.PlayTakeSound.Unsubscribe(this, &SoundManager::PlayTakeSound);
    bus.PlaySpraySound.Unsubscribe(this, &SoundManager::PlaySpraySound);
    bus.StopSpraySound.Unsubscribe(this, &SoundManager::StopSpraySound);
    bus.CheckContinousSounds.Unsubscribe(this, &SoundManager::CheckContinousSounds);
}

}  // namespace Kelvara
