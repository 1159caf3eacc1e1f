/*
 * Checks keyframe sampling on its own and then playback through a scene. AnimationClip::Sample
 * turns a time into a pose, while the Animation component keeps the playing time and writes the
 * pose to its object's transform during the scene's update pass. The clock must be advanced by
 * hand before each pass.
 */
#include "engine/scene/animation.h"

#include <gtest/gtest.h>

#include "engine/base/clock.h"

namespace Kelvara {
namespace {

AnimationClip Swing(bool loop) {
    AnimationClip clip;
    clip.loop = loop;
    clip.keys = {{0.0f, Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(1, 1, 1)},
                 {1.0f, Vec3(2, 0, 0), Vec3(0, 0, 20), Vec3(2, 2, 2)}};
    return clip;
}

TEST(AnimationClip, SamplesEaseBetweenKeysAndHoldOutsideThem) {
    const AnimationClip clip = Swing(true);
    EXPECT_EQ(clip.Sample(-1.0f).localPosition, Vec3(0, 0, 0));
    EXPECT_EQ(clip.Sample(0.5f).localPosition, Vec3(1, 0, 0));  // the middle of a smoothstep
    // Smoothstep at 0.25 is 3 * 0.0625 - 2 * 0.015625 = 0.15625, scaled by the 2 units between the
    // keys.
    EXPECT_NEAR(clip.Sample(0.25f).localPosition.x, 2.0f * 0.15625f, 1e-5f);  // slow start
    // Sample holds the last key even for a looping clip; wrapping the time is left to Animation.
    EXPECT_EQ(clip.Sample(5.0f).localEulerAngles, Vec3(0, 0, 20));
    EXPECT_EQ(clip.Sample(1.0f).localScale, Vec3(2, 2, 2));
    // Without keys the scale is one, not zero, so an empty clip doesn't collapse its object.
    EXPECT_EQ(AnimationClip{}.Sample(0.3f).localScale, Vec3(1, 1, 1));
}

TEST(Animation, PlaysOnlyWhenStartedAndAPlayOnceClipStopsOnItsLastKey) {
    Time::Reset();
    Scene scene;
    SceneObject& obj = scene.CreateObject("Pendulum");
    Animation& anim = obj.AddComponent<Animation>();
    anim.clip = Swing(false);
    auto frame = [&] {
        Time::Advance(0.25);
        scene.RunStartAndUpdate();
    };
    frame();
    EXPECT_FALSE(anim.IsPlaying());
    EXPECT_EQ(obj.GetTransform().GetLocalPosition(), Vec3(0, 0, 0));
    anim.Play();
    frame();
    frame();
    EXPECT_NEAR(obj.GetTransform().GetLocalPosition().x, 1.0f, 1e-5f);
    // Six frames make 1.5 s, past the 1 s clip, so the pose must rest exactly on the last key.
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_FALSE(anim.IsPlaying());
    EXPECT_EQ(obj.GetTransform().GetLocalPosition(), Vec3(2, 0, 0));

    anim.clip.loop = true;
    // Playing again after the stop starts from zero, otherwise the time below would not come out
    // at 0.25.
    anim.Play();
    for (int i = 0; i < 5; ++i)  // 1.25 s into a 1 s loop: a quarter into the next round
        frame();
    EXPECT_TRUE(anim.IsPlaying());
    EXPECT_NEAR(anim.GetTime(), 0.25f, 1e-5f);
    scene.TearDown();
}

}  // namespace
}  // namespace Kelvara
