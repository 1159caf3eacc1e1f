// Renders small scenes with the real GL renderer through SDL's offscreen driver and checks the
// captured PNG. Skipped where no GLES 3 context can be made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "alloc_counter.h"
#include "backends/sdl/desktop.h"
#include "engine/base/clock.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/render/renderer.h"
#include "engine/runtime/app.h"
#include "engine/scene/camera.h"
#include "engine/ui/ui.h"
#include "offscreen_suite.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace Kelvara {
namespace {

constexpr int kW = 270, kH = 480;

struct Png {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    // x from the left, y from the TOP (as the file stores it).
    glm::ivec3 At(int x, int y) const {
        const unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

Png ReadPng(const std::filesystem::path& file) {
    Png png;
    int n = 0;
    unsigned char* data = stbi_load(file.c_str(), &png.w, &png.h, &n, 4);
    if (data != nullptr) {
        png.rgba.assign(data, data + size_t(png.w) * png.h * 4);
        stbi_image_free(data);
    }
    return png;
}

class OffscreenTest : public OffscreenSuite<kW, kH> {
protected:
    void SetUp() override {
        OffscreenSuite::SetUp();
        if (IsSkipped())
            return;
        App::SetBackend(backend_);
        file_ = std::filesystem::temp_directory_path() /
                (std::string("kelvara_offscreen_") +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
        SceneObject& camObj = scene_.CreateObject("Main Camera");
        camera_ = &camObj.AddComponent<Camera>();
        camera_->followVirtualCamera = false;
        camObj.GetTransform().SetPosition(Vec3(0, 0, -5));
    }
    void TearDown() override {
        scene_.TearDown();
        std::filesystem::remove(file_);
    }

    MeshRenderer& AddBall(Rgba color, float radius = 1.0f) {
        SceneObject& ball = scene_.CreateObject("Ball");
        ball.AddComponent<MeshFilter>(
            std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(radius, 12)));
        return ball.AddComponent<MeshRenderer>(std::vector<Material>{Material("Clay", color)});
    }

    Png RenderAndCapture() {
        backend_->Render(scene_);
        EXPECT_TRUE(backend_->CaptureScreen(file_));
        return ReadPng(file_);
    }

    Scene scene_;
    Camera* camera_ = nullptr;
    std::filesystem::path file_;
};

TEST_F(OffscreenTest, MeshAndUiRectLandWhereTheyBelong) {
    AddBall(Rgba(0.9f, 0.15f, 0.1f, 1));
    SceneObject& canvasObj = scene_.CreateObject("Canvas");
    canvasObj.AddComponent<Canvas>();
    SceneObject& panel = scene_.CreateObject("Panel", &canvasObj.GetTransform());
    panel.AddComponent<RectTransform>().SetAnchored(Vec2(0, 0), Vec2(0, 0), Vec2(400, 200),
                                                    Vec2(0, 0));
    panel.AddComponent<Image>().color = Rgba(0.1f, 0.3f, 0.95f, 1);

    Png png = RenderAndCapture();
    ASSERT_EQ(png.w, kW);
    ASSERT_EQ(png.h, kH);
    glm::ivec3 centre = png.At(kW / 2, kH / 2);
    EXPECT_GT(centre.r, centre.g + 80) << "the red ball is at the centre";
    EXPECT_GT(centre.r, centre.b + 80);
    // 400x200 reference pixels at the bottom left: 100x50 here; the file is top-down.
    glm::ivec3 ui = png.At(20, kH - 20);
    EXPECT_GT(ui.b, ui.r + 100) << "the blue panel is at the bottom left, not flipped";
    glm::ivec3 corner = png.At(kW - 5, 5);
    EXPECT_NEAR(corner.r, 237, 3) << "background";
    EXPECT_NEAR(corner.b, 204, 3);
}

TEST_F(OffscreenTest, ChangedTextureAndMeshAreUploadedAgain) {
    auto texture = std::make_shared<Texture>(16, 16, Rgba(1, 1, 1, 1));
    MeshRenderer& r = AddBall(Rgba(1, 1, 1, 1));
    r.GetMaterial().SetTexture(texture);
    glm::ivec3 before = RenderAndCapture().At(kW / 2, kH / 2);
    EXPECT_GT(before.g, 150) << "white clay";

    // Painting: the whole texture turns green, as a brush marks its texels changed.
    texture->Fill(Rgba(0.1f, 0.8f, 0.2f, 1));
    glm::ivec3 painted = RenderAndCapture().At(kW / 2, kH / 2);
    EXPECT_GT(painted.g, painted.r + 60);

    // Deforming: the ball shrinks in place; the centre keeps it, the old rim loses it.
    Mesh& mesh = *r.GetComponent<MeshFilter>()->GetMesh();
    int rimX = kW / 2 + int(kW * 0.3f);
    EXPECT_GT(RenderAndCapture().At(rimX, kH / 2).g, painted.r + 60);
    for (Vec3& p : mesh.EditPositions())
        p *= 0.3f;
    glm::ivec3 rim = RenderAndCapture().At(rimX, kH / 2);
    EXPECT_NEAR(rim.r, 237, 3) << "the old rim shows the background once the mesh shrank";
}

TEST_F(OffscreenTest, TransparentDrawsOverOpaqueBehindIt) {
    AddBall(Rgba(0.1f, 0.2f, 0.9f, 1), 1.0f);
    MeshRenderer& glass = AddBall(Rgba(1.0f, 0.9f, 0.1f, 0.5f), 0.6f);
    glass.GetTransform().SetPosition(Vec3(0, 0, -1.5f));  // nearer the camera
    glm::ivec3 c = RenderAndCapture().At(kW / 2, kH / 2);
    // Half yellow over blue: both show.
    EXPECT_GT(c.r, 90);
    EXPECT_GT(c.b, 60);
}

// Once every mesh, texture and particle list has its GPU copy and its capacity, a frame of the
// room's kinds of things (a textured lit ball, its shadow, a spray, UI with text) takes nothing
// from our heap.
TEST_F(OffscreenTest, WarmFramesAllocateNothing) {
    MeshRenderer& ball = AddBall(Rgba(1, 1, 1, 1));
    ball.GetMaterial().SetTexture(std::make_shared<Texture>(16, 16, Rgba(0.9f, 0.6f, 0.5f, 1)));
    ball.GetGameObject().AddComponent<BlobShadow>().groundHeight = -1.2f;
    SceneObject& can = scene_.CreateObject("Spray");
    can.GetTransform().SetPosition(Vec3(1.5f, 1, -1));
    ParticleEmitter& spray = can.AddComponent<ParticleEmitter>();
    spray.rate = 120;
    spray.lifetime = 0.6f;
    SceneObject& canvasObj = scene_.CreateObject("Canvas");
    canvasObj.AddComponent<Canvas>();
    SceneObject& label = scene_.CreateObject("label", &canvasObj.GetTransform());
    label.AddComponent<RectTransform>().SetAnchored(Vec2(0.5f), Vec2(0.5f), Vec2(600, 120),
                                                    Vec2(0, 0));
    label.AddComponent<Image>().sprite = Sprite::MakePanel("Pill", 40, true);
    label.AddComponent<Text>().text = "Spray the head!";

    auto frame = [&] {
        Time::Advance(Time::kSimulatedFrame);
        backend_->Render(scene_);
    };
    for (int i = 0; i < 90; ++i)  // the spray's particles live up to 0.8 s
        frame();
    const long before = AllocCounter::Count();
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(AllocCounter::Count() - before, 0);
}

// A back end of its own for a test, apart from the suite's.
DesktopOptions SmallOffscreen() {
    DesktopOptions options;
    options.offscreen = true;
    options.width = 64;
    options.height = 64;
    options.openAudio = options.openHaptics = false;
    return options;
}

TEST(OffscreenCapture, NothingRenderedIsNotAScreenshot) {
    Log::SetQuiet(true);
    auto backend = CreateDesktopBackend(SmallOffscreen());
    if (!backend)
        GTEST_SKIP() << DesktopFailureReason();
    auto file = std::filesystem::temp_directory_path() / "kelvara_never_written.png";
    EXPECT_FALSE(backend->CaptureScreen(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    Log::SetQuiet(false);
}

// Each back end owns its GL context: closing the older one must free its own objects, never
// the names the newer one's context uses for the same numbers.
TEST(OffscreenCapture, ClosingOneBackEndLeavesAnotherDrawing) {
    Log::SetQuiet(true);
    auto older = CreateDesktopBackend(SmallOffscreen());
    auto newer = CreateDesktopBackend(SmallOffscreen());
    Log::SetQuiet(false);
    if (!older || !newer)
        GTEST_SKIP() << DesktopFailureReason();
    older.reset();

    App::SetBackend(newer.get());
    Scene scene;
    SceneObject& camObj = scene.CreateObject("Main Camera");
    camObj.AddComponent<Camera>().followVirtualCamera = false;
    camObj.GetTransform().SetPosition(Vec3(0, 0, -5));
    SceneObject& ball = scene.CreateObject("Ball");
    ball.AddComponent<MeshFilter>(std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(1.0f, 8)));
    ball.AddComponent<MeshRenderer>(
        std::vector<Material>{Material("Clay", Rgba(0.9f, 0.1f, 0.1f, 1))});
    newer->Render(scene);
    auto file = std::filesystem::temp_directory_path() / "kelvara_two_back_ends.png";
    ASSERT_TRUE(newer->CaptureScreen(file));
    Png png = ReadPng(file);
    std::filesystem::remove(file);
    ASSERT_EQ(png.w, 64);
    EXPECT_GT(png.At(32, 32).r, png.At(32, 32).g + 80) << "the red ball still shows";
    scene.TearDown();
    App::SetBackend(nullptr);
}

TEST(OffscreenOptions, AbsurdSizeIsRefusedWithAReason) {
    DesktopOptions options;
    options.offscreen = true;
    options.width = 0;
    EXPECT_EQ(CreateDesktopBackend(options), nullptr);
    EXPECT_NE(DesktopFailureReason().find("0x1920"), std::string::npos) << DesktopFailureReason();
}

}  // namespace
}  // namespace Kelvara
