// Renders small scenes with the real GL renderer through SDL's offscreen driver and checks the
// captured PNG. Skipped where no GLES 3 context can be made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "alloc_counter.h"
#include "backends/gl/gl_renderer.h"
#include "backends/sdl/desktop.h"
#include "engine/base/clock.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/geom/paint.h"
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

// The renderer paints a brush's strokes on its copy of the paint texture, from the stroke the
// paintable kept: full colour well inside the radius (exactly the CPU texture's), about half at
// the radius, nothing beyond the fade; no texel is sent for it. A held spray fills the fade in.
// A change of another kind between strokes, and a clear, bring the copy back to the CPU texture
// exactly.
TEST_F(OffscreenTest, StrokesArePaintedOnTheCopyWithASoftEdge) {
    constexpr int kRes = 64;
    MeshRenderer& ball = AddBall(Rgba(1, 1, 1, 1));
    ball.GetTransform().SetEulerAngles(Vec3(10, 30, 0));
    ball.GetTransform().SetLocalScale(Vec3(1, 1.2f, 1));
    Paintable& paint = ball.GetGameObject().AddComponent<Paintable>(kRes);
    ASSERT_TRUE(paint.EnsureBuilt());
    backend_->Render(scene_);  // the back end's context is current from here on
    GlRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.Init(&error)) << error;
    renderer.Render(scene_, kW, kH);
    EXPECT_TRUE(paint.AreStrokesRepainted());

    Texture& tex = *paint.GetTexture();
    const PaintSurface& s = paint.GetSurface();
    const Rgba coral(0.95f, 0.45f, 0.35f, 1);
    const uint32_t packed = Texture::Pack(coral), white = Texture::Pack(Rgba(1, 1, 1, 1));
    constexpr float kRadius = 0.5f;
    std::vector<Vec3> line;
    for (int k = 0; k < 9; ++k)
        line.push_back(Vec3(-0.8f + 0.2f * k, 0.3f, -0.95f));
    auto channel = [](uint32_t texel, int c) { return int(texel >> (8 * c) & 0xffu); };
    // How far each surface texel is from the stroke: the CPU texture is painted inside it.
    auto distances = [&] {
        const PaintStroke& stroke = *paint.GetStroke(paint.GetStrokeCount());
        std::vector<float> d(size_t(kRes) * kRes, INFINITY);
        for (size_t i = 0; i < s.GetTexelCount(); ++i) {
            const Vec3 q = s.GetPoint(i) * stroke.scale - stroke.capsuleStart;
            const float t =
                std::clamp(glm::dot(q, stroke.capsuleDirection), 0.0f, stroke.capsuleLength);
            d[s.GetTexelIndex(i)] = glm::length(q - stroke.capsuleDirection * t);
        }
        return d;
    };
    const float inner = PaintStroke::InnerRadius(kRadius),
                outer = PaintStroke::OuterRadius(kRadius);
    paint.Stamp(line.data(), line.size(), kRadius, coral);
    ASSERT_TRUE(paint.GetStroke(paint.GetStrokeCount())->isCapsule);
    renderer.Render(scene_, kW, kH);
    EXPECT_EQ(renderer.GetStats().strokesPainted, 1);
    std::vector<uint32_t> gpu;
    ASSERT_TRUE(renderer.ReadBack(tex, &gpu));
    const std::vector<float> d = distances();
    int core = 0, beyond = 0, half = 0, wrong = 0;
    std::vector<size_t> fade;
    for (size_t t = 0; t < gpu.size(); ++t) {
        if (d[t] < inner * 0.98f) {
            ++core;
            wrong += gpu[t] != packed || tex.GetPixels()[t] != packed;
        } else if (d[t] > outer * 1.02f) {
            ++beyond;
            wrong += gpu[t] != tex.GetPixels()[t];
        } else if (d[t] > inner * 1.02f && d[t] < outer * 0.98f) {
            fade.push_back(t);
            // White fading to coral: the green channel falls from 255 towards 115.
            const int g = channel(gpu[t], 1);
            wrong += g <= 115 || g >= 255;
            if (std::abs(d[t] - kRadius) < 0.02f * kRadius) {
                ++half;
                wrong += std::abs(g - (255 + 115) / 2) > 20;
                // Counted as painted within the radius, and not beyond it.
                wrong += tex.GetPixels()[t] != (d[t] <= kRadius ? packed : white);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(core, 100);
    EXPECT_GT(beyond, 100);
    EXPECT_GT(half, 5);
    ASSERT_GT(fade.size(), 20u);

    // Held for a while: the fade fills in towards the colour, the core stays exact.
    std::vector<uint32_t> once = gpu;
    for (int i = 0; i < 30; ++i) {
        paint.Stamp(line.data(), line.size(), kRadius, coral);
        renderer.Render(scene_, kW, kH);
        EXPECT_EQ(renderer.GetStats().textureUploadBytes, 0u);
    }
    ASSERT_TRUE(renderer.ReadBack(tex, &gpu));
    int filled = 0;
    for (size_t t : fade)
        filled += channel(gpu[t], 1) < channel(once[t], 1);
    EXPECT_GT(filled, int(fade.size()) * 9 / 10);

    // A change of another kind between two strokes: the copy is the CPU texture again.
    paint.Stamp(Vec3(0, -0.9f, -0.5f), 0.3f, Rgba(0.2f, 0.3f, 0.9f, 1));
    tex.SetPixel(1, 1, Rgba(0, 1, 0, 1));
    paint.Stamp(Vec3(0.5f, 0.5f, 0.5f), 0.3f, Rgba(0.2f, 0.3f, 0.9f, 1));
    renderer.Render(scene_, kW, kH);
    EXPECT_EQ(renderer.GetStats().strokesPainted, 0);
    auto differing = [&](const std::vector<uint32_t>& cpu) {
        EXPECT_TRUE(renderer.ReadBack(tex, &gpu));
        size_t n = 0;
        for (size_t t = 0; t < gpu.size(); ++t)
            n += gpu[t] != cpu[t];
        return n;
    };
    EXPECT_EQ(differing(tex.GetPixels()), 0u);
    paint.Clear(Rgba(1, 1, 1, 1));
    renderer.Render(scene_, kW, kH);
    EXPECT_EQ(differing(std::vector<uint32_t>(gpu.size(), white)), 0u);
}

// The frame that paints the first stroke (and makes the texture's frame buffer) is drawn
// where the frame goes, and shows the stroke.
TEST_F(OffscreenTest, TheFirstStrokeShowsInItsFrame) {
    MeshRenderer& ball = AddBall(Rgba(1, 1, 1, 1));
    Paintable& paint = ball.GetGameObject().AddComponent<Paintable>(64);
    ASSERT_TRUE(paint.EnsureBuilt());
    glm::ivec3 before = RenderAndCapture().At(kW / 2, kH / 2);
    EXPECT_GT(before.g, 150) << "white clay";
    paint.Stamp(Vec3(0), 2.0f, Rgba(0.9f, 0.1f, 0.1f, 1));
    glm::ivec3 painted = RenderAndCapture().At(kW / 2, kH / 2);
    EXPECT_GT(painted.r, painted.g + 80) << "the ball is red in the frame of the stroke";
}

// Filtering at a chart's edge reads the texels just off it: the copy paints them as their
// neighbours on the chart, and no texel further out.
TEST_F(OffscreenTest, TexelsJustOffAChartArePaintedToo) {
    constexpr int kRes = 32;
    SceneObject& card = scene_.CreateObject("Card");
    auto mesh = std::make_shared<Mesh>(MeshShapes::BuildPlane(2, 2, 1, 1));
    std::vector<Vec2> uvs = mesh->GetUVs();
    for (Vec2& uv : uvs)
        uv = Vec2(0.25f) + uv * 0.5f;  // the chart in the middle of the texture
    mesh->SetUVs(uvs);
    card.AddComponent<MeshFilter>(mesh);
    card.AddComponent<MeshRenderer>(std::vector<Material>{Material("Card", Rgba(1, 1, 1, 1))});
    Paintable& paint = card.AddComponent<Paintable>(kRes);
    ASSERT_TRUE(paint.EnsureBuilt());
    backend_->Render(scene_);
    GlRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.Init(&error)) << error;
    renderer.Render(scene_, kW, kH);
    const Rgba teal(0.1f, 0.7f, 0.6f, 1);
    paint.Stamp(Vec3(0), 5.0f, teal);  // the whole card, well inside
    renderer.Render(scene_, kW, kH);
    std::vector<uint32_t> gpu;
    ASSERT_TRUE(renderer.ReadBack(*paint.GetTexture(), &gpu));
    const std::vector<uint8_t>& on = paint.GetSurface().GetCoverage();
    auto near = [&](int x, int y, int by) {
        for (int dy = -by; dy <= by; ++dy)
            for (int dx = -by; dx <= by; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < kRes && ny < kRes && on[size_t(ny) * kRes + nx])
                    return true;
            }
        return false;
    };
    int beside = 0, wrong = 0;
    for (int y = 0; y < kRes; ++y)
        for (int x = 0; x < kRes; ++x) {
            const size_t t = size_t(y) * kRes + x;
            if (on[t])
                wrong += gpu[t] != Texture::Pack(teal);
            else if (near(x, y, 1))
                ++beside, wrong += gpu[t] != Texture::Pack(teal);
            else
                wrong += gpu[t] != Texture::Pack(Rgba(1, 1, 1, 1));
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(beside, 4 * 14);
}

// Once every mesh, texture and particle list has its GPU copy and its capacity, a frame of the
// room's kinds of things (a lit ball with a paint texture and its shadow, a spray painting a
// stroke on it, UI with text) takes nothing from our heap.
TEST_F(OffscreenTest, WarmFramesAllocateNothing) {
    MeshRenderer& ball = AddBall(Rgba(1, 1, 1, 1));
    Paintable& paint = ball.GetGameObject().AddComponent<Paintable>(64);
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

    int n = 0;
    auto frame = [&] {
        Time::Advance(Time::kSimulatedFrame);
        const Vec3 spots[3] = {Vec3(-0.3f, 0.1f * float(n % 9), -0.9f),
                               Vec3(0, 0.1f * float(n % 9), -0.9f),
                               Vec3(0.3f, 0.1f * float(n % 9), -0.9f)};
        paint.Stamp(spots, 3, 0.3f,
                    n++ % 2 ? Rgba(0.9f, 0.4f, 0.3f, 1) : Rgba(0.3f, 0.4f, 0.9f, 1));
        backend_->Render(scene_);
    };
    for (int i = 0; i < 90; ++i)  // the spray's particles live up to 0.8 s
        frame();
    ASSERT_TRUE(paint.AreStrokesRepainted());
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
