// The face view templates: what the catalogue's entries build, that clones own their parts,
// that the lump rounds into a ball, and that the head sits where the camera looks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/resources.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/geom/mesh_deform.h"
#include "engine/geom/paint.h"
#include "engine/physics/physics.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "game/assembly/face_view_templates.h"
#include "game/data/catalogue.h"
#include "game/data/level.h"
#include "game/head/face.h"

namespace Kelvara {
namespace {

// Builds face view templates from JSON, both the catalogue's own entries and short inline ones,
// and inspects the components that come out. Build gives the caller ownership of the template's
// root, or null when BuildFaceViewTemplate refuses the entry, and copies the message out if a
// string was passed. From there a test clones the root into a scene, deforms its mesh in place,
// loads it through a level's Face or projects its bounds through a camera.
std::unique_ptr<SceneObject> Build(const std::string& json, std::string* errorOut = nullptr) {
    auto root = SceneObject::CreateTemplate("Face");
    std::string error;
    const bool ok = BuildFaceViewTemplate(*root, Json::Value::parse(json), error);
    if (errorOut)
        *errorOut = error;
    return ok ? std::move(root) : nullptr;
}

// Spread of the vertices' distances from the mesh's centre, relative to their mean.
float RadiusSpread(const Mesh& mesh) {
    // The centre of the bounds, not the mean of the vertices, so a denser patch of vertices on one
    // side does not pull it over.
    const Vec3 c = mesh.GetBounds().center;
    float lo = 1e9f, hi = 0, sum = 0;
    for (const Vec3& p : mesh.GetPositions()) {
        const float r = glm::distance(p, c);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
        sum += r;
    }
    // A ratio, so the head's size drops out: a perfect ball gives 0, while a cube reaching from 1
    // at the face centres to 1.73 at the corners gives at least 0.42. The mesh must have vertices,
    // or this divides zero by zero.
    return (hi - lo) / (sum / float(mesh.GetVertexCount()));
}

TEST(FaceViewTemplates, TheCataloguesViewsBuildWithTheirParts) {
    std::string error;
    auto json = Json::ReadFile(Resources::AssetsRoot() / "catalogue.json", &error);
    ASSERT_TRUE(json) << error;
    // Only the face views: the other kinds are not this test's business.
    Json::Value views = Json::Value::object();
    views["templates"] = Json::Value::array();
    for (const auto& t : (*json)["templates"])
        if (t.value("kind", "") == "faceView")
            views["templates"].push_back(t);
    // The exact count guards the loop below, which would pass without checking anything if the
    // filter matched nothing. A face view added to the catalogue has to be counted here too.
    ASSERT_EQ(views["templates"].size(), 3u);
    for (const auto& t : views["templates"]) {
        auto root = SceneObject::CreateTemplate(t["name"].get<std::string>());
        // Asserted, not expected: the lines below dereference what a successful build attaches.
        ASSERT_TRUE(BuildFaceViewTemplate(*root, t, error)) << error;
        FaceView* view = root->GetComponent<FaceView>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(root->GetLayer(), Layers::Face);
        EXPECT_NE(view->filter, nullptr);
        EXPECT_NE(view->rend, nullptr);
        const std::string stage = t["stage"];
        if (stage == "box") {
            EXPECT_NE(view->_spherify, nullptr);
            EXPECT_NE(view->modObj, nullptr);
        } else if (stage == "sculpt") {
            ASSERT_NE(view->ffd3X3X3, nullptr);
            EXPECT_EQ(view->_spherify->GetPercentage(), 0.0f);  // it must not round twice
            ASSERT_EQ(view->deformationPoints.size(), t["deformationPoints"].size());
            for (FaceDeformationPoint* p : view->deformationPoints) {
                SceneObject& obj = p->GetGameObject();
                // The name comes from the lattice index, not from the place in the list: index 4
                // gives DeformationPoint4.
                EXPECT_EQ(obj.GetName(), "DeformationPoint" + std::to_string(p->index));
                EXPECT_EQ(obj.GetLayer(), Layers::DeformationPoints);
                // Points start hidden in the template. The step change switches on those that have
                // a target in the level.
                EXPECT_FALSE(obj.IsActiveSelf());
                // The same 0.3 is the full size that points must return to after the others shrink
                // for a grab.
                EXPECT_EQ(obj.GetTransform().GetLocalScale(), Vec3(0.3f));
                EXPECT_NE(obj.GetComponent<SphereCollider>(), nullptr);
                ASSERT_NE(p->targetPointRend, nullptr);
                EXPECT_NE(p->rend, nullptr);
                EXPECT_NE(p->connectEffect, nullptr);
                EXPECT_FALSE(p->pointsToMoveIndexes.empty());
            }
        } else {
            ASSERT_NE(view->meshCol, nullptr);
            // Pointer equality: the collider and the filter hold one mesh object, so rays meet the
            // shape that is drawn.
            EXPECT_EQ(view->meshCol->GetMesh(), view->filter->GetSharedMesh());
            EXPECT_NE(view->painCounter, nullptr);
            EXPECT_NE(root->GetComponent<Paintable>(), nullptr);
        }
    }
}

TEST(FaceViewTemplates, AnInstantiatedViewWorksOnItsOwnParts) {
    Scene scene;
    for (const char* json :
         {R"({"stage":"box","spherify":30})",
          R"({"stage":"sculpt","deformationPoints":[{"index":4}]})", R"({"stage":"paint"})"}) {
        auto t = Build(json);
        ASSERT_NE(t, nullptr);
        SceneObject& clone = scene.Instantiate(*t);
        FaceView& view = *clone.GetComponent<FaceView>();
        const FaceView& original = *t->GetComponent<FaceView>();
        // Each pointer is compared with the clone's own component, so the six lines serve all
        // three stages: where a stage lacks the part, both sides are null. A pointer copied as it
        // stood would still lead into the template and fail here.
        EXPECT_EQ(view.filter, clone.GetComponent<MeshFilter>()) << json;
        EXPECT_EQ(view.modObj, clone.GetComponent<ModifyObject>()) << json;
        EXPECT_EQ(view._spherify, clone.GetComponent<SpherifyModifier>()) << json;
        EXPECT_EQ(view.ffd3X3X3, clone.GetComponent<FfdModifier>()) << json;
        EXPECT_EQ(view.meshCol, clone.GetComponent<MeshCollider>()) << json;
        EXPECT_EQ(view.painCounter, clone.GetComponent<PaintCounter>()) << json;
        if (view.modObj != nullptr) {
            EXPECT_NE(view.modObj, original.modObj);
            // The modifier must write into the very mesh the clone's filter shows, or deforming
            // the clone would change nothing on screen.
            EXPECT_EQ(view.modObj->GetWorkingMesh(), view.filter->GetSharedMesh()) << json;
            // Values are carried over even though the parts are separate; the box entry's 30 makes
            // this more than a comparison of defaults.
            EXPECT_EQ(view._spherify->GetPercentage(), original._spherify->GetPercentage());
        }
        for (FaceDeformationPoint* p : view.deformationPoints)
            EXPECT_EQ(&p->GetGameObject().GetTransform().GetParent()->GetGameObject(), &clone);
        // None of the three entries gives a position, so this is the default one, kept through
        // cloning.
        EXPECT_EQ(clone.GetTransform().GetPosition(), kHeadPosition);
    }
    scene.TearDown();
}

TEST(FaceViewTemplates, TheLumpRoundsIntoABallAtOneHundred) {
    auto t = Build(R"({"stage":"box"})");
    ASSERT_NE(t, nullptr);
    FaceView& view = *t->GetComponent<FaceView>();
    const float boxSpread = RadiusSpread(*view.filter->GetMesh());
    view._spherify->SetPercentage(100);
    // No frames run here, so the new percentage reaches the vertices only through this explicit
    // call.
    view.modObj->Apply();
    const float ballSpread = RadiusSpread(*view.filter->GetMesh());
    EXPECT_GT(boxSpread, 0.2f);  // a box: corners well out of the ball
    EXPECT_LT(ballSpread, 0.01f);
}

TEST(FaceViewTemplates, BadEntriesNameWhatIsWrong) {
    struct Case {
        const char* json;
        // A part of the expected message. The size case stops before the range, so its limits can
        // change without touching this table.
        const char* error;
    } cases[] = {
        {R"({"stage":"lump"})", "\"stage\" must be box, sculpt or paint"},
        {R"({"stage":"box","spherify":200})", "\"spherify\" must be a number from -50 to 170"},
        {R"({"stage":"box","size":0})", "\"size\" must be a number from"},
        {R"({"stage":"box","position":[0,1]})", "\"position\" must be [x, y, z]"},
        {R"({"stage":"box","deformationPoints":[]})", "only the sculpt stage"},
        {R"({"stage":"sculpt","deformationPoints":[{"index":27}]})",
         "deformation point 0: \"index\" must be a lattice point 0..26"},
        {R"({"stage":"sculpt","deformationPoints":[{"index":3},{"index":3}]})",
         "deformation point 1: a second point on lattice point 3"},
        {R"({"stage":"sculpt","deformationPoints":[{"index":3,"pointsToMoveIndexes":[30]}]})",
         "\"pointsToMoveIndexes\" must hold lattice points 0..26"},
    };
    // The number in "deformation point 1" is the entry's place in the list, counted from 0, while
    // the index is a lattice point. A 3x3x3 lattice has 27 points, so 27 is the first index out of
    // range.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Build(c.json, &error), nullptr) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " -> " << error;
    }
}

// A level's painted head is loaded level after level from one template: its collision tree is
// built once, and each copy answers rays from where it stands.
TEST(FaceViewTemplates, EveryLevelsHeadSharesTheTemplatesCollisionTree) {
    auto t = Build(R"({"stage":"paint"})");
    ASSERT_NE(t, nullptr);
    Level level;
    level.steps.resize(1);
    // A plain pointer: the step does not own the template, so t has to outlive each Face made from
    // the level.
    level.steps[0].facePrefab = t.get();
    const MeshCollider& original = *t->GetComponent<MeshCollider>();
    for (int load = 0; load < 3; ++load) {
        Scene scene;
        Face face(level, &scene);
        ASSERT_EQ(face.Views.size(), 1u);
        FaceView& view = *face.Views[0];
        // The copies stand 0, 1 and 2 units to the side, and the ray starts 5 units in front of
        // each, so the shared tree has to be read through the copy's own transform.
        view.GetTransform().SetPosition(kHeadPosition + Vec3(float(load), 0, 0));
        RaycastHit hit;
        EXPECT_TRUE(Physics::Raycast(view.GetTransform().GetPosition() + Vec3(0, 0, -5),
                                     Vec3(0, 0, 1), hit))
            << "load " << load;
        EXPECT_EQ(hit.collider, view.meshCol) << "load " << load;
        // A second build for any copy would raise one of these two counts. Both stay at 1 through
        // all three loads.
        EXPECT_EQ(view.meshCol->GetBuildCount(), 1u) << "load " << load;
        EXPECT_EQ(original.GetBuildCount(), 1u) << "load " << load;
        scene.TearDown();
    }
}

TEST(FaceViewTemplates, TheHeadFillsTheMiddleOfAPortraitScreenAtTheFlightsEnd) {
    Scene scene;
    SceneObject& camObj = scene.CreateObject("Main Camera");
    Camera& cam = camObj.AddComponent<Camera>();
    cam.fieldOfView = 52;  // as assets/catalogue.json sets the scene's camera
    camObj.GetTransform().SetPosition(Vec3(0, -0.4f, -6.83f));
    // Passed to the projection explicitly, so the result does not depend on the current screen
    // size.
    const Vec2 screen(1080, 1920);
    auto t = Build(R"({"stage":"box"})");
    const Bounds b = t->GetComponent<FaceView>()->filter->GetMesh()->GetBounds();
    float top = 0, bottom = 1e9f, left = 1e9f, right = 0;
    // The three bits of k pick the sides of the box: k = 5 is right, bottom and far. All eight are
    // needed because perspective makes the near corners spread wider than the far ones.
    for (int k = 0; k < 8; ++k) {
        const Vec3 corner = kHeadPosition + b.center +
                            Vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1) * b.extents;
        const Vec3 s = cam.WorldToScreenPoint(corner, screen);
        top = std::max(top, s.y);
        bottom = std::min(bottom, s.y);
        left = std::min(left, s.x);
        right = std::max(right, s.x);
    }
    // Whole on screen with room for the hint above and the buttons below, and big enough to
    // work on with a finger.
    EXPECT_GT(left, 0.0f);
    EXPECT_LT(right, screen.x);
    // Screen y grows upwards. On 1080 by 1920 the head must stay between 384 and 1536 in height
    // and be more than 540 pixels wide.
    EXPECT_GT(bottom, 0.2f * screen.y);
    EXPECT_LT(top, 0.8f * screen.y);
    EXPECT_GT(right - left, 0.5f * screen.x);
    scene.TearDown();
}

}  // namespace
}  // namespace Kelvara
