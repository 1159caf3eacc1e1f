/*
 * Builds small object trees in a fresh scene and checks transforms, cloning, behaviour hooks,
 * destruction and component lookup. Recording behaviours append a line to one shared journal from
 * their hooks, and a test compares that list with the exact order it expects. Nothing runs by
 * itself: a test drives a frame by calling the start and update, late and fixed passes, and
 * destruction takes effect only when it flushes with a time of its choosing or tears the scene
 * down. Adding a component to a live object already writes journal entries, so several tests clear
 * the journal after their setup.
 */
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/clock.h"

namespace Kelvara {
namespace {

// Shared by every behaviour here and outlives each fixture, so entries from one test would reach
// the next if SetUp did not clear it.
std::vector<std::string> journal;

// Records every hook, and holds a reference into its own tree to show remapping.
class Recorder : public ComponentT<Recorder, Behaviour> {
public:
    std::string tag;
    // Plain pointers that own nothing. After a clone they hold the original's targets until
    // RemapReferences swaps them.
    SceneObject* buddy = nullptr;
    Recorder* peer = nullptr;

    explicit Recorder(std::string t = "") : tag(std::move(t)) {}
    void Awake() override { journal.push_back(tag + ".Awake"); }
    void OnEnable() override { journal.push_back(tag + ".OnEnable"); }
    void OnDisable() override { journal.push_back(tag + ".OnDisable"); }
    void Start() override { journal.push_back(tag + ".Start"); }
    void Update() override { journal.push_back(tag + ".Update"); }
    void OnDestroy() override { journal.push_back(tag + ".OnDestroy"); }
    // Hands each pointer to the map, which replaces a target inside the cloned tree with its copy
    // and leaves any other as it is. A pointer field left out here would keep pointing into the
    // original tree.
    void RemapReferences(const CloneMap& map) override {
        map.Remap(buddy);
        map.Remap(peer);
    }
};

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        Time::Reset();
    }
    Scene scene;
};

TEST(Euler, RoundTripsAndTurnsForwardIntoRight) {
    ExpectNear(EulerToQuat({0, 90, 0}) * Vec3(0, 0, 1), {1, 0, 0});
    // A positive pitch tips forward downwards: 90 degrees about x takes +z to -y.
    ExpectNear(EulerToQuat({90, 0, 0}) * Vec3(0, 0, 1), {0, -1, 0});
    // The angles are compared one by one, so 350 must come back as 350 and not as the equal turn
    // -10. Pitch stays short of 90, where yaw and roll can no longer be told apart.
    for (Vec3 e : {Vec3(10, 20, 30), Vec3(350, 45, 5), Vec3(0, 270, 0), Vec3(80, 0, 10)})
        ExpectNear(QuatToEuler(EulerToQuat(e)), e);
}

