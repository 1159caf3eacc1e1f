/*
 * Plays looping keyframe clips on a set of transforms, choosing the clip by named switches. Start
 * gathers the parts and records their rest pose; each Advance then picks a clip, samples its
 * tracks and writes rest pose plus key to the parts. When the choice changes, the shown pose is
 * captured and blended into the new clip. The lists parts_, rest_ and from_ share one index and
 * must stay the same length.
 */
#include "game/finish/part_animator.h"

#include <cmath>

#include "engine/base/clock.h"

namespace Kelvara {

namespace {

float SmoothStep(float t) {
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

// An unknown name is added, so a switch can be set before Start; Start leaves the switches alone.
void PartAnimator::SetBool(std::string_view name, bool value) {
    for (Param& p : params_) {
        if (p.name == name) {
            p.value = value;
            return;
        }
    }
    params_.push_back({std::string(name), value});
}

bool PartAnimator::GetBool(std::string_view name) const {
    for (const Param& p : params_)
        if (p.name == name)
            return p.value;
    return false;
}

std::string_view PartAnimator::GetCurrentClipName() const {
    if (current_ < 0 || current_ >= static_cast<int>(clips.size()))
        return {};
    return clips[size_t(current_)].name;
}

int PartAnimator::PartIndex(const Transform* part) const {
    for (size_t i = 0; i < parts_.size(); ++i)
        if (parts_[i] == part)
            return static_cast<int>(i);
    return -1;
}

// The pose found now becomes the rest pose that keys are applied to, so the parts must not be
// mid-animation when this runs.
void PartAnimator::Start() {
    parts_.clear();
    for (const PartClip& clip : clips)
        for (const PartTrack& track : clip.tracks)
            if (track.part != nullptr && PartIndex(track.part) < 0)
                parts_.push_back(track.part);
    rest_.clear();
    for (const Transform* t : parts_)
        rest_.push_back({t->GetLocalRotation(), t->GetLocalPosition(), t->GetLocalScale()});
    from_ = rest_;
    current_ = PickClip();
    time_ = 0;
    blend_ = 1;
    started_ = true;
}

void PartAnimator::Update() {
    Advance(Time::DeltaTime());
}

// Clip 0 is the fallback and its own parameter is not looked at. When several switches are on, the
// lowest index wins: clips 2 and 3 both on gives 2.
int PartAnimator::PickClip() const {
    for (size_t i = 1; i < clips.size(); ++i)
        if (!clips[i].parameter.empty() && GetBool(clips[i].parameter))
            return static_cast<int>(i);
    return 0;
}

// Writes by index without resizing, so out must already hold one entry per part; from_ gets that
// size in Start.
void PartAnimator::CapturePose(std::vector<Pose>& out) const {
    for (size_t i = 0; i < parts_.size(); ++i) {
        const Transform* t = parts_[i];
        out[i] = {t->GetLocalRotation(), t->GetLocalPosition(), t->GetLocalScale()};
    }
}

PartKey PartAnimator::SampleTrack(const PartTrack& track, float t, float length) {
    if (track.keys.empty())
        return {};
    // Wraps the time into the loop: 2.5 s in a 2 s clip is read at 0.5 s.
    if (length > 0)
        t = std::fmod(t, length);
    const PartKey* a = &track.keys.front();
    if (track.keys.size() == 1 || t <= a->time)
        return *a;
    for (size_t i = 1; i < track.keys.size(); ++i) {
        const PartKey& b = track.keys[i];
        if (t <= b.time) {
            const float span = b.time - a->time;
            // Easing a quarter of the way gives 0.25 * 0.25 * 2.5 = 0.156. The span test keeps a
            // zero span out of the division.
            const float u = span > 0 ? SmoothStep((t - a->time) / span) : 1.0f;
            PartKey k;
            k.time = t;
            k.euler = glm::mix(a->euler, b.euler, u);
            k.offset = glm::mix(a->offset, b.offset, u);
            k.scale = LerpUnclamped(a->scale, b.scale, u);
            return k;
        }
        a = &b;
    }
    // Past the last key: back towards the first, so the loop closes smoothly.
    const PartKey& first = track.keys.front();
    // In a 2 s clip whose last key is at 1.5 s, a time of 1.75 s is halfway back to the first key.
    // A clip of length 0 is not wrapped and takes the first key's values here.
    const float span = length - a->time;
    const float u = span > 0 ? SmoothStep((t - a->time) / span) : 1.0f;
    PartKey k;
    k.time = t;
    k.euler = glm::mix(a->euler, first.euler, u);
    k.offset = glm::mix(a->offset, first.offset, u);
    k.scale = LerpUnclamped(a->scale, first.scale, u);
    return k;
}

void PartAnimator::Advance(float dt) {
    if (!started_)
        Start();
    if (clips.empty())
        return;
    const int wanted = PickClip();
    if (wanted != current_) {
        // Blend from what is shown now, mid-blend included.
        CapturePose(from_);
        current_ = wanted;
        // This frame's dt is not counted, so the switch frame shows exactly the captured pose and
        // nothing jumps.
        time_ = 0;
        blend_ = 0;
    } else {
        time_ += dt;
        blend_ = blend_ >= 1 ? 1 : Clamp01(blend_ + dt / kBlendSeconds);
    }
    const PartClip& clip = clips[size_t(current_)];
    for (size_t i = 0; i < parts_.size(); ++i) {
        const Pose& rest = rest_[i];
        // A part that the clip has no track for keeps the rest pose as its target, so it eases
        // back from the previous clip. For a part with several tracks the first one counts.
        Pose target = rest;
        for (const PartTrack& track : clip.tracks) {
            if (track.part != parts_[i])
                continue;
            const PartKey k = SampleTrack(track, time_, clip.length);
            target.rotation = rest.rotation * EulerToQuat(k.euler);
            target.position = rest.position + k.offset;
            target.scale = rest.scale * k.scale;
            break;
        }
        Transform& t = *parts_[i];
        if (blend_ < 1) {
            const Pose& from = from_[i];
            const float w = SmoothStep(blend_);
            t.SetLocalRotation(glm::slerp(from.rotation, target.rotation, w));
            t.SetLocalPosition(glm::mix(from.position, target.position, w));
            t.SetLocalScale(glm::mix(from.scale, target.scale, w));
        } else {
            t.SetLocalRotation(target.rotation);
            t.SetLocalPosition(target.position);
            t.SetLocalScale(target.scale);
        }
    }
}

void PartAnimator::VisitRefs(RefVisitor& v) {
    for (PartClip& clip : clips)
        for (PartTrack& track : clip.tracks)
            v("part", track.part);
}

void PartAnimator::RemapReferences(const CloneMap& map) {
    // The cached parts point at transforms gathered before the remap. Emptying them and clearing
    // started_ makes the next Advance gather them again from the tracks.
    Component::RemapReferences(map);
    // A clone starts afresh from its own pose.
    parts_.clear();
    rest_.clear();
    from_.clear();
    started_ = false;
}

}  // namespace Kelvara
