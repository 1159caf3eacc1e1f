/*
 * Steps the physics world by hand over a small scene and checks which trigger and collision hooks
 * reach the behaviours on two touching objects. A recorder on the objects adds one text line per
 * hook to a journal shared by the whole file, stamped with the step number that the fixture sets
 * just before stepping. The tests move, disable or destroy one side between steps, then compare
 * the journal with the expected lines or count it. The fixture empties the journal before a test
 * and, once the scene is gone, steps again to see that nothing more is reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/scene/scene.h"

namespace Kelvara {
namespace {

// File-wide because the recorders are created through the scene and hold no link to the fixture.
// SetUp must empty it, or lines of an earlier test would be counted in the next.
std::vector<std::string> journal;
int stepNumber = 0;

// Which of the two objects hears of a pair first is not promised: compare as sets.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Writes "<self> <hook> <other> @<step>" for every physics callback.
class ContactRecorder : public ComponentT<ContactRecorder, Behaviour> {
public:
    void OnTriggerEnter(Collider& c) override { Note("TriggerEnter", c); }
    void OnTriggerStay(Collider& c) override { Note("TriggerStay", c); }
    void OnTriggerExit(Collider& c) override { Note("TriggerExit", c); }
    void OnCollisionEnter(Collider& c) override { Note("CollisionEnter", c); }
    void OnCollisionStay(Collider& c) override { Note("CollisionStay", c); }
    void OnCollisionExit(Collider& c) override { Note("CollisionExit", c); }

private:
    void Note(const char* hook, Collider& c) {
        // Self is the object that carries the recorder, the other is the owner of the collider
        // passed in, as in "mover TriggerEnter wall @2".
        journal.push_back(GetGameObject().GetName() + " " + hook + " " +
                          c.GetGameObject().GetName() + " @" + std::to_string(stepNumber));
    }
};

// Disables the other side's collider the first time it is touched.
class DisableOnEnter : public ComponentT<DisableOnEnter, Behaviour> {
public:
    void OnTriggerEnter(Collider& c) override { c.SetEnabled(false); }
};

class ContactsTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        stepNumber = 0;
    }
    void TearDown() override {
        scene.TearDown();
        // Counted after the scene is torn down, so only the step below can change the size.
        size_t before = journal.size();
        Physics::Step(0.02f);  // pairs of torn-down colliders are forgotten without a call
        EXPECT_EQ(journal.size(), before);
        EXPECT_EQ(Physics::GetColliderCount(), 0u);
    }
    void StepTo(int n) {
        // Set before stepping: the hooks run inside Step and read the number there.
        stepNumber = n;
        Physics::Step(0.02f);
    }
    // Starts at x = -5, well clear of the wall at the origin. With body = false neither object of
    // the pair has a Rigidbody, since the wall never gets one.
    SceneObject& MakeMover(bool trigger, bool body = true) {
        SceneObject& obj = scene.CreateObject("mover");
        obj.GetTransform().SetPosition({-5, 0, 0});
        // Only the mover is marked as a trigger. One trigger in a pair is enough for both sides to
        // get the trigger hooks.
        obj.AddComponent<SphereCollider>().isTrigger = trigger;
        if (body)
            obj.AddComponent<Rigidbody>().isKinematic = true;
        obj.AddComponent<ContactRecorder>();
        return obj;
    }
    SceneObject& MakeWall() {
        SceneObject& obj = scene.CreateObject("wall");
        obj.AddComponent<BoxCollider>();
        obj.AddComponent<ContactRecorder>();
        return obj;
    }
    Scene scene;
};

TEST_F(ContactsTest, TriggerPairGetsEnterStayExitOnceEachAtTheRightSteps) {
    SceneObject& mover = MakeMover(true);
    MakeWall();
    // Step 1 apart, 2 to 4 overlapping, 5 and 6 apart again.
    const float xs[] = {-5, -0.5f, 0, 0.5f, 5, 5};
    // Position i is used in step i + 1. At x = 0.5 the sphere spans 0 to 1 and still overlaps the
    // box, whose face is at 0.5. The sixth step repeats the last position to show that the exit is
    // not sent again.
    for (int i = 0; i < 6; ++i) {
        mover.GetTransform().SetPosition({xs[i], 0, 0});
        StepTo(i + 1);
    }
    std::vector<std::string> expected = {
        "mover TriggerEnter wall @2", "wall TriggerEnter mover @2", "mover TriggerStay wall @3",
        "wall TriggerStay mover @3",  "mover TriggerStay wall @4",  "wall TriggerStay mover @4",
        "mover TriggerExit wall @5",  "wall TriggerExit mover @5",
    };
    EXPECT_EQ(Sorted(journal), Sorted(expected));
}

TEST_F(ContactsTest, SolidPairGetsCollisionHooks) {
    SceneObject& mover = MakeMover(false);
    MakeWall();
    mover.GetTransform().SetPosition({0.9f, 0, 0});  // sphere radius 0.5 reaches the face
    StepTo(1);
    // The sphere now ends at 0.6, past the face at 0.5. The contact lasted a single step, so enter
    // is followed by exit with no stay between.
    mover.GetTransform().SetPosition({1.1f, 0, 0});
    StepTo(2);
    std::vector<std::string> expected = {
        "mover CollisionEnter wall @1",
        "wall CollisionEnter mover @1",
        "mover CollisionExit wall @2",
        "wall CollisionExit mover @2",
    };
    EXPECT_EQ(Sorted(journal), Sorted(expected));
}

TEST_F(ContactsTest, NoRigidbodyMeansNoContacts) {
    SceneObject& mover = MakeMover(true, false);
    MakeWall();
    mover.GetTransform().SetPosition({0, 0, 0});
    StepTo(1);
    StepTo(2);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ContactsTest, ColliderThatLeavesDuringContactGetsNothingMore) {
    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer, so what they work on has to
        // come in as parameters.
        void (*leave)(Scene&, SceneObject&);
        bool freed = false;  // the wall no longer exists afterwards
    };
    const Case cases[] = {
        {"disabled", [](Scene&, SceneObject& o) { o.GetComponent<Collider>()->SetEnabled(false); }},
        {"inactive", [](Scene&, SceneObject& o) { o.SetActive(false); }},
        {"destroyed, not yet flushed", [](Scene& s, SceneObject& o) { s.Destroy(o); }},
        {"destroyed and flushed",
         [](Scene& s, SceneObject& o) {
             s.Destroy(o);
             s.FlushDestroyed(0);
         },
         true},
    };
    for (const Case& c : cases) {
        journal.clear();
        SceneObject& mover = MakeMover(true);
        SceneObject& wall = MakeWall();
        mover.GetTransform().SetPosition({0, 0, 0});
        StepTo(1);
        // One enter for each side. The cases below must leave it at these two lines.
        ASSERT_EQ(journal.size(), 2u) << c.name;
        c.leave(scene, wall);
        // Step 2 is where an exit or a stay would show up; step 3 catches one that comes late.
        StepTo(2);
        StepTo(3);
        EXPECT_EQ(journal.size(), 2u) << c.name << ": " << journal.back();
        scene.Destroy(mover);
        // After a flush the wall reference dangles, so that case must not touch it again.
        if (!c.freed)
            scene.Destroy(wall);  // twice is harmless
        scene.FlushDestroyed(0);
        StepTo(4);
    }
}

TEST_F(ContactsTest, DisablingTheOtherSideInsideACallbackStopsTheRest) {
    SceneObject& mover = MakeMover(true);
    SceneObject& wall = scene.CreateObject("wall");
    wall.AddComponent<BoxCollider>();
    wall.AddComponent<DisableOnEnter>();  // runs before the wall's recorder
    wall.AddComponent<ContactRecorder>();
    mover.GetTransform().SetPosition({0, 0, 0});
    StepTo(1);
    StepTo(2);
    // Once the wall has disabled the mover's collider, nobody hears of this pair again: not
    // the wall's own recorder, not the mover if it had not been told yet, and no stay or exit.
    EXPECT_FALSE(mover.GetComponent<Collider>()->IsEnabled());
    for (const std::string& line : journal)
        EXPECT_EQ(line, "mover TriggerEnter wall @1");
    // The loop above passes on an empty journal and would also accept the same line twice, hence
    // the upper bound.
    EXPECT_LE(journal.size(), 1u);
}

TEST_F(ContactsTest, TurnedBoxesTouchOnlyWhereTheyReallyOverlap) {
    // Two boxes whose world bounds overlap but whose turned shapes do not.
    SceneObject& a = scene.CreateObject("a");
    a.AddComponent<BoxCollider>();
    a.AddComponent<Rigidbody>();
    a.AddComponent<ContactRecorder>();
    a.GetTransform().SetEulerAngles({0, 0, 45});
    SceneObject& b = scene.CreateObject("b");
    b.AddComponent<BoxCollider>();
    b.AddComponent<ContactRecorder>();
    // Along the diagonal the turned box reaches 0.5, while the nearest corner of b, (0.5, 0.5), is
    // 0.707 out. The world bounds of a reach 0.707 on x and y, so they do overlap b.
    b.GetTransform().SetPosition({1.0f, 1.0f, 0});
    StepTo(1);
    EXPECT_TRUE(journal.empty());
    // The nearest corner of b is now (0.3, 0.3), 0.424 out along the diagonal and so inside the
    // turned box.
    b.GetTransform().SetPosition({0.8f, 0.8f, 0});
    StepTo(2);
    EXPECT_EQ(journal.size(), 2u);
}

}  // namespace
}  // namespace Kelvara