TEST_F(SceneTest, ReparentingKeepsWorldPoseOrLocalValues) {
    SceneObject& parent = scene.CreateObject("parent");
    parent.GetTransform().SetPosition({1, 2, 3});
    parent.GetTransform().SetEulerAngles({0, 90, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    SceneObject& child = scene.CreateObject("child");
    child.GetTransform().SetPosition({4, 5, 6});

    // Keeping the world pose means new local values. The offset (3, 3, 3) from the parent, turned
    // back by 90 degrees and halved by its scale, becomes the local position (-1.5, 1.5, 1.5), and
    // the local scale becomes 0.5.
    child.GetTransform().SetParent(&parent.GetTransform(), true);
    ExpectNear(child.GetTransform().GetPosition(), {4, 5, 6});
    ExpectNear(child.GetTransform().GetLossyScale(), {1, 1, 1});
    ASSERT_EQ(parent.GetTransform().GetChildCount(), 1u);

    child.GetTransform().SetParent(nullptr, false);
    // Local values kept: the local position relative to the old parent becomes the world one.
    const Vec3 local = child.GetTransform().GetLocalPosition();
    ExpectNear(child.GetTransform().GetPosition(), local);
    // A child let go with a null parent is a root again, next to its former parent.
    EXPECT_EQ(scene.GetRoots().size(), 2u);
}

TEST_F(SceneTest, WorldMatrixFollowsParentChain) {
    SceneObject& a = scene.CreateObject("a");
    SceneObject& b = a.CreateChild("b");
    a.GetTransform().SetEulerAngles({0, 90, 0});
    b.GetTransform().SetLocalPosition({0, 0, 1});
    // The parent's yaw of 90 degrees carries the child's local +z offset onto the world's +x.
    ExpectNear(b.GetTransform().GetPosition(), {1, 0, 0});
    ExpectNear(b.GetTransform().GetForward(), {1, 0, 0});
    // Only the parent moves after this, yet the child's version must change too; otherwise whoever
    // compares versions would keep a stale world matrix.
    const uint64_t v = b.GetTransform().GetVersion();
    a.GetTransform().SetPosition({0, 1, 0});
    EXPECT_NE(b.GetTransform().GetVersion(), v);
    ExpectNear(b.GetTransform().InverseTransformPoint(b.GetTransform().GetPosition()), {0, 0, 0});
}

TEST_F(SceneTest, CloneRemapsReferencesInsideTheTreeOnly) {
    auto tmpl = SceneObject::CreateTemplate("root");
    SceneObject& kid = tmpl->CreateChild("kid");
    auto& kidRec = kid.AddComponent<Recorder>("kid");
    auto& rootRec = tmpl->AddComponent<Recorder>("root");
    SceneObject& outside = scene.CreateObject("outside");
    // Two references stay within the template's tree and one leaves it, so both outcomes of the
    // remapping are covered.
    rootRec.buddy = &kid;
    rootRec.peer = &kidRec;
    kidRec.buddy = &outside;
    EXPECT_TRUE(journal.empty()) << "template behaviours never run";

    SceneObject& clone = scene.Instantiate(*tmpl);
    auto* cloneRoot = clone.GetComponent<Recorder>();
    auto* cloneKid = clone.FindDescendant("kid")->GetComponent<Recorder>();
    ASSERT_NE(cloneRoot, nullptr);
    ASSERT_NE(cloneKid, nullptr);
    EXPECT_EQ(cloneRoot->buddy, clone.FindDescendant("kid"));
    EXPECT_EQ(cloneRoot->peer, cloneKid);
    EXPECT_EQ(cloneKid->buddy, &outside) << "a reference out of the tree stays";
    EXPECT_EQ(rootRec.peer, &kidRec) << "the template is untouched";
}

TEST_F(SceneTest, CloningALiveObjectCopiesItsCurrentState) {
    SceneObject& live = scene.CreateObject("live");
    live.GetTransform().SetPosition({3, 0, 0});
    // The component is switched off after being added, so the clone has to copy the current flag
    // and not the default.
    live.AddComponent<Recorder>("live").SetEnabled(false);
    SceneObject& ghost = scene.Instantiate(live);
    ExpectNear(ghost.GetTransform().GetPosition(), {3, 0, 0});
    EXPECT_FALSE(ghost.GetComponent<Recorder>()->IsEnabled());
}

TEST_F(SceneTest, LifecycleHooksRunInOrderAndStartBeforeFirstUpdate) {
    SceneObject& obj = scene.CreateObject("obj");
    obj.AddComponent<Recorder>("r");
    EXPECT_EQ(journal, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    scene.RunStartAndUpdate();
    scene.RunStartAndUpdate();
    // The third pass adds nothing because the object is inactive. Switching it back on gives
    // OnEnable without a second Awake, and the two earlier passes share a single Start.
    obj.SetActive(false);
    scene.RunStartAndUpdate();
    obj.SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update",
                                                 "r.Update", "r.OnDisable", "r.OnEnable"}));
}

