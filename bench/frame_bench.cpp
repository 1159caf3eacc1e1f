// The renderer's cost per frame, offscreen on this machine: an idle room with the head, a few
// features, the spray and the main screen's UI. Also writes the frame as a PNG when
// KELVARA_FRAME_SHOT names a file, so the look can be checked by eye.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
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

namespace Kelvara {
namespace {

// Makes a root object from a mesh, one plain material and a position. The mesh comes in by value
// and is moved into shared ownership, so callers pass a freshly built one. Rotation is not a
// parameter: callers that need it use the returned reference.
SceneObject& AddShape(Scene& scene, const char* name, Mesh mesh, Rgba color, Vec3 pos,
                      float smoothness = 0.15f) {
    SceneObject& obj = scene.CreateObject(name);
    obj.GetTransform().SetPosition(pos);
    obj.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(mesh)));
    Material m(name, color);
    m.SetSmoothness(smoothness);
    obj.AddComponent<MeshRenderer>(std::vector<Material>{m});
    return obj;
}

// Places a UI element under the given parent. The second SetAnchored argument is 0.5 for every
// element made here, so callers vary just the anchor, size and offset. They reach the object
// through GetGameObject to add images or text.
RectTransform& AddUi(Scene& scene, Transform& parent, const char* name, Vec2 anchor, Vec2 size,
                     Vec2 pos) {
    SceneObject& obj = scene.CreateObject(name, &parent);
    RectTransform& rt = obj.AddComponent<RectTransform>();
    rt.SetAnchored(anchor, Vec2(0.5f), size, pos);
    return rt;
}

