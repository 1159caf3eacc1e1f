// Mesh deformation and painting on the game's head (the sculpt and paint views' cube sphere of
// 20 subdivisions: 4,800 triangles, 2,646 vertices), per frame. "allocs_per_frame" counts the
// heap allocations made during the timed frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "alloc_counter.h"
#include "engine/geom/mesh_deform.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/geom/paint.h"
#include "engine/physics/physics.h"

namespace Kelvara {
namespace {

// As the face view templates build it (src/game/assembly/face_view_templates.cpp).
constexpr int kHeadSubdivisions = 20;  // 12 * 20 * 20 = 4,800 triangles

void ReportAllocations(benchmark::State& state, long before) {
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(AllocCounter::Count() - before) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())));
}

std::shared_ptr<Mesh> MakeHead() {
    return std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, kHeadSubdivisions));
}

struct DeformRig {
    SceneObject obj{"Head"};
    SpherifyModifier* spherify;
    FfdModifier* ffd;
    ModifyObject* stack;
    DeformRig() {
        auto mesh = MakeHead();
        obj.AddComponent<MeshFilter>(mesh);
        spherify = &obj.AddComponent<SpherifyModifier>();
        ffd = &obj.AddComponent<FfdModifier>();
        stack = &obj.AddComponent<ModifyObject>();
        stack->SetMesh(mesh);
        stack->MeshUpdated();
    }
    size_t Vertices() const { return stack->GetWorkingMesh()->GetVertexCount(); }
};

// The game's head bound to a lattice fitted around it, and room for the moved points.
struct BoundLattice {
    std::shared_ptr<Mesh> head = MakeHead();
    FfdLattice lattice;
    std::vector<Vec3> out;
    BoundLattice() {
        head->RecalculateBounds();
        lattice.Fit(head->GetBounds());
        lattice.Bind(head->GetPositions());
        out.resize(head->GetVertexCount());
    }
};

// The lattice sum alone: 27 weighted offsets per vertex.
void BM_FFD_LatticeSum(benchmark::State& state) {
    BoundLattice rig;
    auto& [head, lattice, out] = rig;
    float t = 0;
    lattice.Evaluate(head->GetPositions(), out);
    const long allocsBefore = AllocCounter::Count();
    for (auto _ : state) {
        t += 0.01f;
        lattice.SetPoint(26, lattice.GetRestPoint(26) + Vec3(0.1f * std::sin(t), 0.05f, 0));
        lattice.Evaluate(head->GetPositions(), out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, allocsBefore);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_FFD_LatticeSum);

// The lattice as a sculpting frame runs it: one control point moved, only its share added.
void BM_FFD_LatticeUpdateOnePoint(benchmark::State& state) {
    BoundLattice rig;
    auto& [head, lattice, out] = rig;
    FfdLattice::Offsets applied{};
    float t = 0;
    lattice.Update(head->GetPositions(), out, applied, true);
    const long allocsBefore = AllocCounter::Count();
    for (auto _ : state) {
        t += 0.01f;
        lattice.SetPoint(26, lattice.GetRestPoint(26) + Vec3(0.1f * std::sin(t), 0.05f, 0));
        lattice.Update(head->GetPositions(), out, applied, false);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, allocsBefore);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_FFD_LatticeUpdateOnePoint);

// A frame of sculpting: one control point moved, the stack applied (lattice, seamless normals,
// bounds), as the renderer and collider then see it.
void BM_FFD_MoveOnePointFrame(benchmark::State& state) {
    DeformRig rig;
    Vec3 rest = rig.ffd->GetControlPointLocal(22);
    float t = 0;
    // The first move binds the lattice's weights (once per source).
    rig.ffd->SetControlPointLocal(22, rest + Vec3(0, 0.01f, 0));
    rig.stack->Apply();
    const long allocsBefore = AllocCounter::Count();
    for (auto _ : state) {
        t += 0.01f;
        rig.ffd->SetControlPointLocal(22, rest + Vec3(0, 0.1f * std::sin(t), 0.05f));
        rig.stack->Apply();
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, allocsBefore);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rig.Vertices()));
}
BENCHMARK(BM_FFD_MoveOnePointFrame);

// The game's head in a scene with the stack (spherify, lattice) and its collider.
struct SculptRig {
    Scene scene;
    SceneObject& obj = scene.CreateObject("Head");
    std::shared_ptr<Mesh> mesh = MakeHead();
    FfdModifier* ffd;
    ModifyObject* stack;
    MeshCollider* collider;
    RaycastHit hit;
    SculptRig() {
        obj.AddComponent<MeshFilter>(mesh);
        obj.AddComponent<SpherifyModifier>();
        ffd = &obj.AddComponent<FfdModifier>();
        stack = &obj.AddComponent<ModifyObject>();
        stack->SetMesh(mesh);
        stack->MeshUpdated();
        collider = &obj.AddComponent<MeshCollider>();
        collider->SetMesh(stack->GetWorkingMesh());
    }
    // The stack applied, then a ray at the head for the next press.
    void Frame() {
        stack->Apply();
        benchmark::DoNotOptimize(Physics::Raycast(Vec3(0, 0, -3), Vec3(0, 0, 1), hit));
        benchmark::ClobberMemory();
    }
};

