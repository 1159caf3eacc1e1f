#include "engine/render/screen_bounds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/geom/material.h"
#include "engine/geom/mesh.h"

namespace Kelvara {
namespace {

// A camera at the origin looking along +z with a 90 degree view on a square screen: a point
// (x, y, z) lands at 500 + 500 x / z, 500 + 500 y / z.
class ScreenBoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        cam = &scene.CreateObject("Camera").AddComponent<Camera>();
        cam->fieldOfView = 90.0f;
        cam->followVirtualCamera = false;
    }
    SceneObject& Cube(const std::string& name, Vec3 at, SceneObject* parent = nullptr) {
        SceneObject& o = parent != nullptr ? parent->CreateChild(name) : scene.CreateObject(name);
        o.GetTransform().SetLocalPosition(at);
        auto mesh = std::make_shared<Mesh>();
        std::vector<Vec3> corners;
        for (int c = 0; c < 8; ++c)
            corners.emplace_back((c & 1) ? 1 : -1, (c & 2) ? 1 : -1, (c & 4) ? 1 : -1);
        mesh->SetPositions(std::move(corners));
        o.AddComponent<MeshFilter>(std::move(mesh));
        o.AddComponent<MeshRenderer>(std::vector<Material>{Material()});
        return o;
    }
    std::optional<ScreenRect> Rect(const SceneObject& o) const {
        return TreeScreenRect(o, *cam, screen);
    }

    Scene scene;
    Camera* cam = nullptr;
    const Vec2 screen{1000, 1000};
};

void ExpectRect(const std::optional<ScreenRect>& r, float x, float y, float w, float h) {
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(r->x, x, 0.01f);
    EXPECT_NEAR(r->y, y, 0.01f);
    EXPECT_NEAR(r->width, w, 0.01f);
    EXPECT_NEAR(r->height, h, 0.01f);
}

TEST_F(ScreenBoundsTest, ACubeCoversItsNearFaceOnScreen) {
    // The cube spans z 4..6; its near face (x, y in -1..1 at z 4) is the widest on screen.
    ExpectRect(Rect(Cube("Cube", Vec3(0, 0, 5))), 375, 375, 250, 250);
    // Moved right and up by one, scaled twice: the near face is at z 3, x and y 0..4.
    SceneObject& moved = Cube("Moved", Vec3(2, 2, 5));
    moved.GetTransform().SetLocalScale(Vec3(2));
    ExpectRect(Rect(moved), 500, 500, 500 * 4 / 3.0f, 500 * 4 / 3.0f);
}

TEST_F(ScreenBoundsTest, TheTreeCountsOnlyWhatIsDrawn) {
    SceneObject& root = Cube("Root", Vec3(0, 0, 5));
    SceneObject& right = Cube("Right", Vec3(4, 0, 0), &root);  // near face x 3..5 at z 4
    ExpectRect(Rect(root), 375, 375, 1125 - 375, 250);
    right.SetActive(false);
    ExpectRect(Rect(root), 375, 375, 250, 250);
    right.SetActive(true);
    right.GetComponent<MeshRenderer>()->SetEnabled(false);
    ExpectRect(Rect(root), 375, 375, 250, 250);
    right.GetComponent<MeshRenderer>()->SetEnabled(true);
    right.SetLayer(Layers::UI);
    cam->cullingMask = ~(1u << Layers::UI);
    ExpectRect(Rect(root), 375, 375, 250, 250);
    root.GetComponent<MeshRenderer>()->SetEnabled(false);
    EXPECT_FALSE(Rect(root).has_value());  // nothing left that shows
}

TEST_F(ScreenBoundsTest, AMeshReachingBehindTheCameraHasNoRectangle) {
    EXPECT_FALSE(Rect(Cube("Through", Vec3(0, 0, 0.5f))).has_value());
    EXPECT_FALSE(Rect(Cube("Behind", Vec3(0, 0, -5))).has_value());
}

}  // namespace
}  // namespace Kelvara