// Fills an empty scene, and runs once per process from GetFixture. The head has to stay a root
// object named "Head", because the spray benchmark finds it by that name among the scene's roots.
void BuildRoom(Scene& scene) {
    SceneObject& camObj = scene.CreateObject("Main Camera");
    Camera& cam = camObj.AddComponent<Camera>();
    cam.fieldOfView = 50;
    cam.backgroundColor = Rgba(0.98f, 0.84f, 0.78f, 1);
    // The camera sits on the negative z side, so the face parts below have negative z to point
    // towards it, and the wall at z = 6 is behind the head.
    camObj.GetTransform().SetPosition(Vec3(0, 1.4f, -7.0f));
    camObj.GetTransform().LookAt(Vec3(0, 0.1f, 0));

    SceneObject& wall = AddShape(scene, "Wall", MeshShapes::BuildPlane(30, 30, 1, 1),
                                 Rgba(0.99f, 0.80f, 0.74f, 1), Vec3(0, 0, 6));
    wall.GetTransform().SetEulerAngles(Vec3(-90, 0, 0));
    AddShape(scene, "Floor", MeshShapes::BuildPlane(30, 30, 1, 1), Rgba(0.93f, 0.72f, 0.62f, 1),
             Vec3(0, -3.2f, 0));
    AddShape(scene, "Table", MeshShapes::BuildRoundedBox(Vec3(6.5f, 0.4f, 4), 0.15f, 4),
             Rgba(0.80f, 0.56f, 0.38f, 1), Vec3(0, -1.45f, 0.5f));
    SceneObject& leg = AddShape(scene, "TableLeg", MeshShapes::BuildCylinder(0.5f, 1.8f, 24),
                                Rgba(0.72f, 0.49f, 0.33f, 1), Vec3(0, -2.5f, 0.8f));
    (void)leg;

    // Radius 1.15 is repeated as kHeadRadius in the spray benchmark, so change both together. 29
    // subdivisions give 12 * 29 * 29 = 10,092 triangles.
    SceneObject& head = AddShape(scene, "Head", MeshShapes::BuildCubeSphere(1.15f, 29),
                                 Rgba(0.97f, 0.95f, 0.93f, 1), Vec3(0, 0, 0));
    // The shadow's height is the table's top: centre -1.45 plus half the 0.4 thickness gives
    // -1.25. The head's lowest point is -1.15, so it floats 0.1 above. Moving the table means
    // changing this too.
    head.AddComponent<BlobShadow>().groundHeight = -1.25f;
    head.GetComponent<BlobShadow>()->radius = 1.1f;
    // One pass per side: the sign mirrors the x positions and the ear's tilt (15 degrees for -1,
    // -15 for 1). The pupil reaches z = -1.35 and the eye -1.26, so the pupil shows in front of
    // the white.
    for (float side : {-1.0f, 1.0f}) {
        AddShape(scene, "Eye", MeshShapes::BuildUvSphere(0.26f, 24, 16), Rgba(1, 1, 1, 1),
                 Vec3(0.42f * side, 0.3f, -1.0f), 0.8f);
        AddShape(scene, "Pupil", MeshShapes::BuildUvSphere(0.13f, 20, 12),
                 Rgba(0.12f, 0.1f, 0.14f, 1), Vec3(0.42f * side, 0.3f, -1.22f), 0.9f);
        SceneObject& ear =
            AddShape(scene, "Ear", MeshShapes::BuildCapsule(0.2f, 0.7f, 20, 10),
                     Rgba(0.96f, 0.62f, 0.58f, 1), Vec3(1.15f * side, 0.05f, 0), 0.6f);
        ear.GetTransform().SetEulerAngles(Vec3(0, 0, -15 * side));
    }
    AddShape(scene, "Nose", MeshShapes::BuildUvSphere(0.2f, 20, 12), Rgba(0.98f, 0.55f, 0.5f, 1),
             Vec3(0, -0.05f, -1.15f), 0.7f);
    SceneObject& mouth = AddShape(scene, "Mouth", MeshShapes::BuildTorus(0.3f, 0.06f, 32, 12, 180),
                                  Rgba(0.75f, 0.2f, 0.3f, 1), Vec3(0, -0.42f, -1.02f), 0.7f);
    mouth.GetTransform().SetEulerAngles(Vec3(90, 0, 180));

    SceneObject& can = scene.CreateObject("Spray");
    can.GetTransform().SetPosition(Vec3(1.9f, 1.0f, -1.6f));
    can.GetTransform().LookAt(Vec3(0.4f, 0.3f, -0.6f));
    ParticleEmitter& spray = can.AddComponent<ParticleEmitter>();
    spray.startColor = Rgba(0.45f, 0.75f, 1.0f, 0.9f);
    spray.rate = 120;
    spray.speed = 2.0f;
    spray.size = 0.12f;
    spray.lifetime = 0.6f;
    spray.coneAngle = 12;

    // The main screen.
    SceneObject& canvasObj = scene.CreateObject("Canvas");
    canvasObj.AddComponent<Canvas>();
    // This reference is used across many later CreateObject calls, so it relies on objects keeping
    // their address while the scene grows.
    Transform& c = canvasObj.GetTransform();
    auto shadowed = Sprite::MakePanel("Pill", 60, true);
    RectTransform& hint = AddUi(scene, c, "hint", Vec2(0.5f, 1), Vec2(820, 120), Vec2(0, -190));
    hint.GetGameObject().AddComponent<Image>().sprite = shadowed;
    SceneObject& hintText = scene.CreateObject("hintLbl", &hint.GetTransform());
    hintText.AddComponent<RectTransform>().SetStretched();
    Text& t = hintText.AddComponent<Text>();
    t.text = "Spray the head!";
    t.fontSize = 56;
    t.color = Rgba(0.35f, 0.3f, 0.45f, 1);

    // One circle sprite serves the three buttons and the done button, as the one pill sprite
    // serves the hint and the coins panel.
    auto round = Sprite::MakeCircle("Round", true);
    const UiIcon icons[] = {UiIcon::SoundOn, UiIcon::Vibration, UiIcon::Task};
    for (int i = 0; i < 3; ++i) {
        // Centres fall at x = 120, 300 and 480; with buttons 150 wide that leaves gaps of 30.
        RectTransform& b =
            AddUi(scene, c, "button", Vec2(0, 1), Vec2(150, 150), Vec2(120 + i * 180.0f, -360));
        b.GetGameObject().AddComponent<Image>().sprite = round;
        b.GetGameObject().AddComponent<Button>();
        RectTransform& icon =
            AddUi(scene, b.GetTransform(), "icon", Vec2(0.5f), Vec2(90, 90), Vec2(0, 0));
        Image& im = icon.GetGameObject().AddComponent<Image>();
        im.sprite = Sprite::MakeIcon(icons[i]);
        im.color = Rgba(0.45f, 0.55f, 0.95f, 1);
    }
    RectTransform& coins = AddUi(scene, c, "coins", Vec2(1, 1), Vec2(300, 110), Vec2(-190, -360));
    coins.GetGameObject().AddComponent<Image>().sprite = shadowed;
    RectTransform& coin =
        AddUi(scene, coins.GetTransform(), "coinIcon", Vec2(0, 0.5f), Vec2(80, 80), Vec2(60, 0));
    Image& ci = coin.GetGameObject().AddComponent<Image>();
    ci.sprite = Sprite::MakeIcon(UiIcon::Coin);
    ci.color = Rgba(1.0f, 0.78f, 0.2f, 1);
    RectTransform& coinsLbl =
        AddUi(scene, coins.GetTransform(), "coinsLbl", Vec2(0.5f), Vec2(160, 90), Vec2(40, 0));
    Text& ct = coinsLbl.GetGameObject().AddComponent<Text>();
    ct.text = "125";
    ct.fontSize = 60;
    ct.color = Rgba(0.35f, 0.3f, 0.45f, 1);

    RectTransform& bar = AddUi(scene, c, "bar", Vec2(0.5f, 0), Vec2(700, 44), Vec2(0, 420));
    Image& barBg = bar.GetGameObject().AddComponent<Image>();
    barBg.sprite = Sprite::MakePanel("Bar", 22, false);
    barBg.color = Rgba(1, 1, 1, 0.7f);
    // Same size and centre as its parent bar, so the fill lies exactly over the translucent
    // background; the fill amount, not the size, sets how much of it shows.
    RectTransform& fill =
        AddUi(scene, bar.GetTransform(), "fill", Vec2(0.5f), Vec2(700, 44), Vec2(0, 0));
    Image& fi = fill.GetGameObject().AddComponent<Image>();
    fi.sprite = Sprite::MakePanel("Bar", 22, false);
    fi.color = Rgba(0.45f, 0.78f, 1.0f, 1);
    fi.type = ImageType::Filled;
    fi.SetFillAmount(0.62f);

    RectTransform& done =
        AddUi(scene, c, "stepDoneButton", Vec2(0.5f, 0), Vec2(240, 240), Vec2(0, 200));
    Image& di = done.GetGameObject().AddComponent<Image>();
    di.sprite = round;
    di.color = Rgba(0.42f, 0.85f, 0.5f, 1);
    RectTransform& check =
        AddUi(scene, done.GetTransform(), "check", Vec2(0.5f), Vec2(140, 140), Vec2(0, 0));
    check.GetGameObject().AddComponent<Image>().sprite = Sprite::MakeIcon(UiIcon::Done);
}