// A whole sculpting frame as the game runs it: the finger moves a handle, the handle's lattice
// point follows, the stack applies (lattice, seamless normals, bounds) and the head's collider
// refits for the next ray.
void BM_SculptingFullFrame(benchmark::State& state) {
    SculptRig rig;
    SceneObject& handle = rig.scene.CreateObject("Handle");
    const Vec3 start = 0.5f * rig.ffd->GetControlPointWorld(8);
    const Vec3 offset(start.x, start.y, 0);
    float t = 0;
    const auto frame = [&] {
        t += 0.05f;
        Transform& h = handle.GetTransform();
        h.SetPosition(start + Vec3(0.2f * std::sin(t), 0.15f * std::cos(t), 0));
        const Vec3 p = h.GetPosition();
        const float z = rig.ffd->GetControlPointWorld(17).z;
        rig.ffd->SetControlPointWorld(17, Vec3(p.x + offset.x, p.y + offset.y, z));
        rig.Frame();
    };
    // The first frames bind the lattice and build the collider's tree.
    frame();
    frame();
    const long allocsBefore = AllocCounter::Count();
    for (auto _ : state)
        frame();
    ReportAllocations(state, allocsBefore);
    // A tree grown too loose is built again (and allocates): how often that happened.
    state.counters["tree_builds"] = benchmark::Counter(rig.collider->GetBuildCount());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rig.mesh->GetVertexCount()));
}
BENCHMARK(BM_SculptingFullFrame);

// The frames after the finger stops: nothing moved, so the stack works out the lattice's full
// sum a share a frame (the drag frames only add each move's share) and the last of those frames
// writes it: normals, bounds and the refit as above. Arg 0: that heaviest last frame alone;
// 1: the lighter frames before it, all of them together.
void BM_SculptingSettleFrame(benchmark::State& state) {
    const bool last = state.range(0) == 0;
    SculptRig rig;
    const Vec3 rest = rig.ffd->GetControlPointLocal(17);
    float t = 0;
    const auto drag = [&] {
        t += 0.05f;
        rig.ffd->SetControlPointLocal(17, rest + Vec3(0.2f * std::sin(t), 0.15f * std::cos(t), 0));
        rig.Frame();
    };
    drag();
    drag();
    const long allocsBefore = AllocCounter::Count();
    // Timed by hand: pausing the benchmark's own clocks costs more than a frame here.
    using Clock = std::chrono::steady_clock;
    constexpr size_t kLighter = FfdModifier::kSettleFrames - 1;
    for (auto _ : state) {
        drag();
        if (last)
            for (size_t f = 0; f < kLighter; ++f)
                rig.Frame();
        const Clock::time_point start = Clock::now();
        for (size_t f = 0, n = last ? 1 : kLighter; f < n; ++f)
            rig.Frame();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    ReportAllocations(state, allocsBefore);
}
BENCHMARK(BM_SculptingSettleFrame)->Arg(0)->Arg(1)->UseManualTime();

// A frame of the box step: the percentage changed, the stack applied.
void BM_Spherify_Frame(benchmark::State& state) {
    DeformRig rig;
    float t = 0;
    const long allocsBefore = AllocCounter::Count();
    for (auto _ : state) {
        t += 0.01f;
        rig.spherify->SetPercentage(60 + 50 * std::sin(t));
        rig.stack->Apply();
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, allocsBefore);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rig.Vertices()));
}
BENCHMARK(BM_Spherify_Frame);

// One brush stamp of radius 0.25 on a head of radius 0.5 with a 1024 x 1024 paint texture, and
// the painted ratio read. The brush sweeps around the head.
void BM_PaintStamp_1024(benchmark::State& state) {
    const int64_t run = state.range(0);  // stamps per colour
    SceneObject obj("Head");
    auto mesh = MakeHead();
    obj.AddComponent<MeshFilter>(mesh);
    auto& paint = obj.AddComponent<Paintable>(1024);
    auto& counter = obj.AddComponent<PaintCounter>();
    counter.SetMaskMesh(mesh.get());
    paint.EnsureBuilt();
    counter.GetRatio();
    const Rgba colours[2] = {Rgba(1, 0, 0, 1), Rgba(0, 0, 1, 1)};
    int64_t i = 0, texels = 0;
    for (auto _ : state) {
        float a = 0.05f * static_cast<float>(i % 64);
        Vec3 at = Vec3(std::cos(a), 0.3f, std::sin(a)) * 0.5f;
        texels += static_cast<int64_t>(paint.Stamp(at, 0.25f, colours[(i / run) % 2]));
        benchmark::DoNotOptimize(counter.GetRatio());
        ++i;
    }
    state.counters["texels/stamp"] =
        benchmark::Counter(static_cast<double>(texels) / std::max<int64_t>(1, i));
}
// 64: the spray sweeps slowly in one colour (the game's case); 1: the colour flips every stamp,
// so every texel under the brush is rewritten (the worst case).
BENCHMARK(BM_PaintStamp_1024)->Arg(64)->Arg(1)->Unit(benchmark::kMillisecond);