TEST_F(SceneTest, InactiveParentStopsChildHooks) {
    SceneObject& parent = scene.CreateObject("p");
    SceneObject& child = parent.CreateChild("c");
    child.AddComponent<Recorder>("c");
    parent.SetActive(false);
    // Switching off the parent leaves the child's own flag set; only the combined state changes,
    // and that is what Find and the hooks go by.
    EXPECT_FALSE(child.IsActiveInHierarchy());
    EXPECT_TRUE(child.IsActiveSelf());
    EXPECT_EQ(journal.back(), "c.OnDisable");
    EXPECT_EQ(scene.Find("c"), nullptr);
    EXPECT_EQ(scene.FindIncludingInactive("c"), &child);
}

TEST_F(SceneTest, DestroyIsDeferredToTheEndOfTheFrame) {
    SceneObject& obj = scene.CreateObject("doomed");
    obj.AddComponent<Recorder>("d");
    journal.clear();
    // The object is marked at once, but OnDisable and OnDestroy wait for the flush, which is why
    // the journal is still empty after the update pass.
    scene.Destroy(obj);
    EXPECT_TRUE(obj.IsDestroyed());
    EXPECT_EQ(scene.GetRoots().size(), 1u) << "still there until the flush";
    scene.RunStartAndUpdate();
    EXPECT_TRUE(journal.empty()) << "a destroyed object does not update";
    scene.FlushDestroyed(0);
    EXPECT_TRUE(scene.GetRoots().empty());
    EXPECT_EQ(journal, (std::vector<std::string>{"d.OnDisable", "d.OnDestroy"}));
}

TEST_F(SceneTest, DelayedDestroyWaitsAndParentDestroyTakesPendingChild) {
    SceneObject& later = scene.CreateObject("later");
    scene.Destroy(later, 2.0f);
    // The clock was reset in SetUp, so a delay of 2 falls due at exactly 2.0: a flush at 1.9
    // leaves the object unmarked.
    scene.FlushDestroyed(1.9f);
    EXPECT_FALSE(later.IsDestroyed());
    scene.FlushDestroyed(2.0f);
    EXPECT_TRUE(scene.GetRoots().empty());

    SceneObject& parent = scene.CreateObject("parent");
    SceneObject& child = parent.CreateChild("child");
    // The child's entry is due at 5, but the child dies with its parent in the flush at 0. The
    // flush at 10 passes that due time with the child long gone.
    scene.Destroy(child, 5.0f);
    scene.Destroy(parent);
    scene.Destroy(parent);  // twice is harmless
    scene.FlushDestroyed(0.0f);
    scene.FlushDestroyed(10.0f);  // the child's entry must not dangle
    EXPECT_TRUE(scene.GetRoots().empty());
}

// A behaviour that cleans up what it spawned under itself when it stops.
class ChildCleaner : public ComponentT<ChildCleaner, Behaviour> {
public:
    SceneObject* spawned = nullptr;
    float delay = 0;
    // Runs while the owner is itself being destroyed, so the request reaches the scene in the
    // middle of a flush. Clearing the pointer keeps a later disable from asking again for an
    // object that may be gone.
    void OnDisable() override {
        if (spawned != nullptr)
            Destroy(*spawned, delay);
        spawned = nullptr;
    }
};

TEST_F(SceneTest, DestroyingAChildFromOnDisableLeavesNothingDangling) {
    Scene::SetCurrent(&scene);
    // Delay 0 asks for the ghost at once during the flush; delay 3 queues an entry that falls due
    // only after owner and ghost are gone.
    for (float delay : {0.0f, 3.0f}) {
        SceneObject& owner = scene.CreateObject("owner");
        auto& cleaner = owner.AddComponent<ChildCleaner>();
        cleaner.spawned = &owner.CreateChild("ghost");
        cleaner.delay = delay;
        scene.CreateObject("bystander");
        scene.Destroy(owner, 1.0f);
        scene.FlushDestroyed(1.0f);  // the ghost goes with its parent
        scene.FlushDestroyed(10.0f);
        ASSERT_EQ(scene.GetRoots().size(), 1u) << delay;
        EXPECT_EQ(scene.GetRoots()[0]->GetName(), "bystander");
        // Removes the bystander, so the second round can again expect exactly one root.
        scene.TearDown();
    }
    // The fixture's scene ends with this test, so the current pointer must not keep its address.
    Scene::SetCurrent(nullptr);
}

