/*
 * Checks that a Ref follows its target's lifetime and reads null once the target is gone, whether
 * through a flushed destroy or a scene teardown. References to objects and to components obey the
 * same rule. The slots behind them are counted process-wide, so the count is compared with a value
 * taken beforehand, not with zero.
 */
#include "engine/scene/ref.h"

#include <gtest/gtest.h>

#include "engine/scene/scene.h"

namespace Kelvara {
namespace {

class Marker : public ComponentT<Marker> {
public:
    int value = 0;
};

TEST(Ref, ReadsTheTargetUntilItsObjectIsReallyDestroyed) {
    Scene scene;
    SceneObject& obj = scene.CreateObject("Can");
    Marker& marker = obj.AddComponent<Marker>();
    Ref<SceneObject> objRef = &obj;
    Ref<Marker> markerRef = &marker;
    ASSERT_EQ(objRef.Get(), &obj);
    ASSERT_EQ(markerRef.Get(), &marker);

    scene.Destroy(obj);
    // Destroy is deferred: until the end of the frame the object still exists.
    EXPECT_EQ(objRef.Get(), &obj);
    // A target marked as destroyed can still be reached, so code that holds a Ref must ask
    // IsDestroyed if the difference matters.
    EXPECT_TRUE(objRef->IsDestroyed());
    scene.FlushDestroyed(0.0f);
    EXPECT_EQ(objRef.Get(), nullptr);
    // The component dies with its object, though only the object was passed to Destroy.
    EXPECT_EQ(markerRef.Get(), nullptr);
    EXPECT_FALSE(markerRef);
}

TEST(Ref, AReusedSlotIsNotTheOldTarget) {
    Scene scene;
    SceneObject* first = &scene.CreateObject("First");
    Ref<SceneObject> stale = first;
    scene.Destroy(*first);
    scene.FlushDestroyed(0.0f);
    // The next target may take the freed slot; the stale reference must still read null.
    SceneObject& second = scene.CreateObject("Second");
    Ref<SceneObject> fresh = &second;
    EXPECT_EQ(stale.Get(), nullptr);
    EXPECT_EQ(fresh.Get(), &second);
}

TEST(Ref, ACloneIsATargetOfItsOwn) {
    Scene scene;
    SceneObject& obj = scene.CreateObject("Original");
    Marker& marker = obj.AddComponent<Marker>();
    Ref<Marker> toOriginal = &marker;
    SceneObject& copy = scene.Instantiate(obj);
    Ref<Marker> toCopy = copy.GetComponent<Marker>();
    scene.Destroy(obj);
    scene.FlushDestroyed(0.0f);
    // Only the reference to the original goes null; the clone's component is tracked separately.
    EXPECT_EQ(toOriginal.Get(), nullptr);
    EXPECT_EQ(toCopy.Get(), copy.GetComponent<Marker>());
}

TEST(Ref, TheSceneTeardownClearsEveryReferenceIntoIt) {
    Ref<SceneObject> outlives;
    const size_t before = RefSlots::LiveCount();
    {
        Scene scene;
        outlives = &scene.CreateObject("Table");
        EXPECT_EQ(RefSlots::LiveCount(), before + 1);
        scene.TearDown();
    }
    EXPECT_EQ(outlives.Get(), nullptr);
    // The slot is given back although the Ref that used it is still in scope.
    EXPECT_EQ(RefSlots::LiveCount(), before);
}

}  // namespace
}  // namespace Kelvara
