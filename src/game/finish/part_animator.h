#pragma once
// PartAnimator: a small animation player for rigs made of separate parts (the character's
// armature, arms and legs). A clip is a set of tracks, one per part, each a list of keyframes
// (Euler turn, position offset, uniform scale) relative to the pose the part had when the
// player started; clips loop and are sampled by time. Bool parameters pick the clip, like an
// animator's switches ("Emotion1"...): the first clip whose parameter is on plays, else the
// first clip (the idle). A change of clip blends from the pose shown over 0.2 s.
//
// Ownership: the tracks point at transforms of the animator's own tree and follow it when the
// tree is cloned. Performance: after Start, Update allocates nothing.

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/scene.h"

namespace Kelvara {

struct PartKey {
    float time = 0;
    Vec3 euler{0, 0, 0};   // degrees, applied after the rest rotation (local axes)
    Vec3 offset{0, 0, 0};  // added to the rest local position
    float scale = 1;       // times the rest local scale
};

struct PartTrack {
    Transform* part = nullptr;
    std::vector<PartKey> keys;  // in time order; the first at 0
};

struct PartClip {
    std::string name;
    std::string parameter;  // the bool that plays it; empty for the idle
    float length = 1;       // seconds of one loop
    std::vector<PartTrack> tracks;
};

class PartAnimator : public ComponentT<PartAnimator, Behaviour> {
public:
    static constexpr float kBlendSeconds = 0.2f;

    std::vector<PartClip> clips;  // clip 0 plays when no parameter is on

    // An unknown name is added as a new parameter (nothing plays it).
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    // The clip playing now (its name), or empty before any clip exists.
    std::string_view GetCurrentClipName() const;
    float GetClipTime() const { return time_; }

    void Start() override;
    void Update() override;
    // Advances by dt and poses every part; Update calls it with the frame time.
    void Advance(float dt);
    void VisitRefs(RefVisitor& v) override;
    void RemapReferences(const CloneMap& map) override;

    // The pose of one track at time t (looping over `length`), eased between keys.
    static PartKey SampleTrack(const PartTrack& track, float t, float length);

private:
    struct Pose {
        Quat rotation = kIdentityQuat;
        Vec3 position{0, 0, 0};
        Vec3 scale{1, 1, 1};
    };
    struct Param {
        std::string name;
        bool value = false;
    };
    int PickClip() const;
    void CapturePose(std::vector<Pose>& out) const;
    int PartIndex(const Transform* part) const;

    std::vector<Param> params_;
    std::vector<Transform*> parts_;  // every part any clip moves
    std::vector<Pose> rest_;
    std::vector<Pose> from_;  // the pose shown when the clip changed
    bool started_ = false;
    int current_ = 0;
    float time_ = 0;
    float blend_ = 1;  // 0..1 of the blend from `from_` into the current clip
};

}  // namespace Kelvara