TEST_F(SceneTest, DestroyListenersSeeEveryObjectChildrenFirst) {
    std::vector<std::string> seen;
    // Static, so the lambda needs no capture and can outlast the test. Setting it to null
    // afterwards makes the listener do nothing, since the vector it pointed to is a local.
    static std::vector<std::string>* sink = nullptr;
    sink = &seen;
    Scene::AddDestroyListener([](SceneObject& o) {
        if (sink)
            sink->push_back(o.GetName());
    });
    SceneObject& a = scene.CreateObject("a");
    a.CreateChild("b");
    scene.Destroy(a);
    scene.FlushDestroyed(0);
    sink = nullptr;
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a"}));
}

TEST_F(SceneTest, TearDownDisablesEverythingInSceneOrderThenDestroys) {
    SceneObject& first = scene.CreateObject("first");
    first.AddComponent<Recorder>("first");
    first.CreateChild("kid").AddComponent<Recorder>("kid");
    scene.CreateObject("second").AddComponent<Recorder>("second");
    journal.clear();
    scene.TearDown();
    // Two separate sweeps: everything is disabled first, parents before children, and only then
    // destroyed, children before parents. No OnDisable therefore meets an object already
    // destroyed.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"first.OnDisable", "kid.OnDisable", "second.OnDisable",
                                        "kid.OnDestroy", "first.OnDestroy", "second.OnDestroy"}));
    EXPECT_TRUE(scene.GetRoots().empty());
    // The scene can be assembled again.
    scene.CreateObject("again").AddComponent<Recorder>("again");
    EXPECT_EQ(journal.back(), "again.OnEnable");
}

TEST_F(SceneTest, BehaviourCreatedDuringUpdateStartsNextFrame) {
    struct Spawner : ComponentT<Spawner, Behaviour> {
        // Limits the spawning to the first pass, so the second one only has to start and update
        // what is there.
        bool done = false;
        void Update() override {
            if (done)
                return;
            done = true;
            // Adds a root while the scene is in the middle of its update pass. Awake and OnEnable
            // run right here; Start and Update wait for the next pass.
            GetGameObject().GetScene()->CreateObject("spawned").AddComponent<Recorder>("s");
        }
    };
    scene.CreateObject("spawner").AddComponent<Spawner>();
    scene.RunStartAndUpdate();
    EXPECT_EQ(journal, (std::vector<std::string>{"s.Awake", "s.OnEnable"}));
    scene.RunStartAndUpdate();
    EXPECT_EQ(journal.back(), "s.Update");
}

// The frame's passes call the hooks a class overrides, itself or through a class between, in
// scene order; a clone keeps what its original's class has.
class LateOnly : public ComponentT<LateOnly, Behaviour> {
public:
    void LateUpdate() override { journal.push_back("late.LateUpdate"); }
};
class FixedOnly : public ComponentT<FixedOnly, Behaviour> {
public:
    void FixedUpdate() override { journal.push_back("fixed.FixedUpdate"); }
};
class Ticker : public ComponentT<Ticker, Behaviour> {
public:
    // Uses the object's name instead of a stored tag, so the renamed clone shows up apart from its
    // original.
    void Update() override { journal.push_back(GetGameObject().GetName() + ".Update"); }
};
// Overrides nothing itself; its Update comes from Ticker and must still be counted.
class QuietTicker : public ComponentT<QuietTicker, Ticker> {};
class Idle : public ComponentT<Idle, Behaviour> {};
// Checked at compile time. Recorder also overrides Awake, Start and others, but the mask holds
// just the hooks of the frame passes.
static_assert(Behaviour::FrameHooksOf<Recorder>() == Behaviour::kUpdateHook);
static_assert(Behaviour::FrameHooksOf<LateOnly>() == Behaviour::kLateUpdateHook);
static_assert(Behaviour::FrameHooksOf<FixedOnly>() == Behaviour::kFixedUpdateHook);
static_assert(Behaviour::FrameHooksOf<QuietTicker>() == Behaviour::kUpdateHook);
static_assert(Behaviour::FrameHooksOf<Idle>() == 0);

