#include "engine/scene/camera.h"

#include <gtest/gtest.h>

#include "engine/base/screen.h"
#include "engine/runtime/app.h"

namespace Kelvara {
namespace {

// App without a back end reports 1080x1920, the phone reference screen.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        App::SetBackend(nullptr);
        SceneObject& obj = scene.CreateObject("Main Camera");
        cam = &obj.AddComponent<Camera>();
        cam->fieldOfView = 60.0f;
        obj.GetTransform().SetPosition(Vec3(1.0f, 2.0f, -10.0f));
        obj.GetTransform().SetEulerAngles(Vec3(15.0f, 30.0f, 0.0f));
    }
    Scene scene;
    Camera* cam = nullptr;
};

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CameraTest, WorldToScreenAndBackRoundTrips) {
    const Vec3 points[] = {{0, 0, 0}, {3, -1, 4}, {-2, 5, 20}, {1, 2, -9.5f}};
    for (Vec3 p : points) {
        Vec3 s = cam->WorldToScreenPoint(p);
        ExpectNear(cam->ScreenToWorldPoint(s), p);
    }
}

TEST_F(CameraTest, CentreOfScreenLooksAlongForward) {
    Ray ray = cam->ScreenPointToRay(Vec2(540, 960));
    ExpectNear(ray.direction, cam->GetTransform().GetForward(), 1e-4f);
    Vec3 ahead = cam->GetTransform().GetPosition() + cam->GetTransform().GetForward() * 7.0f;
    ExpectNear(cam->WorldToScreenPoint(ahead), Vec3(540, 960, 7));
}

TEST_F(CameraTest, ScreenAxesFollowTheCamera) {
    // Right of the camera is right on screen, up is up; y counts from the bottom.
    Transform& t = cam->GetTransform();
    Vec3 centre = t.GetPosition() + t.GetForward() * 5.0f;
    Vec3 right = cam->WorldToScreenPoint(centre + t.GetRight());
    Vec3 up = cam->WorldToScreenPoint(centre + t.GetUp());
    EXPECT_GT(right.x, 540.0f);
    EXPECT_NEAR(right.y, 960.0f, 1e-2f);
    EXPECT_GT(up.y, 960.0f);
    // Vertical field of view: the top edge at depth d is d * tan(30 degrees) above the centre.
    Vec3 top = cam->ScreenToWorldPoint(Vec3(540, 1920, 5));
    EXPECT_NEAR(glm::distance(top, centre), 5.0f * std::tan(glm::radians(30.0f)), 1e-3f);
}

TEST_F(CameraTest, NegativeDepthMapsThroughTheCameraPosition) {
    // The painting step's bounds: the screen corners at depth -3.63, for a camera looking
    // along the world's forward axis, land mirrored: (0,0) gets the larger x and y.
    cam->GetTransform().SetRotation(kIdentityQuat);
    Vec3 minCorner = cam->ScreenToWorldPoint(Vec3(0, 0, -3.63f));
    Vec3 maxCorner = cam->ScreenToWorldPoint(Vec3(1080, 1920, -3.63f));
    EXPECT_GT(minCorner.x, maxCorner.x);
    EXPECT_GT(minCorner.y, maxCorner.y);
    Vec3 pos = cam->GetTransform().GetPosition();
    ExpectNear(cam->ScreenToWorldPoint(Vec3(0, 0, 3.63f)) - pos, pos - minCorner);
    EXPECT_NEAR(minCorner.z, pos.z - 3.63f, 1e-4f);
}

TEST_F(CameraTest, ViewMatrixPutsForwardOnGlMinusZ) {
    Transform& t = cam->GetTransform();
    Vec4 eye = cam->GetViewMatrix() * Vec4(t.GetPosition() + t.GetForward() * 4.0f, 1.0f);
    ExpectNear(Vec3(eye), Vec3(0, 0, -4));
    // And the projection agrees with WorldToScreenPoint.
    Vec3 p(2, 1, 3);
    Vec4 clip = cam->GetProjectionMatrix(1080.0f / 1920.0f) * cam->GetViewMatrix() * Vec4(p, 1);
    Vec3 s = cam->WorldToScreenPoint(p);
    EXPECT_NEAR((clip.x / clip.w * 0.5f + 0.5f) * 1080.0f, s.x, 1e-2f);
    EXPECT_NEAR((clip.y / clip.w * 0.5f + 0.5f) * 1920.0f, s.y, 1e-2f);
}

