/*
 * Creates the scene's sound, vibration and analytics objects and hands the sound manager raw
 * pointers to four sound templates. The templates are built on the first call and shared by later
 * scene loads, so the managers borrow them and must not delete them.
 */
#include "game/assembly/service_behaviours.h"

#include <memory>

#include "engine/audio/audio.h"
#include "engine/scene/scene.h"
#include "game/services/analytics_system.h"
#include "game/services/sound_manager.h"
#include "game/services/vibration_manager.h"

namespace Kelvara {

namespace {

// Sound objects are templates made once: every scene load points its manager at the same ones.
struct SoundTemplates {
    std::unique_ptr<SceneObject> pick = Make("PickSound", "pick", false);
    std::unique_ptr<SceneObject> put = Make("PutSound", "put", false);
    std::unique_ptr<SceneObject> snap = Make("SnapSound", "snap", false);
    // The spray alone loops, since it sounds for as long as painting goes on; the other three
    // clips play once.
    std::unique_ptr<SceneObject> spray = Make("SpraySound", "spray", true);

    static std::unique_ptr<SceneObject> Make(const char* name, const char* clip, bool loop) {
        auto obj = SceneObject::CreateTemplate(name);
        AudioSource& source = obj->AddComponent<AudioSource>();
        source.clip = clip;
        source.loop = loop;
        return obj;
    }
};

// The function-local static owns the templates until the process exits, so a pointer taken from it
// stays valid when a scene is torn down and loaded again.
const SoundTemplates& GetSoundTemplates() {
    static const SoundTemplates templates;
    return templates;
}

}  // namespace

void AddServiceBehaviours(Scene& scene) {
    const SoundTemplates& sounds = GetSoundTemplates();
    SoundManager& soundManager = scene.CreateObject("SoundManager").AddComponent<SoundManager>();
    soundManager.pickSoundObjectPrefab = sounds.pick.get();
    soundManager.putSoundObjectPrefab = sounds.put.get();
    soundManager.sculptingPointMagnetSoundObjectPrefab = sounds.snap.get();
    soundManager.spraySoundObjectPrefab = sounds.spray.get();
    scene.CreateObject("VibrationManager").AddComponent<VibrationManager>();
    scene.CreateObject("AnalyticsSystem").AddComponent<AnalyticsSystem>();
}

}  // namespace Kelvara