TEST_F(SceneTest, EachPassCallsTheHooksItsClassesOverride) {
    scene.CreateObject("a").AddComponent<QuietTicker>();
    SceneObject& mixed = scene.CreateObject("mixed");
    mixed.AddComponent<Idle>();
    mixed.AddComponent<LateOnly>();
    mixed.AddComponent<FixedOnly>();
    mixed.AddComponent<Recorder>("r");
    SceneObject& b = scene.CreateObject("b");
    b.AddComponent<Ticker>();
    scene.Instantiate(b).SetName("copy");
    journal.clear();
    scene.RunStartAndUpdate();
    scene.RunLateUpdate();
    scene.RunFixedUpdate();
    // Start comes first although object a stands earlier in the scene: all pending starts run
    // before any update. The clone follows the roots created before it.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"r.Start", "a.Update", "r.Update", "b.Update",
                                        "copy.Update", "late.LateUpdate", "fixed.FixedUpdate"}));
}

// A final component is found by its exact type; a base still finds every kind derived from it.
class Shape : public ComponentT<Shape> {};
class Round final : public ComponentT<Round, Shape> {};
class Tag final : public ComponentT<Tag> {};

TEST_F(SceneTest, ComponentLookupsFindFinalKindsAndBases) {
    SceneObject& both = scene.CreateObject("both");
    Tag& tag = both.AddComponent<Tag>();
    Round& round = both.AddComponent<Round>();
    Shape& shape = both.AddComponent<Shape>();
    SceneObject& plain = scene.CreateObject("plain");
    plain.AddComponent<Shape>();

    EXPECT_EQ(both.GetComponent<Tag>(), &tag);
    EXPECT_EQ(both.GetComponent<Round>(), &round);
    // Both components match Shape, and the one added first is returned, here the derived Round.
    EXPECT_EQ(both.GetComponent<Shape>(), &round);
    std::vector<Shape*> shapes;
    both.GetComponents(shapes);
    EXPECT_EQ(shapes, (std::vector<Shape*>{&round, &shape}));
    // A Shape is not a Round, nor is any other final kind.
    EXPECT_EQ(plain.GetComponent<Round>(), nullptr);
    // An exact type match must also turn down a component that is merely the base of the kind
    // asked for, as with Round above.
    EXPECT_EQ(plain.GetComponent<Tag>(), nullptr);
    const Component* asConst = &tag;
    EXPECT_EQ(ComponentAs<const Tag>(asConst), &tag);
    EXPECT_EQ(ComponentAs<const Round>(asConst), nullptr);
    EXPECT_EQ(ComponentAs<Tag>(static_cast<Component*>(nullptr)), nullptr);
}

TEST(Layers, NamedLayersHaveTheirNumbers) {
    EXPECT_EQ(Layers::NameToLayer("Face"), 8);
    EXPECT_EQ(Layers::NameToLayer("PlacedItem"), 9);
    EXPECT_EQ(Layers::NameToLayer("nope"), -1);
    // An unknown name gives -1, which cannot be used as a shift, so the mask leaves it out: 256 +
    // 512 = 768.
    EXPECT_EQ(Layers::GetMask({"Face", "PlacedItem", "nope"}), (1u << 8) | (1u << 9));
}

}  // namespace
}  // namespace Kelvara
