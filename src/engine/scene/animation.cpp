/*
 * Plays keyed poses onto the object's transform. Play rewinds and poses the object at once, Update
 * moves the time on, and both end in Apply, which overwrites local position, rotation and scale
 * together.
 */
#include "engine/scene/animation.h"

#include <cmath>

#include "engine/base/clock.h"

namespace Kelvara {

AnimationKey AnimationClip::Sample(float time) const {
    if (keys.empty())
        return {};
    if (time <= keys.front().time)
        return keys.front();
    for (size_t i = 1; i < keys.size(); ++i) {
        const AnimationKey& a = keys[i - 1];
        const AnimationKey& b = keys[i];
        if (time > b.time)
            continue;
        const float span = b.time - a.time;
        float t = span > 0 ? (time - a.time) / span : 1.0f;
        // With keys at 1 s and 3 s, time 1.5 gives t = 0.25, eased to about 0.16.
        t = t * t * (3.0f - 2.0f * t);  // eases in and out of every key, like a pendulum
        AnimationKey out;
        out.time = time;
        out.localPosition = a.localPosition + (b.localPosition - a.localPosition) * t;
        out.localEulerAngles = a.localEulerAngles + (b.localEulerAngles - a.localEulerAngles) * t;
        out.localScale = a.localScale + (b.localScale - a.localScale) * t;
        return out;
    }
    return keys.back();
}

void Animation::Play() {
    playing_ = !clip.keys.empty();
    time_ = 0;
    if (playing_)
        Apply();
}

void Animation::Update() {
    if (!playing_)
        return;
    time_ += Time::DeltaTime();
    const float length = clip.GetLength();
    if (clip.loop && length > 0) {
        // Keeps the overshoot, so loops do not drift: 2.3 s in a 2 s clip becomes 0.3 s. A looping
        // clip of zero length goes to the other branch and stops after one pose.
        time_ = std::fmod(time_, length);
    } else if (time_ >= length) {
        time_ = length;
        playing_ = false;
    }
    Apply();
}

void Animation::Apply() {
    const AnimationKey pose = clip.Sample(time_);
    Transform& t = GetTransform();
    t.SetLocalPosition(pose.localPosition);
    t.SetLocalEulerAngles(pose.localEulerAngles);
    t.SetLocalScale(pose.localScale);
}

}  // namespace Kelvara
