/*
 * Places colliders in a scene, sends rays and swept spheres at them through the static Physics
 * queries, and compares collider, distance, point and normal with values worked out by hand. The
 * fixture builds an object with its pose and one collider, and the queries must see it, and later
 * changes to it, without a physics step. Mesh tests also swap or edit the mesh and read the build
 * and refit counters to tell which path was taken. Since the physics world is shared between
 * tests, teardown checks that no collider is left in it.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/geom/mesh.h"
#include "engine/scene/scene.h"

namespace Kelvara {
namespace {

// The tolerance applies to each component by itself, not to the length of the difference.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A unit cube around the origin, 12 triangles.
std::shared_ptr<Mesh> MakeCube(float half = 0.5f) {
    auto mesh = std::make_shared<Mesh>("cube");
    std::vector<Vec3> p;
    // The three low bits of i pick the signs of x, y and z: i = 5 sets bits 0 and 2 and gives
    // (half, -half, half). The index list below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        p.push_back(Vec3(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half));
    mesh->SetPositions(p);
    mesh->SetSubMeshCount(1);
    // Two triangles for each side, in the corner numbers from the loop: the first pair uses
    // corners 0 to 3, which have bit 2 clear and so form the -z side.
    mesh->SetIndices(0, {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5});
    return mesh;
}

// One square in the plane z = depth, facing -z, split over two sub-meshes.
std::shared_ptr<Mesh> MakeWall(float depth, float half = 1.0f) {
    auto mesh = std::make_shared<Mesh>("wall");
    mesh->SetPositions(
        {{-half, -half, depth}, {half, -half, depth}, {half, half, depth}, {-half, half, depth}});
    mesh->SetSubMeshCount(2);
    // The square is cut along the diagonal from corner 0 to corner 2. This half covers x > y and
    // the next one x < y, so a test can aim at one sub-mesh by its choice of x and y.
    mesh->SetIndices(0, {0, 2, 1});
    mesh->SetIndices(1, {0, 3, 2});
    return mesh;
}

class PhysicsTest : public ::testing::Test {
protected:
    void TearDown() override {
        scene.TearDown();
        // Everything that registered has left the world again.
        EXPECT_EQ(Physics::GetColliderCount(), 0u);
    }

    // The pose is set before the collider is added, so the collider joins an object that is
    // already in place. The scene owns the result; the reference is good until the object is
    // flushed or the scene torn down.
    template <class T>
    T& Make(const std::string& name, Vec3 position, Vec3 euler = Vec3(0), Vec3 scale = Vec3(1)) {
        SceneObject& obj = scene.CreateObject(name);
        obj.GetTransform().SetPosition(position);
        obj.GetTransform().SetEulerAngles(euler);
        obj.GetTransform().SetLocalScale(scale);
        return obj.AddComponent<T>();
    }

    Scene scene;
};

TEST_F(PhysicsTest, RaysMeetTurnedAndScaledBoxesAndSpheres) {
    // Turned a quarter about y and stretched along its own x: it lies along world z, 4..6.
    auto& box = Make<BoxCollider>("box", {0, 0, 5}, {0, 90, 0}, {2, 1, 1});
    // Scale 3 on one axis: the sphere grows to radius 1.5 (largest axis).
    auto& ball = Make<SphereCollider>("ball", {4, 0, 0}, {0, 0, 0}, {1, 3, 1});
    RaycastHit hit;
    // The direction has length 2, yet the distance is expected in world units: the box centre at 5
    // less its stretched half length of 1 gives 4.
    ASSERT_TRUE(Physics::Raycast(Vec3(0.2f, 0.3f, 0), Vec3(0, 0, 2), hit));
    EXPECT_EQ(hit.collider, &box);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    ExpectNear(hit.point, {0.2f, 0.3f, 4});
    ExpectNear(hit.normal, {0, 0, -1});

    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {1, 0, 0}}, hit));
    EXPECT_EQ(hit.collider, &ball);
    // Centre at x = 4 less the radius of 1.5.
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    ExpectNear(hit.normal, {-1, 0, 0});

    // Past the box's side and beyond maxDistance.
    EXPECT_FALSE(Physics::Raycast(Vec3(0.6f, 0, 0), Vec3(0, 0, 1), hit));
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit, 3.9f));
    // Starting inside a box is no hit on it.
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 0, 5), Vec3(0, 0, 1), hit));

    // The scaled half extents (1, 0.5, 0.5) swap x and z under the quarter turn, giving 0.5 on x
    // and 1 on z.
    ExpectNear(box.GetBounds().GetMin(), {-0.5f, -0.5f, 4});
    ExpectNear(box.GetBounds().GetMax(), {0.5f, 0.5f, 6});
    ExpectNear(ball.GetBounds().extents, {1.5f, 1.5f, 1.5f});
}

TEST_F(PhysicsTest, TurnedScaledMeshIsHitWhereItsFaceIs) {
    auto& col = Make<MeshCollider>("head", {1, 2, 10}, {10, 30, 5}, {2, 1, 3});
    col.SetMesh(MakeCube());
    const Transform& t = col.GetTransform();
    // Aim at a known point of the cube's -z face, in world space through the scene's own
    // transform, and from outside that face.
    for (int pose = 0; pose < 2; ++pose) {
        // The second pose changes only the transform, after the mesh was set and already queried.
        // The collider has to follow it without another SetMesh; t refers to the live transform,
        // so the expected values move along.
        if (pose == 1)
            col.GetTransform().SetEulerAngles({-20, 75, 0});  // the head turns
        // Local z = -0.5 lies on the cube's face, and x and y are off centre so that a mix-up of
        // axes would show.
        Vec3 target = t.TransformPoint({0.2f, -0.1f, -0.5f});
        Vec3 dir = glm::normalize(t.TransformVector({0.1f, 0.2f, 1.0f}));
        // Crossing two edges already taken to world space stays perpendicular to the face under
        // uneven scale, and does not depend on the collider's own normal code.
        Vec3 faceNormal =
            glm::normalize(glm::cross(t.TransformVector({0, 1, 0}), t.TransformVector({1, 0, 0})));
        // The reported normal is expected to face the ray's origin, so the sign is settled by the
        // ray and not by the order of the cross product.
        if (glm::dot(faceNormal, dir) > 0)
            faceNormal = -faceNormal;
        RaycastHit hit;
        // The start is 7 units back along a unit direction, which makes 7 the expected distance.
        ASSERT_TRUE(Physics::Raycast(target - dir * 7.0f, dir, hit)) << "pose " << pose;
        EXPECT_EQ(hit.collider, &col);
        ExpectNear(hit.point, target);
        EXPECT_NEAR(hit.distance, 7.0f, 1e-4f);
        ExpectNear(hit.normal, faceNormal);
        // From the far side the ray leaves through the other faces: still the nearest one.
        ASSERT_TRUE(Physics::Raycast(target + dir * 20.0f, -dir, hit));
        // The target is 20 units along this ray, but the ray enters the cube through another face
        // before that, so a nearest hit must be shorter.
        EXPECT_LT(hit.distance, 20.0f);
        EXPECT_LT(glm::dot(hit.normal, -dir), 0.0f);
    }
}

TEST_F(PhysicsTest, ClosestOfSeveralAndAllOfThem) {
    // Created farthest first, so returning colliders in creation order would fail. Along the ray
    // they lie at 8.5 (far), 2.5 (near) and 6 (mid).
    auto& far = Make<BoxCollider>("far", {0, 0, 9});
    auto& near = Make<SphereCollider>("near", {0, 0, 3});
    auto& mid = Make<MeshCollider>("mid", {0, 0, 0});
    mid.SetMesh(MakeWall(6));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider, &near);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-5f);

    std::vector<RaycastHit> hits;
    ASSERT_EQ(Physics::RaycastAll(Ray{{0, 0, 0}, {0, 0, 1}}, hits), 3u);
    EXPECT_EQ(hits[0].collider, &near);
    EXPECT_EQ(hits[1].collider, &mid);
    EXPECT_NEAR(hits[1].distance, 6.0f, 1e-5f);
    EXPECT_EQ(hits[2].collider, &far);
    // Within 5 units there is just the sphere at 2.5. The vector still holds three hits from the
    // call before, which must not be counted again.
    EXPECT_EQ(Physics::RaycastAll(Ray{{0, 0, 0}, {0, 0, 1}}, hits, 5.0f), 1u);
}

TEST_F(PhysicsTest, LayerMasksLeaveOtherLayersOut) {
    auto& face = Make<BoxCollider>("face", {0, 0, 3});
    face.GetGameObject().SetLayer(Layers::Face);
    auto& placed = Make<BoxCollider>("placed", {0, 0, 6});
    placed.GetGameObject().SetLayer(Layers::PlacedItem);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit, 200, Layers::GetMask({"Face"})));
    EXPECT_EQ(hit.collider, &face);
    // The box on the Face layer stands in front, so this passes only if the mask is applied before
    // the nearest hit is chosen.
    ASSERT_TRUE(
        Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit, 200, Layers::GetMask({"PlacedItem"})));
    EXPECT_EQ(hit.collider, &placed);
    ASSERT_TRUE(Physics::SphereCast(Vec3(0), 0.1f, Vec3(0, 0, 1), hit, 200,
                                    Layers::GetMask({"PlacedItem"})));
    EXPECT_EQ(hit.collider, &placed);
    EXPECT_FALSE(
        Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit, 200, Layers::GetMask({"Placeable"})));
    // An empty mask matches no layer; it is not shorthand for all of them.
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit, 200, 0));
}

TEST_F(PhysicsTest, CollidersOutOfTheWorldAreNotHit) {
    struct Case {
        const char* name;
        void (*leave)(Scene&, Collider&);
        // Null where leaving is final. The loop then skips both the return and its own Destroy.
        void (*comeBack)(Scene&, Collider&);
    };
    const Case cases[] = {
        {"disabled", [](Scene&, Collider& c) { c.SetEnabled(false); },
         [](Scene&, Collider& c) { c.SetEnabled(true); }},
        {"object inactive", [](Scene&, Collider& c) { c.GetGameObject().SetActive(false); },
         [](Scene&, Collider& c) { c.GetGameObject().SetActive(true); }},
        {"destroyed", [](Scene& s, Collider& c) { s.Destroy(c.GetGameObject()); }, nullptr},
    };
    for (const Case& c : cases) {
        auto& box = Make<BoxCollider>(c.name, {0, 0, 3});
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit)) << c.name;
        c.leave(scene, box);
        EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit)) << c.name;
        // The collider's own Raycast must refuse too, not just the query over the world. The
        // reference is still usable in the destroyed case because the flush comes later.
        EXPECT_FALSE(box.Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100)) << c.name;
        if (c.comeBack) {
            c.comeBack(scene, box);
            EXPECT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit)) << c.name;
            scene.Destroy(box.GetGameObject());
        }
        // Frees the object before the next case puts its box at the same spot, where a leftover
        // would be hit instead. From here on, box must not be used.
        scene.FlushDestroyed(0);
        EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit)) << c.name;
    }
    EXPECT_EQ(Physics::GetColliderCount(), 0u);
}

TEST_F(PhysicsTest, TriggersAreHitUnlessQueriesSkipThem) {
    auto& zone = Make<BoxCollider>("zone", {0, 0, 3});
    zone.isTrigger = true;
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    Physics::SetQueriesHitTriggers(false);
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    // The setting is global and would leak into later tests. The checks above are EXPECT and not
    // ASSERT so that this line is reached even when one fails.
    Physics::SetQueriesHitTriggers(true);
}

TEST_F(PhysicsTest, SphereCastsTouchBoxesSpheresAndMeshes) {
    struct Case {
        const char* name;
        Vec3 origin, dir;
        float distance;
        Vec3 point;
    };
    auto& box = Make<BoxCollider>("box", {0, 0, 5}, {0, 0, 0}, {2, 2, 2});  // faces at z 4
    auto& ball = Make<SphereCollider>("ball", {5, 0, 0});                   // surface at x 4.5
    auto& head = Make<MeshCollider>("head", {0, 5, 0}, {0, 0, 0}, {2, 2, 3});
    head.SetMesh(MakeCube());  // bottom face at y 4, x within 1, z within 1.5
    // A face is touched one radius early, 4 - 0.1 = 3.9. In the edge rows the centre passes 0.05
    // beside the edge, so it stops sqrt(0.1² - 0.05²) = 0.087 short of it, at about 3.913, and the
    // contact point is on the edge.
    const Case cases[] = {
        {"box face", {0.3f, 0.2f, 0}, {0, 0, 1}, 3.9f, {0.3f, 0.2f, 4}},
        {"sphere", {0, 0, 0}, {1, 0, 0}, 4.4f, {4.5f, 0, 0}},
        {"mesh face", {0.5f, 0, 0.2f}, {0, 1, 0}, 3.9f, {0.5f, 4, 0.2f}},
        {"mesh edge", {0, 0, 1.55f}, {0, 1, 0}, 4.0f - std::sqrt(0.01f - 0.0025f), {0, 4, 1.5f}},
        // Grazing the box's top edge from the side: the edge is at y = 1, the cast 0.05 above.
        {"box edge", {0, 1.05f, 0}, {0, 0, 1}, 4.0f - std::sqrt(0.01f - 0.0025f), {0, 1, 4}},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::SphereCast(c.origin, 0.1f, c.dir, hit, 10.0f)) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.name;
        ExpectNear(hit.point, c.point);
        // Ties distance and point together: at the moment of contact the sphere's centre is
        // exactly one radius from the point.
        EXPECT_NEAR(glm::length(c.origin + c.dir * hit.distance - hit.point), 0.1f, 1e-4f)
            << c.name;
    }
    RaycastHit hit;
    EXPECT_FALSE(Physics::SphereCast(Vec3(0.3f, 0.2f, 0), 0.1f, Vec3(0, 0, 1), hit, 3.8f));
    // Starting inside the box: it is not reported.
    EXPECT_FALSE(Physics::SphereCast(Vec3(0, 0, 5), 0.1f, Vec3(0, 0, 1), hit, 3.0f));
    (void)box;
    (void)ball;
}

TEST_F(PhysicsTest, MeshColliderAnswersForItsNewMesh) {
    auto& col = Make<MeshCollider>("view", {0, 0, 0});
    auto first = MakeWall(5);
    col.SetMesh(first);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0.2f, 0.1f, 0), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-5f);
    EXPECT_EQ(col.GetBuildCount(), 1u);

    // The mesh is edited in place (a sculpting stroke): same triangles, so a refit.
    for (Vec3& p : first->EditPositions())
        p.z = 4.0f;
    // No SetMesh follows the edit above; the query itself has to notice that the positions
    // changed.
    ASSERT_TRUE(Physics::Raycast(Vec3(0.2f, 0.1f, 0), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-5f);
    EXPECT_EQ(col.GetRefitCount(), 1u);
    EXPECT_NEAR(col.GetBounds().GetMax().z, 4.0f, 1e-5f);

    // A different mesh with different triangles: rebuilt, and the old one is not hit.
    auto second = MakeCube(2.0f);
    col.SetMesh(second);
    ASSERT_TRUE(Physics::Raycast(Vec3(0.2f, 0.1f, -10), Vec3(0, 0, 1), hit));
    // The cube's near face is at z = -2, 8 units from the start at -10.
    EXPECT_NEAR(hit.distance, 8.0f, 1e-5f);
    EXPECT_EQ(col.GetBuildCount(), 2u);
    // Starts behind the cube, which ends at z = 2, and in front of the old wall at z = 4. A hit
    // here could come only from triangles of the replaced mesh.
    ASSERT_TRUE(Physics::Raycast(Vec3(0.2f, 0.1f, 3), Vec3(0, 0, 1), hit) == false);

    // Handing over an edited copy with the same triangles refits rather than rebuilds.
    auto third = std::make_shared<Mesh>(*second);
    for (Vec3& p : third->EditPositions())
        p *= 0.5f;
    col.SetMesh(third);
    // The halved cube has its near face at z = -1, so the distance grows to 9, while the build
    // count stays at 2.
    ASSERT_TRUE(Physics::Raycast(Vec3(0.2f, 0.1f, -10), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-5f);
    EXPECT_EQ(col.GetBuildCount(), 2u);

    // A clone (a template copy) answers on its own pose and does not disturb the original.
    SceneObject& copy = scene.Instantiate(col.GetGameObject(), Vec3(0, 0, 100), kIdentityQuat);
    auto* copyCol = copy.GetComponent<MeshCollider>();
    ASSERT_NE(copyCol, nullptr);
    ASSERT_TRUE(Physics::Raycast(Vec3(0.2f, 0.1f, 50), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider, copyCol);
    // The clone sits at z = 100 with its near face at 99, 49 units from the start at 50.
    EXPECT_NEAR(hit.distance, 49.0f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast(Vec3(0.2f, 0.1f, -10), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider, &col);

    // Stretched well out of its first shape (a head sculpted from the ball) it still refits.
    auto stretched = std::make_shared<Mesh>(*second);
    for (Vec3& p : stretched->EditPositions())
        p.x *= 3.0f;
    col.SetMesh(stretched);
    // x = 2.5 lies outside the unstretched cube, which ends at 2, and inside the stretched one,
    // which ends at 6. Boxes not grown by the refit would miss it.
    ASSERT_TRUE(Physics::Raycast(Vec3(2.5f, 0.1f, -10), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-5f);
    EXPECT_EQ(col.GetBuildCount(), 2u);
}

TEST_F(PhysicsTest, DegenerateInputIsNoHitAndNoCrash) {
    auto& box = Make<BoxCollider>("box", {0, 0, 3});
    auto& empty = Make<MeshCollider>("empty", {0, 0, 6});
    empty.SetMesh(std::make_shared<Mesh>("nothing"));
    auto& none = Make<MeshCollider>("no mesh", {0, 0, 7});
    auto& flat = Make<BoxCollider>("flat", {0, 0, -3}, {0, 0, 0}, {1, 0, 1});  // scaled flat
    const float nan = std::nanf("");
    const float inf = Physics::kInfinity;
    RaycastHit hit;
    // A marker value, so that the check after the failed queries can tell whether any of them
    // wrote to the hit.
    hit.distance = 123;
    // A zero direction has no unit vector; dividing by its length would spread NaN through the
    // query.
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0), hit));
    EXPECT_FALSE(Physics::Raycast(Vec3(nan, 0, 0), Vec3(0, 0, 1), hit));
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, nan, 1), hit));
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, inf, 1), hit));
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit, nan));
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit, -1));
    EXPECT_FALSE(Physics::SphereCast(Vec3(0), nan, Vec3(0, 0, 1), hit));
    EXPECT_FALSE(Physics::SphereCast(Vec3(0), -0.1f, Vec3(0, 0, 1), hit));
    EXPECT_FALSE(Physics::SphereCast(Vec3(0), 0.1f, Vec3(0), hit));
    EXPECT_EQ(hit.distance, 123);  // a miss leaves the hit alone
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 0, -10), Vec3(0, 0, 1), hit, 6.5f));  // flat box
    EXPECT_TRUE(Physics::SphereCast(Vec3(0), 0.0f, Vec3(0, 0, 1), hit));        // radius 0: a ray
    EXPECT_EQ(hit.collider, &box);

    // Past the box: the empty mesh and the collider with no mesh are not there.
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 0, 5), Vec3(0, 0, 1), hit));
    // The sphere spans z = 4.5 to 5.5, already past the box that ends at 3.5, so just the two
    // colliders without triangles lie ahead.
    EXPECT_FALSE(Physics::SphereCast(Vec3(0, 0, 5), 0.5f, Vec3(0, 0, 1), hit));
    // With no triangles the bounds shrink to a point at the object's position, not at the world
    // origin.
    ExpectNear(empty.GetBounds().center, {0, 0, 6});
    ExpectNear(none.GetBounds().extents, {0, 0, 0});
    EXPECT_TRUE(Physics::Raycast(Vec3(0, 0, -1), Vec3(0, 0, 1), hit));
    (void)flat;
}

TEST_F(PhysicsTest, BrokenMeshDataIsLoggedAndLeftOut) {
    std::vector<std::string> lines;
    Log::SetQuiet(true);
    // Captures lines by reference, so the listener has to be removed before this test returns. It
    // must still be called while the log is quiet, or the count at the end would be 0.
    int listener = Log::AddListener([&](std::string_view l) { lines.emplace_back(l); });
    auto mesh = MakeWall(5);
    auto positions = mesh->GetPositions();
    // Corner 3 is used by the second triangle alone, so the first one stays intact and must still
    // be hit.
    positions[3] = Vec3(std::nanf(""), 0, 5);  // poisons the second triangle
    mesh->SetPositions(positions);
    auto& col = Make<MeshCollider>("view", {0, 0, 0});
    col.SetMesh(mesh);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(Vec3(0.5f, -0.5f, 0), Vec3(0, 0, 1), hit));   // first triangle
    EXPECT_FALSE(Physics::Raycast(Vec3(-0.5f, 0.5f, 0), Vec3(0, 0, 1), hit));  // poisoned one
    // A single NaN corner taken into the bounds could make them useless for every query, so the
    // corner has to be left out there as well.
    EXPECT_TRUE(std::isfinite(col.GetBounds().GetSize().x));
    Log::RemoveListener(listener);
    Log::SetQuiet(false);
    // Two queries and a bounds read still give one line: the problem is reported once, not on each
    // use.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("physics: mesh 'wall' on 'view'"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("1 with non-finite corners"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace Kelvara