// The heaviest spray frame: the can jumped so far that it fills the way with its most stamps,
// 8 plus the brush's own, half a brush radius apart as the can places them (the game's brush,
// nearly as wide as the head), through the head's front; then the painted share is read.
// The colour flips every frame, so every texel under the stroke changes; the head turns a
// little each frame. Args: the texture's size (the game's 512, and 1024); the spacing in
// hundredths of the radius (50: the can's; 12: a stroke four times denser, as a stress case);
// whether the renderer paints the strokes again (1) or is sent the changed texels (0).
void BM_SprayFrame(benchmark::State& state) {
    const int res = static_cast<int>(state.range(0));
    const float spacing = static_cast<float>(state.range(1)) / 100.0f;
    SceneObject obj("Head");
    auto mesh = MakeHead();
    obj.AddComponent<MeshFilter>(mesh);
    auto& paint = obj.AddComponent<Paintable>(res);
    auto& counter = obj.AddComponent<PaintCounter>();
    counter.SetMaskMesh(mesh.get());
    paint.EnsureBuilt();
    counter.GetRatio();
    paint.SetStrokesRepainted(state.range(2) == 1);
    paint.GetTexture()->TakeDirtyRects();  // the texture's first upload, whole
    const Rgba colours[2] = {Rgba(1, 0, 0, 1), Rgba(0, 0, 1, 1)};
    constexpr int kStamps = 9;
    constexpr float kRadius = 0.45f;  // the game's brush
    Vec3 centres[kStamps];
    int64_t i = 0, texels = 0, upload = 0, rects = 0, incomplete = 0;
    for (auto _ : state) {
        const float a = 0.1f * static_cast<float>(i % 63);
        const Vec3 side(std::cos(a), -0.25f, std::sin(a)), front(-std::sin(a), 0, std::cos(a));
        const float step = spacing * kRadius;
        for (int k = 0; k < kStamps; ++k)
            centres[k] = front * 0.45f + side * (step * static_cast<float>(k - kStamps / 2));
        texels += static_cast<int64_t>(paint.Stamp(centres, kStamps, kRadius, colours[i % 2]));
        benchmark::DoNotOptimize(counter.GetRatio());
        upload += static_cast<int64_t>(paint.GetTexture()->TakeDirtyRects().GetArea() * 4);
        const PaintStroke* stroke = paint.GetStroke(paint.GetStrokeCount());
        rects += stroke->rectCount;
        incomplete += paint.AreStrokesRepainted() && !stroke->complete ? 1 : 0;
        ++i;
    }
    state.counters["texels/frame"] =
        benchmark::Counter(static_cast<double>(texels) / std::max<int64_t>(1, i));
    // What the renderer sends again for the frame: the changed rectangles, RGBA8.
    state.counters["upload B/frame"] =
        benchmark::Counter(static_cast<double>(upload) / std::max<int64_t>(1, i));
    // What a renderer that paints the stroke itself draws over: rectangles, and strokes whose
    // rectangles did not fit.
    state.counters["stroke rects"] =
        benchmark::Counter(static_cast<double>(rects) / std::max<int64_t>(1, i));
    state.counters["incomplete"] = benchmark::Counter(static_cast<double>(incomplete));
}
BENCHMARK(BM_SprayFrame)
    ->Args({512, 50, 1})
    ->Args({512, 50, 0})
    ->Args({1024, 50, 1})
    ->Args({1024, 50, 0})
    ->Args({512, 12, 1})
    ->Args({512, 12, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
// Building the game's 512 x 512 paint surface for a new head, all at once (the game spreads
// it over frames). Arg 1: the UV layout is the one kept from the head before, as on every
// level after the first; 0: a layout never seen, rasterised as well.
void BM_PaintSurfaceBuild(benchmark::State& state) {
    const bool knownLayout = state.range(0) == 1;
    auto mesh = MakeHead();
    const std::vector<Vec2> uvs = mesh->GetUVs();
    std::vector<Vec2> nudged = uvs;
    nudged[0].x += 1e-6f;
    bool flip = false;
    for (auto _ : state) {
        if (!knownLayout) {
            flip = !flip;  // another layout than the last build's
            mesh->SetUVs(flip ? nudged : uvs);
        }
        SceneObject obj("Head");
        obj.AddComponent<MeshFilter>(mesh);
        auto& paint = obj.AddComponent<Paintable>(512);
        benchmark::DoNotOptimize(paint.EnsureBuilt());
    }
}
BENCHMARK(BM_PaintSurfaceBuild)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
}  // namespace Kelvara

BENCHMARK_MAIN();