// State shared by both benchmarks. A null backend marks a failed start, in which case the scene is
// empty and both times stay 0.
struct Fixture {
    std::unique_ptr<PlatformBackend> backend;
    Scene scene;
    // Counted from the same start as backendMs, so it includes that time plus building the room
    // and finishing the first frame.
    double startToFirstFrameMs = 0;
    double backendMs = 0;  // window, context, shaders, font
};

// The static local runs the set-up on the first call, and later calls return the same fixture. It
// is never deleted, so no GL teardown happens at exit. A failed start is remembered too, not tried
// again.
Fixture& GetFixture() {
    static Fixture* f = [] {
        auto* fx = new Fixture;
        auto start = std::chrono::steady_clock::now();
        DesktopOptions o;
        o.offscreen = true;
        o.openAudio = false;
        o.openHaptics = false;
        fx->backend = CreateDesktopBackend(o);
        if (!fx->backend)
            return fx;
        fx->backendMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // The app gets a plain pointer while the fixture keeps ownership; the pointer stays valid
        // because the fixture is never freed.
        App::SetBackend(fx->backend.get());
        BuildRoom(fx->scene);
        fx->scene.RunStartAndUpdate();
        fx->backend->Render(fx->scene);
        // GL calls may return before the drawing is done. Waiting here makes the first-frame time
        // cover the drawing as well.
        glFinish();
        fx->startToFirstFrameMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // A second of frames: the spray's particle list reaches its size.
        for (int i = 0; i < 60; ++i) {
            // Sixty steps of 1/60 s outlast the spray's 0.6 s particle lifetime, so old particles
            // are already expiring as new ones appear when timing starts.
            Time::Advance(1.0 / 60.0);
            fx->backend->Render(fx->scene);
        }
        return fx;
    }();
    return *f;
}

