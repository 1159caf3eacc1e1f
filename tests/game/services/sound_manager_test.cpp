/*
 * Publishes on the sound signals and checks the outcome from two sides: the live scene objects
 * named after each sound, and the messages that reached the platform. The shared fixture supplies
 * the scene, the message record and the stepping of time through Frame and RunSeconds. A one-shot
 * gets an object of its own and is not made at all while sounds are off; the spray is a single
 * looping object that exists even when muted, so that a toggle can raise its volume.
 * GameData::Sounds is read when a sound is requested, so the tests set it before publishing.
 */
#include "game/services/sound_manager.h"

#include "feedback_fixture.h"

namespace Kelvara::FeedbackTest {
namespace {

using SoundManagerTest = FeedbackFixture;

SoundsEventBus& Sounds() {
    return EventSystem::Instance().SoundEvents;
}

// Searches by name on each call, so comparing the result with an earlier pointer shows whether the
// spray object was replaced. Null means either that there is no such object or that it has no
// AudioSource.
AudioSource* SpraySource(Scene& scene) {
    SceneObject* spray = scene.Find("SpraySound");
    return spray != nullptr ? spray->GetComponent<AudioSource>() : nullptr;
}

TEST_F(SoundManagerTest, EveryOneShotIsAnObjectOfItsOwnForTwoSeconds) {
    Sounds().PlayTakeSound.Publish();
    Sounds().PlayPutSound.Publish();
    Sounds().PlayPutSound.Publish();  // overlapping: a second object, not a restart
    Sounds().PlaySculptingPointMagnetSound.Publish();
    EXPECT_EQ(CountLive("PickSound"), 1);
    EXPECT_EQ(CountLive("PutSound"), 2);
    EXPECT_EQ(CountLive("SnapSound"), 1);
    EXPECT_EQ(Platform("sound"),
              (std::vector<std::string>{R"({"platform":"sound","name":"pick","volume":1})",
                                        R"({"platform":"sound","name":"put","volume":1})",
                                        R"({"platform":"sound","name":"put","volume":1})",
                                        R"({"platform":"sound","name":"snap","volume":1})"}));
    // The two checks sit on either side of the two-second life: at 1.95 s the objects are still
    // there, at 1.95 + 0.1 = 2.05 s they are gone.
    RunSeconds(1.95f);
    EXPECT_EQ(CountLive("PutSound"), 2);
    RunSeconds(0.1f);
    EXPECT_EQ(CountLive("PickSound") + CountLive("PutSound") + CountLive("SnapSound"), 0);
    EXPECT_EQ(scene.GetRoots().size(), 3u);  // the three behaviours' own objects
}

TEST_F(SoundManagerTest, WithSoundsOffNoOneShotIsMade) {
    for (int off : {0, 5}) {  // anything but 1 is off
        GameData::Instance().Sounds = off;
        Sounds().PlayTakeSound.Publish();
        Sounds().PlayPutSound.Publish();
        Sounds().PlaySculptingPointMagnetSound.Publish();
        // Still just the three behaviours' own objects: with sounds off a one-shot is skipped
        // outright, not created at volume 0 as the spray is.
        EXPECT_EQ(scene.GetRoots().size(), 3u) << off;
    }
    EXPECT_TRUE(Platform("sound").empty());
}

TEST_F(SoundManagerTest, AMutedSprayStartsAtZeroAndTheToggleRaisesItWithoutARestart) {
    GameData::Instance().Sounds = 0;
    Sounds().PlaySpraySound.Publish();
    Sounds().PlaySpraySound.Publish();  // one spray at a time
    EXPECT_EQ(CountLive("SpraySound"), 1);
    AudioSource* source = SpraySource(scene);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(source->loop);
    RunSeconds(1.5f);  // longer than the clip: the loop keeps going

    // GameData::Sounds is still 0 here, so it is the bool carried by the signal that sets the
    // volume.
    Sounds().CheckContinousSounds.Publish(true);
    EXPECT_EQ(SpraySource(scene), source);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->GetVolume(), 1.0f);
    Sounds().CheckContinousSounds.Publish(false);
    EXPECT_FLOAT_EQ(source->GetVolume(), 0.0f);
    // Started once, at volume 0 from its first sample, then only its volume changed.
    EXPECT_EQ(Platform("sound"),
              (std::vector<std::string>{R"({"platform":"sound","name":"spray","volume":0})"}));
    EXPECT_EQ(
        Platform("sound_volume"),
        (std::vector<std::string>{R"({"platform":"sound_volume","name":"spray","volume":1})",
                                  R"({"platform":"sound_volume","name":"spray","volume":0})"}));
}

TEST_F(SoundManagerTest, StopDestroysTheSprayAndASecondStopOrToggleDoesNothing) {
    Sounds().PlaySpraySound.Publish();
    EXPECT_EQ(Platform("sound"),
              (std::vector<std::string>{R"({"platform":"sound","name":"spray","volume":1})"}));
    Sounds().StopSpraySound.Publish();
    // The look-ups below come a frame after the stop, so they do not require the object to vanish
    // inside Publish itself.
    Frame();
    EXPECT_EQ(CountLive("SpraySound"), 0);
    EXPECT_EQ(scene.Find("SpraySound"), nullptr);
    Sounds().StopSpraySound.Publish();
    Sounds().CheckContinousSounds.Publish(false);
    Frame();
    EXPECT_TRUE(Platform("sound_volume").empty());
    // A new spray after a stop is a new object.
    Sounds().PlaySpraySound.Publish();
    EXPECT_EQ(CountLive("SpraySound"), 1);
}

TEST_F(SoundManagerTest, DisablingRemovesExactlyItsHandlers) {
    SoundsEventBus& bus = Sounds();
    SoundManager* manager = scene.FindObjectOfType<SoundManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(bus.PlayPutSound.GetSubscriberCount(), 1u);
    EXPECT_EQ(bus.CheckContinousSounds.GetSubscriberCount(), 1u);
    // Deactivating the object has to drop the handlers of all six signals. The count of 1 after
    // reactivation also shows that the manager subscribes once again and not twice.
    manager->GetGameObject().SetActive(false);
    for (size_t n :
         {bus.PlaySculptingPointMagnetSound.GetSubscriberCount(),
          bus.PlayPutSound.GetSubscriberCount(), bus.PlayTakeSound.GetSubscriberCount(),
          bus.PlaySpraySound.GetSubscriberCount(), bus.StopSpraySound.GetSubscriberCount(),
          bus.CheckContinousSounds.GetSubscriberCount()})
        EXPECT_EQ(n, 0u);
    manager->GetGameObject().SetActive(true);
    EXPECT_EQ(bus.PlayTakeSound.GetSubscriberCount(), 1u);
}

}  // namespace
}  // namespace Kelvara::FeedbackTest
