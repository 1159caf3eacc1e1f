/*
 * Exercises the small scene components that set lights, pick materials and wall colours, turn a
 * sign with the camera, start an animation by name and forward collision callbacks. The fixture
 * resets the global clock and generator and makes its own scene current before each test. Tests
 * set up objects, then advance the scene with Frame, or the physics with a direct step, and read
 * the outcome from the components or from the captured log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/random.h"
#include "engine/geom/material.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/scene/animation.h"
#include "engine/scene/camera.h"
#include "game/finish/activate_other_object.h"
#include "game/finish/choose_room_skin.h"
#include "game/finish/collision_catcher.h"
#include "game/finish/light_setting.h"
#include "game/finish/look_at_camera.h"
#include "game/finish/material_randomizer.h"
#include "log_capture.h"

namespace Kelvara {
namespace {

class DressingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clock, generator and current scene are global state. Resetting them here keeps a result
        // from depending on which tests ran before, and the fixed seed makes the random picks
        // below repeatable.
        Time::Reset();
        Random::InitState(7);
        Scene::SetCurrent(&scene);
    }
    void TearDown() override {
        scene.TearDown();
        // The scene is a member of the fixture and dies with it, so the global pointer must be
        // cleared before then.
        Scene::SetCurrent(nullptr);
    }
    // One frame in a fixed order: time moves first so that updates see the new time, late updates
    // follow the updates, and objects destroyed on the way are flushed at the end against the same
    // time.
    void Frame() {
        Time::Advance(Time::kSimulatedFrame);
        scene.RunStartAndUpdate();
        scene.RunLateUpdate();
        scene.FlushDestroyed(Time::GetTime());
    }
    SceneObject& WithRenderer(const char* name, Rgba color = Rgba(1, 1, 1, 1)) {
        SceneObject& obj = scene.CreateObject(name);
        obj.AddComponent<MeshRenderer>(std::vector<Material>{Material(name, color)});
        return obj;
    }
    // Declared before the scene, so it is built first and destroyed last, and still exists while
    // the scene goes away.
    Testing::LogCapture log;
    Scene scene;
};

TEST_F(DressingTest, LightSettingSetsTheNamedLightAndLeavesAnyOtherAlone) {
    SceneObject& other = scene.CreateObject("Spot");
    Light& otherLight = other.AddComponent<Light>();
    LightSetting& setting = scene.CreateObject("Room").AddComponent<LightSetting>();
    setting.DirectionalColor = Rgba(0.2f, 0.4f, 0.6f, 1);
    setting.DLIntensity = 0.7f;
    setting.DirectionalLight = &other;  // as set in the scene
    Frame();
    EXPECT_EQ(setting.DirectionalLight, &other);  // no "Directional Light": nothing changes
    EXPECT_FLOAT_EQ(otherLight.intensity, 1.0f);

    SceneObject& key = scene.CreateObject("Directional Light");
    Light& light = key.AddComponent<Light>();
    // The first setting has already had its frame without the named light; this new one has its
    // first frame once the light exists.
    LightSetting& second = scene.CreateObject("Room2").AddComponent<LightSetting>();
    second.DirectionalColor = Rgba(0.2f, 0.4f, 0.6f, 1);
    second.DLIntensity = 0.7f;
    second.AmbientColor = Rgba(1, 0, 0, 1);
    const Rgba ambientBefore = RenderSettings::Get().ambientColor;
    Frame();
    EXPECT_EQ(second.DirectionalLight, &key);
    EXPECT_FLOAT_EQ(light.intensity, 0.7f);
    EXPECT_EQ(light.color, Rgba(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(RenderSettings::Get().ambientColor, ambientBefore);  // the ambient is not applied
}

TEST_F(DressingTest, MaterialRandomizerPicksEachMaterialAboutEquallyOften) {
    SceneObject& single = WithRenderer("Single");
    // The smallest useful list: with one entry the pick can give just that material.
    single.AddComponent<MaterialRandomizer>().materials = {Material("Only", Rgba(0, 1, 0, 1))};
    constexpr int kObjects = 3000;
    for (int i = 0; i < kObjects; ++i)
        WithRenderer("Poster").AddComponent<MaterialRandomizer>().materials = {
            Material("A"), Material("B"), Material("C")};
    Frame();
    EXPECT_EQ(single.GetComponent<MeshRenderer>()->GetMaterial().GetName(), "Only");
    int counts[3] = {0, 0, 0};
    for (const auto& root : scene.GetRoots()) {
        // The root list also holds the object named Single, whose pick would distort the counts.
        if (root->GetName() != "Poster")
            continue;
        const auto* r = root->GetComponent<MaterialRandomizer>();
        // A fatal check, because the index is used as a subscript right after it.
        ASSERT_GE(r->GetChosenIndex(), 0);
        ++counts[r->GetChosenIndex()];
        // Ties the reported index to the material really shown: index 2 gives 'A' + 2, which is
        // "C".
        EXPECT_EQ(root->GetComponent<MeshRenderer>()->GetMaterial().GetName(),
                  std::string(1, char('A' + r->GetChosenIndex())));
    }
    // With 3000 objects and three materials the expected count is 1000, and the tolerance is 120,
    // so 880 to 1120 passes. The standard deviation of such a count is about 26, which leaves an
    // even pick plenty of room while a skewed one fails.
    for (int c : counts)
        EXPECT_NEAR(c, kObjects / 3, kObjects * 0.04);
}

TEST_F(DressingTest, RoomSkinColoursItsOwnMaterialFromTheList) {
    const std::vector<Rgba> colors = {Rgba(1, 0, 0, 1), Rgba(0, 1, 0, 1), Rgba(0, 0, 1, 1)};
    std::vector<int> seen(colors.size(), 0);
    std::vector<ChooseRoomSkin*> skins;
    for (int i = 0; i < 60; ++i) {
        // The starting grey is not in the colour list, so a wall that kept its own colour cannot
        // pass for one that chose.
        SceneObject& wall = WithRenderer("Wall", Rgba(0.5f, 0.5f, 0.5f, 1));
        ChooseRoomSkin& skin = wall.AddComponent<ChooseRoomSkin>();
        skin.WallColors = colors;
        skins.push_back(&skin);
    }
    // Its colour list stays empty. It is created after the walls, and its message is expected as
    // the last line of the log.
    SceneObject& bare = WithRenderer("Bare", Rgba(0.5f, 0.5f, 0.5f, 1));
    bare.AddComponent<ChooseRoomSkin>();
    Frame();
    for (ChooseRoomSkin* skin : skins) {
        const int i = skin->GetChosenIndex();
        ASSERT_GE(i, 0);
        ASSERT_LT(i, 3);
        ++seen[size_t(i)];
        EXPECT_EQ(skin->GetComponent<MeshRenderer>()->GetMaterial().GetColor("_Color"),
                  colors[size_t(i)]);
    }
    // Sixty walls over three colours give about 20 each. Under an even pick the chance that a
    // given colour never turns up is (2/3)^60, far below one in a billion.
    for (int n : seen)
        EXPECT_GT(n, 0);
    // No colours: it keeps its own and says so.
    EXPECT_EQ(bare.GetComponent<MeshRenderer>()->GetMaterial().GetColor(),
              Rgba(0.5f, 0.5f, 0.5f, 1));
    // -1 means that no colour was chosen, while the walls above report 0 to 2.
    EXPECT_EQ(bare.GetComponent<ChooseRoomSkin>()->GetChosenIndex(), -1);
    // Fatal, since back() on an empty vector is undefined.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().find("ChooseRoomSkin on 'Bare'"), std::string::npos);
}

TEST_F(DressingTest, ASignFacesTheWayTheCameraLooksFromTheNextFrameOn) {
    SceneObject& camObj = scene.CreateObject("Main Camera");
    Camera& cam = camObj.AddComponent<Camera>();
    cam.followVirtualCamera = false;
    SceneObject& sign = scene.CreateObject("TableSign");
    sign.GetTransform().SetPosition(Vec3(2, 0, 3));
    sign.AddComponent<LookAtCamera>();
    const Vec3 poses[] = {Vec3(12, 0, 0), Vec3(20, 75, 0), Vec3(-10, 200, 0)};
    for (const Vec3& euler : poses) {
        camObj.GetTransform().SetEulerAngles(euler);
        Frame();
        const Vec3 want = camObj.GetTransform().GetForward();
        const Vec3 got = sign.GetTransform().GetForward();
        // Both directions have length 1, so a dot product of 1 means they are the same. The sign
        // copies the direction of the view and does not turn towards the camera's position.
        EXPECT_NEAR(glm::dot(want, got), 1.0f, 1e-4f) << euler.y;
        // No roll: the sign's right stays level, its up as close to the world's as it can be.
        EXPECT_NEAR(sign.GetTransform().GetRight().y, 0.0f, 1e-4f) << euler.y;
        // An upside-down sign would have a level right vector too, so the sign of the up vector
        // rules that out.
        EXPECT_GT(sign.GetTransform().GetUp().y, 0.0f);
    }
}

TEST_F(DressingTest, AnObjectIsStartedByNameAndAMissingOneIsSaid) {
    SceneObject& pendulum = scene.CreateObject("ClockPendulum");
    Animation& anim = pendulum.AddComponent<Animation>();
    // The pendulum turns about z from 10 degrees to -10 in one second and back in the next. First
    // and last key are equal, so the loop has no jump.
    anim.clip.keys = {{0.0f, Vec3(0), Vec3(0, 0, 10), Vec3(1)},
                      {1.0f, Vec3(0), Vec3(0, 0, -10), Vec3(1)},
                      {2.0f, Vec3(0), Vec3(0, 0, 10), Vec3(1)}};
    ActivateOtherObject& starter =
        scene.CreateObject("WallClock").AddComponent<ActivateOtherObject>();
    starter.WhatToFind = "ClockPendulum";
    // A name that matches nothing must produce a message and leave the other starter working in
    // the same frame.
    scene.CreateObject("Broken").AddComponent<ActivateOtherObject>().WhatToFind = "NoSuchThing";
    EXPECT_FALSE(anim.IsPlaying());
    for (int i = 0; i < 60; ++i)  // one second: the far end of the swing
        Frame();
    EXPECT_EQ(starter.anim, &anim);
    EXPECT_TRUE(anim.IsPlaying());
    EXPECT_NEAR(pendulum.GetTransform().GetLocalEulerAngles().z, 350.0f, 0.5f);  // -10
    // Together with the first 60 frames this is 3.5 s, well past the last key at 2 s, so a clip
    // that played once would have ended.
    for (int i = 0; i < 150; ++i)  // 2.5 s later it is still swinging: the clip loops
        Frame();
    EXPECT_TRUE(anim.IsPlaying());
    bool said = false;
    for (const auto& line : log.lines)
        said = said || line.find("no object named 'NoSuchThing'") != std::string::npos;
    EXPECT_TRUE(said);
}

// A listener that records what reaches it. A callback is a pair of an untyped object pointer and a
// plain function, so the handlers are static and cast self back to Calls. The object must stay at
// the same address while it is registered.
struct Calls {
    std::vector<Collider*> entered;
    int contacts = 0;
    static void Enter(void* self, Collider& other) {
        static_cast<Calls*>(self)->entered.push_back(&other);
    }
    static void Contact(void* self, const CollisionContact&) {
        ++static_cast<Calls*>(self)->contacts;
    }
};

TEST_F(DressingTest, CatcherForwardsTriggersToEachCallbackAsOftenAsItWasAdded) {
    SceneObject& pot = scene.CreateObject("PlantPot");
    BoxCollider& trigger = pot.AddComponent<BoxCollider>();
    trigger.isTrigger = true;
    CollisionCatcher& catcher = pot.AddComponent<CollisionCatcher>();
    Calls a, b;
    catcher.AddTriggerEnter({&a, &Calls::Enter});
    catcher.AddTriggerEnter({&a, &Calls::Enter});
    catcher.AddTriggerEnter({&b, &Calls::Enter});
    // Removal takes out one matching entry, not every equal one: three were added, two of them for
    // a, so one for a and one for b remain.
    catcher.RemoveTriggerEnter({&a, &Calls::Enter});
    catcher.RemoveTriggerExit({&a, &Calls::Enter});  // never added: nothing happens
    EXPECT_EQ(catcher.TriggerEnter.GetCount(), 2u);

    SceneObject& ball = scene.CreateObject("Ball");
    ball.GetTransform().SetPosition(Vec3(5, 0, 0));
    BoxCollider& ballBox = ball.AddComponent<BoxCollider>();
    ball.AddComponent<Rigidbody>();
    Physics::Step(Time::kFixedDeltaTime);
    // The ball is still 5 units away, so the step finds no overlap with the trigger.
    EXPECT_TRUE(a.entered.empty());
    ball.GetTransform().SetPosition(Vec3(0.2f, 0, 0));
    Physics::Step(Time::kFixedDeltaTime);
    // Exactly one entry is expected. A second one would mean that the removed duplicate was still
    // being called.
    EXPECT_EQ(a.entered, std::vector<Collider*>{&ballBox});
    EXPECT_EQ(b.entered, std::vector<Collider*>{&ballBox});
    EXPECT_EQ(catcher.CollisionEnter.GetCount(), 0u);  // an empty signal is not invoked
}

TEST_F(DressingTest, CatcherAddsAndRemovesFromManyThreadsWithoutLosingAChange) {
    SceneObject& obj = scene.CreateObject("Catcher");
    CollisionCatcher& catcher = obj.AddComponent<CollisionCatcher>();
    constexpr int kThreads = 4, kEach = 500;
    // Sized once up front, so the addresses handed to the catcher stay valid. Each thread works on
    // its own block of 500: thread 1 with i = 2 uses listener 502.
    std::vector<Calls> listeners(kThreads * kEach);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                catcher.AddCollisionStay({&listeners[size_t(t * kEach + i)], &Calls::Contact});
            // Takes back the even entries while other threads are still adding. The block size is
            // even, so an even i is also an even index in the whole vector, which the last loop
            // relies on.
            for (int i = 0; i < kEach; i += 2)
                catcher.RemoveCollisionStay({&listeners[size_t(t * kEach + i)], &Calls::Contact});
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(catcher.CollisionStay.GetCount(), size_t(kThreads * kEach / 2));
    // Invoked after the threads are joined, so the plain contact counters are touched by one
    // thread. Of 2000 callbacks 1000 remain, and each odd listener must be called exactly once.
    catcher.CollisionStay.Invoke({});
    for (size_t i = 0; i < listeners.size(); ++i)
        EXPECT_EQ(listeners[i].contacts, i % 2 == 1 ? 1 : 0) << i;
}

}  // namespace
}  // namespace Kelvara