TEST_F(CameraTest, MainIsTheEnabledTaggedCamera) {
    EXPECT_EQ(Camera::Main(), cam);
    SceneObject& other = scene.CreateObject("Other");
    Camera& untagged = other.AddComponent<Camera>();
    untagged.taggedMain = false;
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    cam->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), cam);
    cam->GetGameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(CameraTest, MainIsGoneOnceItsObjectIsDestroyed) {
    scene.Destroy(cam->GetGameObject());
    scene.FlushDestroyed(0.0f);
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(CameraTest, FollowsTheVirtualCameraOnItsPivot) {
    SceneObject& pivot = scene.CreateObject("CameraPivot");
    pivot.GetTransform().SetPosition(Vec3(0, 0, 5));
    SceneObject& rigObj = scene.CreateObject("VirtualCamera", &pivot.GetTransform());
    rigObj.GetTransform().SetLocalPosition(Vec3(0, 1, -6));
    VirtualCamera& rig = rigObj.AddComponent<VirtualCamera>();
    rig.fieldOfView = 40.0f;
    EXPECT_EQ(VirtualCamera::Active(), &rig);
    EXPECT_EQ(rig.GetPivot(), &pivot.GetTransform());

    pivot.GetTransform().SetEulerAngles(Vec3(0, 90, 0));  // the finish show turns the pivot
    cam->LateUpdate();
    ExpectNear(cam->GetTransform().GetPosition(), rigObj.GetTransform().GetPosition());
    // Turned 90 degrees about y, the rig's forward (z) became the world's right (x).
    ExpectNear(cam->GetTransform().GetForward(), Vec3(1, 0, 0), 1e-4f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40.0f);

    // The higher priority takes over; disabling it hands back.
    SceneObject& closeUp = scene.CreateObject("CloseUp");
    closeUp.GetTransform().SetPosition(Vec3(9, 9, 9));
    VirtualCamera& second = closeUp.AddComponent<VirtualCamera>();
    second.priority = 20;
    EXPECT_EQ(VirtualCamera::Active(), &second);
    second.SetEnabled(false);
    EXPECT_EQ(VirtualCamera::Active(), &rig);
}

// A screen of a given size for the camera's fit width.
struct FixedScreen : ScreenSource {
    int w, h;
    FixedScreen(int width, int height) : w(width), h(height) {}
    int ScreenWidth() const override { return w; }
    int ScreenHeight() const override { return h; }
};

TEST_F(CameraTest, FitWidthKeepsTheReferenceWidthOnTallerScreensOnly) {
    SceneObject& rigObj = scene.CreateObject("VirtualCamera");
    rigObj.AddComponent<VirtualCamera>().fieldOfView = 52.0f;
    cam->keepWidthOfAspect = 1080.0f / 1920.0f;
    const Vec3 ahead = rigObj.GetTransform().GetForward() * 4.0f;
    const Vec3 side = rigObj.GetTransform().GetRight() * 1.5f;
    struct Case {
        int w, h;
        float fov;  // expected vertical field of view
    } cases[] = {{1080, 1920, 52.0f},
                 {1080, 2340, 61.46f},
                 {1170, 2532, 61.40f},
                 {1536, 2048, 52.0f},
                 {720, 1280, 52.0f}};
    FixedScreen reference(1080, 1920);
    Screen::SetSource(&reference);
    cam->LateUpdate();
    const float referenceX = cam->WorldToScreenPoint(ahead + side).x / 1080.0f;
    for (const Case& c : cases) {
        FixedScreen screen(c.w, c.h);
        Screen::SetSource(&screen);
        cam->LateUpdate();
        EXPECT_NEAR(cam->fieldOfView, c.fov, 0.01f) << c.w << "x" << c.h;
        const float x = cam->WorldToScreenPoint(ahead + side).x / float(c.w);
        if (float(c.w) / float(c.h) <= 1080.0f / 1920.0f)
            EXPECT_NEAR(x, referenceX, 1e-4f) << c.w << "x" << c.h;  // same share of the width
        else
            EXPECT_LT(x, referenceX) << c.w << "x" << c.h;  // a wider screen shows more
    }
    Screen::SetSource(nullptr);
    cam->keepWidthOfAspect = 0;
    FixedScreen tall(1080, 2340);
    Screen::SetSource(&tall);
    cam->LateUpdate();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 52.0f);  // off: the rig's own
    Screen::SetSource(nullptr);
}

}  // namespace
}  // namespace Kelvara
