#pragma once
// Keyframed transform animation: an object's default clip of local poses, played by its
// Animation component in scaled frame time.
//
// Implemented: [x] one default clip per object  [x] local position, Euler rotation and scale
//              [x] eased (smoothstep) blends between keys  [x] looping or play-once
//              [ ] several clips, blending between clips, skinned meshes
//
// Playing allocates nothing: the clip's keys are sampled in place.

#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/scene.h"

namespace Kelvara {

struct AnimationKey {
    float time = 0;  // seconds from the clip's start; keys in increasing time
    Vec3 localPosition{0, 0, 0};
    Vec3 localEulerAngles{0, 0, 0};
    Vec3 localScale{1, 1, 1};
};

struct AnimationClip {
    std::string name;
    std::vector<AnimationKey> keys;
    bool loop = true;
    float GetLength() const { return keys.empty() ? 0.0f : keys.back().time; }
    // The pose at `time` (wrapped or clamped by the caller); the first key for an empty span.
    AnimationKey Sample(float time) const;
};

class Animation : public ComponentT<Animation, Behaviour> {
public:
    AnimationClip clip;  // the default animation
    bool playAutomatically = false;

    // Starts the default clip from its beginning. A clip without keys plays nothing.
    void Play();
    void Stop() { playing_ = false; }
    bool IsPlaying() const { return playing_; }
    float GetTime() const { return time_; }

    void OnEnable() override {
        if (playAutomatically)
            Play();
    }
    void Update() override;

private:
    void Apply();
    bool playing_ = false;
    float time_ = 0;
};

}  // namespace Kelvara