// Each iteration advances the clock by a fixed 1/60 s, so the animation per frame does not depend
// on how fast the machine runs. The fixture is fetched before the loop, which keeps set-up out of
// the timing.
void BM_IdleFrameOffscreen(benchmark::State& state) {
    Fixture& f = GetFixture();
    if (!f.backend) {
        state.SkipWithError(DesktopFailureReason().c_str());
        return;
    }
    // Read after the fixture exists, so its allocations are left out. kAvgIterations divides the
    // difference by the iteration count: 300 allocations over 100 frames show as 3.
    const long allocsBefore = AllocCounter::Count();
    for (auto _ : state) {
        Time::Advance(1.0 / 60.0);
        f.backend->Render(f.scene);
        if (state.range(0) == 1)
            glFinish();  // include the (software) GPU's work
    }
    // Our own heap use per frame once the room is warm (the driver's is not counted).
    state.counters["allocs_per_frame"] = benchmark::Counter(
        double(AllocCounter::Count() - allocsBefore), benchmark::Counter::kAvgIterations);
    state.counters["start_to_first_frame_ms"] = f.startToFirstFrameMs;
    state.counters["backend_ms"] = f.backendMs;
    // Taken after the loop and after the allocation count is read, so the capture affects neither
    // figure.
    if (const char* shot = std::getenv("KELVARA_FRAME_SHOT"))
        f.backend->CaptureScreen(shot);
}
// Registered before the spray benchmark, so in registration order these runs see the head before
// it is given a Paintable.
BENCHMARK(BM_IdleFrameOffscreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The heaviest spray frame in the room, drawn: 9 spots half a brush radius apart right across
// the head's 512 x 512 paint (the game's brush, nearly as wide as the head), the colour flipping
// every frame, then the frame rendered, the renderer painting the stroke on its copy of the
// texture. Arg 1: with the (software) GPU's work. "paint us" is the renderer's own time on the
// paint texture (the GL calls for the stroke), "upload B" what it sent of textures.
void BM_SprayFrameOffscreen(benchmark::State& state) {
    Fixture& f = GetFixture();
    if (!f.backend) {
        state.SkipWithError(DesktopFailureReason().c_str());
        return;
    }
    SceneObject* head = nullptr;
    for (const auto& root : f.scene.GetRoots())
        if (root->GetName() == "Head")
            head = root.get();
    // A renderer of the bench's own, in the back end's context, for its counts.
    f.backend->Render(f.scene);
    // Built once and kept for later runs. Init needs a current GL context, hence the back end's
    // render just before. A failed Init leaves null, and every run then skips.
    static GlRenderer* renderer = [] {
        auto* r = new GlRenderer;
        std::string error;
        return r->Init(&error) ? r : nullptr;
    }();
    if (head == nullptr || renderer == nullptr) {
        state.SkipWithError("no head in the room, or no renderer");
        return;
    }
    Paintable* paint = head->GetComponent<Paintable>();
    if (paint == nullptr) {
        // The component stays on the shared head, so later runs reuse it along with the paint
        // already on it. EnsureBuilt makes the surface here, outside the timed loop.
        paint = &head->AddComponent<Paintable>(512);
        paint->EnsureBuilt();
    }
    // An untimed frame, so work this renderer does only when it first meets the scene or the new
    // paint texture stays out of the loop.
    renderer->Render(f.scene, 1080, 1920);
    constexpr int kStamps = 9;
    // The brush keeps its proportion to the head: 0.45 on a head of radius 0.5 becomes 0.9 * 1.15
    // = 1.035 here.
    constexpr float kHeadRadius = 1.15f, kRadius = 0.45f / 0.5f * kHeadRadius;
    const Rgba colours[2] = {Rgba(0.95f, 0.45f, 0.4f, 1), Rgba(0.4f, 0.6f, 0.95f, 1)};
    Vec3 centres[kStamps];
    int64_t i = 0, strokes = 0;
    size_t upload = 0;
    double paintMicros = 0, maxPaintMicros = 0;
    for (auto _ : state) {
        // The angle steps from 0 to 6.2, just short of a full turn, then starts over, so the
        // stroke's direction changes each frame.
        const float a = 0.1f * static_cast<float>(i % 63);
        const Vec3 side(std::cos(a), -0.25f, std::sin(a) * 0.3f);
        // k - 8 runs from -8 to 0: the last spot lands at the head's front, z = -1.035, and the
        // first lies 8 * 0.5175 = 4.14 away along the stroke. The 8 is kStamps - 1, so change them
        // together. Normalising keeps the spacing equal at every angle.
        for (int k = 0; k < kStamps; ++k)
            centres[k] = Vec3(0, 0, -0.9f * kHeadRadius) +
                         glm::normalize(side) * (0.5f * kRadius * static_cast<float>(k - 8));
        paint->Stamp(centres, kStamps, kRadius, colours[i % 2]);
        benchmark::DoNotOptimize(PaintService::GetPaintedRatio());
        Time::Advance(1.0 / 60.0);
        renderer->Render(f.scene, 1080, 1920);
        if (state.range(0) == 1)
            glFinish();
        // The sums below treat these as figures for the latest Render call, so they must be read
        // once after each one.
        const GlRenderer::Stats& stats = renderer->GetStats();
        strokes += stats.strokesPainted;
        upload += stats.textureUploadBytes;
        paintMicros += stats.paintMicros;
        // The largest value shows a spike that the average hides: 99 frames at 10 us and one at
        // 500 average only 14.9.
        maxPaintMicros = std::max(maxPaintMicros, stats.paintMicros);
        ++i;
    }
    // i counts the frames run; the floor of 1 avoids dividing by zero when there were none.
    state.counters["strokes painted/frame"] =
        benchmark::Counter(double(strokes) / double(std::max<int64_t>(1, i)));
    state.counters["upload B/frame"] =
        benchmark::Counter(double(upload) / double(std::max<int64_t>(1, i)));
    // The renderer's own time on the stroke (GL calls issued, not the GPU's work).
    state.counters["paint us/frame"] =
        benchmark::Counter(paintMicros / double(std::max<int64_t>(1, i)));
    state.counters["paint us max"] = benchmark::Counter(maxPaintMicros);
}
BENCHMARK(BM_SprayFrameOffscreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Kelvara

// Supplies main, which runs the benchmarks registered above, so it has to stand outside the
// namespaces.
BENCHMARK_MAIN();
