// The part animator: keys sampled by time, loops, and the 0.2 s blend when a switch changes
// the clip.

#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "game/finish/part_animator.h"

namespace Kelvara {
namespace {

PartTrack Lift(Transform* part, float height) {
    return {part, {{0, Vec3(0), Vec3(0)}, {0.5f, Vec3(0, 0, 90), Vec3(0, height, 0)}}};
}

TEST(PartAnimatorSample, HitsTheKeysEasesBetweenAndLoopsBackToTheFirst) {
    const PartTrack track = Lift(nullptr, 1);
    struct Case {
        float t, y;
    };
    // Smooth steps between keys: the middle is exactly half way.
    for (const Case c : {Case{0, 0}, Case{0.25f, 0.5f}, Case{0.5f, 1}, Case{0.75f, 0.5f},
                         Case{1.0f, 0}, Case{1.25f, 0.5f}}) {
        const PartKey k = PartAnimator::SampleTrack(track, c.t, 1.0f);
        EXPECT_NEAR(k.offset.y, c.y, 1e-5f) << c.t;
    }
    EXPECT_NEAR(PartAnimator::SampleTrack(track, 0.5f, 1.0f).euler.z, 90, 1e-4f);
    // A quarter of the way the smooth step is below the straight line.
    EXPECT_LT(PartAnimator::SampleTrack(track, 0.125f, 1.0f).offset.y, 0.25f);
}

TEST(PartAnimator, ASwitchPlaysItsClipAfterAShortBlendFromTheRestPose) {
    auto root = SceneObject::CreateTemplate("Rig");
    SceneObject& arm = root->CreateChild("Arm");
    arm.GetTransform().SetLocalPosition(Vec3(1, 2, 3));
    PartAnimator& anim = root->AddComponent<PartAnimator>();
    anim.clips.push_back({"idle", "", 1.0f, {{&arm.GetTransform(), {{0, Vec3(0)}}}}});
    PartTrack hold{&arm.GetTransform(), {{0, Vec3(0), Vec3(0, 1, 0)}}};
    anim.clips.push_back({"up", "Emotion1", 1.0f, {hold}});
    anim.Start();
    anim.Advance(0.1f);
    EXPECT_EQ(anim.GetCurrentClipName(), "idle");
    EXPECT_NEAR(arm.GetTransform().GetLocalPosition().y, 2.0f, 1e-5f);

    anim.SetBool("Emotion1", true);
    EXPECT_TRUE(anim.GetBool("Emotion1"));
    anim.Advance(1.0f / 60);  // the switch: blending starts from what is shown
    EXPECT_EQ(anim.GetCurrentClipName(), "up");
    anim.Advance(0.1f);  // half way through the blend
    const float mid = arm.GetTransform().GetLocalPosition().y;
    EXPECT_GT(mid, 2.2f);
    EXPECT_LT(mid, 2.8f);
    anim.Advance(0.11f);
    EXPECT_NEAR(arm.GetTransform().GetLocalPosition().y, 3.0f, 1e-5f);
    // Offsets add to the rest pose; the other axes keep theirs.
    EXPECT_NEAR(arm.GetTransform().GetLocalPosition().x, 1.0f, 1e-5f);

    // Off again: back to the idle.
    anim.SetBool("Emotion1", false);
    anim.Advance(0.3f);
    anim.Advance(0.3f);
    EXPECT_EQ(anim.GetCurrentClipName(), "idle");
    EXPECT_NEAR(arm.GetTransform().GetLocalPosition().y, 2.0f, 1e-5f);
}

TEST(PartAnimator, AClonePointsAtItsOwnParts) {
    auto root = SceneObject::CreateTemplate("Rig");
    SceneObject& arm = root->CreateChild("Arm");
    PartAnimator& anim = root->AddComponent<PartAnimator>();
    anim.clips.push_back({"idle", "", 1.0f, {{&arm.GetTransform(), {{0, Vec3(0, 0, 30)}}}}});
    auto copy = root->CloneTree();
    PartAnimator* cloned = copy->GetComponent<PartAnimator>();
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->clips[0].tracks[0].part, copy->GetTransform().Find("Arm"));
    cloned->Advance(0.1f);
    EXPECT_NEAR(copy->GetTransform().Find("Arm")->GetLocalEulerAngles().z, 30, 1e-3f);
    EXPECT_NEAR(arm.GetTransform().GetLocalEulerAngles().z, 0, 1e-3f);
}

}  // namespace
}  // namespace Kelvara
