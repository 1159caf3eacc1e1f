// The emotions of the regular character, as keyframes on its armature (the head rides on it)
// and its four limbs. Angles are added to each limb's rest turn: +z swings the +x arm up and
// out, -z the -x arm; +x swings a limb forward, towards the camera.

#include <utility>

#include "game/assembly/character_templates.h"
#include "game/finish/character.h"
#include "game/finish/part_animator.h"

namespace Kelvara {

namespace {

PartKey Turn(float t, Vec3 euler, Vec3 offset = Vec3(0), float scale = 1) {
    return {t, euler, offset, scale};
}

PartTrack Track(SceneObject* part, std::vector<PartKey> keys) {
    return {part != nullptr ? &part->GetTransform() : nullptr, std::move(keys)};
}

PartClip Clip(std::string name, std::string parameter, float length,
              std::vector<PartTrack> tracks) {
    return {std::move(name), std::move(parameter), length, std::move(tracks)};
}

}  // namespace

void AddEmotionClips(Character& c) {
    PartAnimator& anim = *c.anim;
    anim.clips.clear();
    // Idle: breathing, the arms swaying a little.
    anim.clips.push_back(
        Clip("idle", "", 2.0f,
             {Track(c.armature, {Turn(0, Vec3(0)), Turn(1, Vec3(0), Vec3(0), 1.03f)}),
              Track(c.leftArm, {Turn(0, Vec3(0)), Turn(1, Vec3(0, 0, 6))}),
              Track(c.rightArm, {Turn(0, Vec3(0)), Turn(1, Vec3(0, 0, -6))})}));
    // Happy: hops with both arms thrown up, the feet kicking out.
    anim.clips.push_back(
        Clip("happy", "Emotion1", 0.8f,
             {Track(c.armature,
                    {Turn(0, Vec3(0), Vec3(0), 0.96f), Turn(0.15f, Vec3(0), Vec3(0, 0.06f, 0)),
                     Turn(0.4f, Vec3(0), Vec3(0, 0.22f, 0), 1.02f),
                     Turn(0.65f, Vec3(0), Vec3(0, 0.04f, 0))}),
              Track(c.leftArm, {Turn(0, Vec3(0, 0, 20)), Turn(0.4f, Vec3(0, 0, 120))}),
              Track(c.rightArm, {Turn(0, Vec3(0, 0, -20)), Turn(0.4f, Vec3(0, 0, -120))}),
              Track(c.leftLeg, {Turn(0, Vec3(0)), Turn(0.4f, Vec3(0, 0, 25))}),
              Track(c.rightLeg, {Turn(0, Vec3(0)), Turn(0.4f, Vec3(0, 0, -25))})}));
    // Evil: hunched and shaking with a villain's laugh, claws raised in front and twitching.
    std::vector<PartKey> laugh, left, right;
    for (int i = 0; i < 8; ++i) {
        const float t = 0.1f * static_cast<float>(i);
        const float up = i % 2 == 0 ? 0.0f : 0.025f;
        laugh.push_back(Turn(t, Vec3(8, 0, i % 2 == 0 ? -3.0f : 3.0f), Vec3(0, up, 0), 0.95f));
        left.push_back(Turn(t, Vec3(80, 0, i % 2 == 0 ? 12.0f : 28.0f)));
        right.push_back(Turn(t, Vec3(80, 0, i % 2 == 0 ? -28.0f : -12.0f)));
    }
    anim.clips.push_back(Clip("evil", "Emotion2", 0.8f,
                              {Track(c.armature, laugh), Track(c.leftArm, left),
                               Track(c.rightArm, right), Track(c.leftLeg, {Turn(0, Vec3(0, 0, 8))}),
                               Track(c.rightLeg, {Turn(0, Vec3(0, 0, -8))})}));
    // Cute: the head tilting from side to side, paws up by the cheeks, a heel flicking back.
    anim.clips.push_back(Clip(
        "cute", "Emotion3", 1.4f,
        {Track(c.armature, {Turn(0, Vec3(0, 0, 14)), Turn(0.7f, Vec3(0, 0, -14))}),
         Track(c.leftArm, {Turn(0, Vec3(50, 0, 70)), Turn(0.35f, Vec3(60, 0, 85)),
                           Turn(0.7f, Vec3(50, 0, 70)), Turn(1.05f, Vec3(60, 0, 85))}),
         Track(c.rightArm, {Turn(0, Vec3(50, 0, -70)), Turn(0.35f, Vec3(60, 0, -85)),
                            Turn(0.7f, Vec3(50, 0, -70)), Turn(1.05f, Vec3(60, 0, -85))}),
         Track(c.leftLeg, {Turn(0, Vec3(0)), Turn(0.35f, Vec3(-45, 0, 0)), Turn(0.7f, Vec3(0))}),
         Track(c.rightLeg,
               {Turn(0, Vec3(0)), Turn(0.7f, Vec3(0)), Turn(1.05f, Vec3(-45, 0, 0))})}));
    // Hello: one arm high, waving hard; the body leaning into it.
    anim.clips.push_back(
        Clip("hello", "Emotion4", 0.6f,
             {Track(c.armature,
                    {Turn(0, Vec3(0, 0, -5)), Turn(0.3f, Vec3(0, 0, -8), Vec3(0, 0.02f, 0))}),
              Track(c.leftArm, {Turn(0, Vec3(0, 0, 115)), Turn(0.3f, Vec3(0, 0, 160))}),
              Track(c.rightArm, {Turn(0, Vec3(0, 0, -10)), Turn(0.3f, Vec3(0, 0, -15))}),
              Track(c.leftLeg, {Turn(0, Vec3(0))}), Track(c.rightLeg, {Turn(0, Vec3(0))})}));
    // What: a shrug, arms flung out with open hands, the head cocked.
    anim.clips.push_back(
        Clip("what", "Emotion5", 1.2f,
             {Track(c.armature, {Turn(0, Vec3(0)), Turn(0.3f, Vec3(0, 0, 12), Vec3(0, 0.08f, 0)),
                                 Turn(0.8f, Vec3(0, 0, 12), Vec3(0, 0.08f, 0))}),
              Track(c.leftArm, {Turn(0, Vec3(10, 0, 10)), Turn(0.3f, Vec3(35, 0, 65)),
                                Turn(0.8f, Vec3(35, 0, 65))}),
              Track(c.rightArm, {Turn(0, Vec3(10, 0, -10)), Turn(0.3f, Vec3(35, 0, -65)),
                                 Turn(0.8f, Vec3(35, 0, -65))}),
              Track(c.leftLeg, {Turn(0, Vec3(0))}), Track(c.rightLeg, {Turn(0, Vec3(0))})}));
}

}  // namespace Kelvara
