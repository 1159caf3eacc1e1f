// Collision queries against a head-sized mesh (about 10,000 triangles) and a handful of boxes,
// ours beside Bullet's on the same rays, plus building and refitting the mesh's tree.
//
//   build/<dir>/bench/physics_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
//
// Every query benchmark cycles through the same fixed set of rays, aimed from outside at the
// head's middle so most of them hit, some graze and some miss.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/geom/mesh.h"
#include "engine/physics/internal/triangle_bvh.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"

#if KELVARA_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace Kelvara {
namespace {

// Times ray casts, sphere sweeps, tree builds and refits for two collision libraries on the same
// generated input. Formulas and fixed seeds produce the head, the boxes and the rays, so both
// sides work on equal data. The Kelvara side fills a Scene with colliders and asks through
// Physics, which is not handed the scene, so that scene must stay alive during the loop; the
// Bullet side keeps its own world and queries it directly. Query loops walk the ray list round and
// round and report the share of hits, a check that the two set-ups agree. The Bullet half is
// compiled only when KELVARA_HAVE_BULLET is nonzero.
constexpr int kRings = 50;
constexpr int kSegments = 100;  // 2 * 50 * 100 = 10,000 triangles
constexpr int kRayCount = 1024;
constexpr float kSweepRadius = 0.1f;
// Long enough not to cut off a hit: rays start 3 from the centre, and the farthest possible box
// corner is about 3.12 from it on the other side.
constexpr float kRayLength = 10.0f;

struct HeadMesh {
    std::vector<Vec3> positions;
    std::vector<uint32_t> indices;
};

// A lumpy sphere of radius about 1: a sculpted head stand-in.
HeadMesh MakeHead(float wobble = 0.0f) {
    // wobble shifts the phase of the lumps. It moves vertices but leaves their number and the
    // indices alone, so heads with different wobble can be swapped under one tree, as the refit
    // benchmarks do.
    HeadMesh m;
    for (int r = 0; r <= kRings; ++r) {
        float theta = 3.14159265f * r / kRings;
        // Both loops include their end, giving 51 * 101 = 5,151 vertices. The last column repeats
        // the first at a full turn, so g + 1 below needs no wrapping.
        for (int g = 0; g <= kSegments; ++g) {
            float phi = 2.0f * 3.14159265f * g / kSegments;
            // Stays between 0.94 and 1.06. At r = 25, g = 0 and no wobble both waves peak, and the
            // vertex is about (1.06, 0, 0).
            float radius = 1.0f + 0.06f * std::sin(5 * theta + wobble) * std::cos(3 * phi);
            m.positions.push_back(radius * Vec3(std::sin(theta) * std::cos(phi),
                                                std::cos(theta) * 1.15f,
                                                std::sin(theta) * std::sin(phi)));
        }
    }
    // Rows are kSegments + 1 long because of the repeated column: at(1, 0) is 101.
    auto at = [](int r, int g) { return static_cast<uint32_t>(r * (kSegments + 1) + g); };
    for (int r = 0; r < kRings; ++r)
        for (int g = 0; g < kSegments; ++g) {
            // Splits each grid cell along one diagonal with the same winding: the first cell gives
            // 0, 101, 102 and 0, 102, 1. At the poles a row shrinks onto the axis, so without
            // wobble one triangle of each cell there has practically no area.
            m.indices.insert(m.indices.end(), {at(r, g), at(r + 1, g), at(r + 1, g + 1)});
            m.indices.insert(m.indices.end(), {at(r, g), at(r + 1, g + 1), at(r, g + 1)});
        }
    return m;
}

struct TestRay {
    Vec3 origin, dir;
};

std::vector<TestRay> MakeRays() {
    // The fixed seed repeats the same rays on each call, which lets separate benchmarks be
    // compared. The distributions are left to the standard library, so another library may give
    // other rays.
    std::mt19937 rng(1234);
    std::normal_distribution<float> n(0.0f, 1.0f);
    // Three normal values scaled to length 1 give directions spread evenly over the sphere,
    // without the bunching at corners that uniform coordinates would have.
    auto unit = [&] { return glm::normalize(Vec3(n(rng), n(rng), n(rng))); };
    std::vector<TestRay> rays;
    for (int i = 0; i < kRayCount; ++i) {
        Vec3 o = unit() * 3.0f;
        // A point 0 to 1.2 from the centre. The origin is 3 away, so target - o is at least 1.8
        // long and can be normalised.
        Vec3 target = unit() * 1.0f * std::uniform_real_distribution<float>(0.0f, 1.2f)(rng);
        rays.push_back({o, glm::normalize(target - o)});
    }
    return rays;
}

// 20 boxes scattered through the space the rays cross.
std::vector<std::pair<Vec3, Vec3>> MakeBoxes() {
    std::mt19937 rng(99);
    // pos is a box's centre and size its full edges, so a box reaches at most 1.5 + 0.3 = 1.8
    // along an axis.
    std::uniform_real_distribution<float> pos(-1.5f, 1.5f), size(0.2f, 0.6f);
    std::vector<std::pair<Vec3, Vec3>> boxes;
    for (int i = 0; i < 20; ++i)
        boxes.push_back(
            {Vec3(pos(rng), pos(rng), pos(rng)), Vec3(size(rng), size(rng), size(rng))});
    return boxes;
}

std::shared_ptr<Mesh> ToMesh(const HeadMesh& h) {
    auto mesh = std::make_shared<Mesh>("head");
    mesh->SetPositions(h.positions);
    // The sub-mesh has to exist before the next line fills number 0.
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(0, h.indices);
    return mesh;
}

// ---- ours -----------------------------------------------------------------------------------
struct KelvaraHeadScene {
    Scene scene;
    KelvaraHeadScene() {
        SceneObject& head = scene.CreateObject("head");
        // The Bullet head gets the same 20 degree turn about y, so the same rays meet the same
        // surface and both sides deal with a rotated mesh.
        head.GetTransform().SetEulerAngles({0, 20, 0});
        head.AddComponent<MeshCollider>().SetMesh(ToMesh(MakeHead()));
    }
};

struct KelvaraBoxScene {
    Scene scene;
    KelvaraBoxScene() {
        for (auto& [p, s] : MakeBoxes()) {
            SceneObject& obj = scene.CreateObject("box");
            obj.GetTransform().SetPosition(p);
            obj.AddComponent<BoxCollider>().size = s;
        }
    }
};

void RunKelvaraRays(benchmark::State& state) {
    const std::vector<TestRay> rays = MakeRays();
    size_t i = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        // Wraps round after 1,024 rays, so the iteration count is free to be anything.
        const TestRay& r = rays[i++ % rays.size()];
        bool got = Physics::Raycast(r.origin, r.dir, hit, kRayLength);
        hits += got;
        // Keeps the compiler from dropping a cast whose result is not otherwise used.
        benchmark::DoNotOptimize(hit);
    }
    // 700 hits in 1,000 iterations give 70. A run that stops partway through the list weights its
    // first rays more, so small differences between benchmarks are normal.
    state.counters["hit%"] = 100.0 * hits / std::max<size_t>(1, state.iterations());
}

void BM_RaycastMesh_kelvara(benchmark::State& state) {
    KelvaraHeadScene s;
    RunKelvaraRays(state);
}

void BM_RaycastBoxes_kelvara(benchmark::State& state) {
    KelvaraBoxScene s;
    RunKelvaraRays(state);
}

void BM_SphereCastMesh_kelvara(benchmark::State& state) {
    KelvaraHeadScene s;
    const std::vector<TestRay> rays = MakeRays();
    size_t i = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const TestRay& r = rays[i++ % rays.size()];
        hits += Physics::SphereCast(r.origin, kSweepRadius, r.dir, hit, kRayLength);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit%"] = 100.0 * hits / std::max<size_t>(1, state.iterations());
}

void BM_MeshBuild_kelvara(benchmark::State& state) {
    HeadMesh h = MakeHead();
    for (auto _ : state) {
        // A fresh tree each time, so its allocation and destruction are part of the measured time.
        Collision::TriangleBvh bvh;
        bvh.Build(h.positions, h.indices);
        benchmark::DoNotOptimize(bvh.GetNodeCount());
    }
}

void BM_MeshRefit_kelvara(benchmark::State& state) {
    HeadMesh a = MakeHead(0.0f), b = MakeHead(1.0f);
    Collision::TriangleBvh bvh;
    bvh.Build(a.positions, a.indices);
    bool flip = false;
    for (auto _ : state) {
        // The tree was built on a, so the first refit goes to b and each later one swaps back. No
        // call gets the positions it already has.
        flip = !flip;
        benchmark::DoNotOptimize(bvh.Refit(flip ? b.positions : a.positions));
    }
}

// The whole path the game takes when a sculpting stroke moved the head: the mesh's version
// changes, the next cast compares the triangles, refits and answers.
void BM_MeshColliderRefitAndCast_kelvara(benchmark::State& state) {
    Scene scene;
    // Shared between this function and the collider, so the edits below reach the mesh being cast
    // against.
    auto mesh = std::make_shared<Mesh>(*ToMesh(MakeHead()));
    SceneObject& head = scene.CreateObject("head");
    head.AddComponent<MeshCollider>().SetMesh(mesh);
    HeadMesh a = MakeHead(0.0f), b = MakeHead(1.0f);
    RaycastHit hit;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        std::vector<Vec3>& p = mesh->EditPositions();
        const std::vector<Vec3>& src = flip ? b.positions : a.positions;
        // Overwrites in place, which needs equal vertex counts; both heads have 5,151. This copy
        // is timed along with the cast.
        std::copy(src.begin(), src.end(), p.begin());
        benchmark::DoNotOptimize(Physics::Raycast(Vec3(0, 0, -3), Vec3(0, 0, 1), hit));
    }
}

BENCHMARK(BM_RaycastMesh_kelvara);
BENCHMARK(BM_RaycastBoxes_kelvara);
BENCHMARK(BM_SphereCastMesh_kelvara);
BENCHMARK(BM_MeshBuild_kelvara)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshRefit_kelvara)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshColliderRefitAndCast_kelvara)->Unit(benchmark::kMillisecond);

// ---- Bullet ---------------------------------------------------------------------------------
#if KELVARA_HAVE_BULLET
btVector3 ToBt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}

// Bullet's world holds plain pointers to the configuration, dispatcher, broadphase and objects and
// owns none of them. The declaration order matters: the first three must be built before world and
// outlive it.
struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    void Add(std::unique_ptr<btCollisionShape> shape, const btTransform& pose) {
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(shape.get());
        // Set before the object is added, because Bullet works out its broadphase box from the
        // pose at that moment.
        obj->setWorldTransform(pose);
        world.addCollisionObject(obj.get());
        // Moving the unique_ptr does not move the shape itself, so the pointers handed to Bullet
        // stay valid as the vectors grow.
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(obj));
    }
    // The vectors are declared after world and so are destroyed before it. Taking the objects out
    // first leaves the world no dangling pointers for its own destructor.
    ~BulletWorld() {
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
    }
};

// Each member points into earlier ones: the vertex array reads mesh without copying it, and the
// shape reads the vertex array. Members are destroyed in reverse, so world and the shape it owns
// go first.
struct BulletHead {
    HeadMesh mesh = MakeHead();
    std::unique_ptr<btTriangleIndexVertexArray> vertices;
    btBvhTriangleMeshShape* shape = nullptr;
    BulletWorld world;

    BulletHead() {
        // Counts and strides are given by hand: 30,000 / 3 = 10,000 triangles, 12 bytes of indices
        // each. Reading the indices as int is fine because the largest is 5,150. The vertex
        // pointer is a float pointer, so Bullet must be built with single precision.
        vertices = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(mesh.indices.size() / 3), reinterpret_cast<int*>(mesh.indices.data()),
            3 * static_cast<int>(sizeof(uint32_t)), static_cast<int>(mesh.positions.size()),
            &mesh.positions[0].x, static_cast<int>(sizeof(Vec3)));
        // The argument true asks for quantized node boxes, which take less memory.
        auto s = std::make_unique<btBvhTriangleMeshShape>(vertices.get(), true);
        shape = s.get();
        btTransform pose;
        pose.setIdentity();
        pose.setRotation(btQuaternion(btVector3(0, 1, 0), 20.0f * 3.14159265f / 180.0f));
        world.Add(std::move(s), pose);
        world.world.updateAabbs();
    }
};

void RunBulletRays(benchmark::State& state, btCollisionWorld& world) {
    const std::vector<TestRay> rays = MakeRays();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const TestRay& r = rays[i++ % rays.size()];
        // Bullet takes two end points where Physics takes a direction and a length; the end is
        // placed so that the reach is the same.
        btVector3 from = ToBt(r.origin), to = ToBt(r.origin + r.dir * kRayLength);
        // A new callback for each ray, since it remembers the closest hit so far and an old one
        // would hide farther hits of the next ray.
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
    state.counters["hit%"] = 100.0 * hits / std::max<size_t>(1, state.iterations());
}

void BM_RaycastMesh_bullet(benchmark::State& state) {
    BulletHead head;
    RunBulletRays(state, head.world.world);
}

void BM_RaycastBoxes_bullet(benchmark::State& state) {
    BulletWorld w;
    for (auto& [p, s] : MakeBoxes()) {
        btTransform pose;
        pose.setIdentity();
        pose.setOrigin(ToBt(p));
        // btBoxShape wants half extents, while BoxCollider takes full edges: 0.6 becomes 0.3.
        w.Add(std::make_unique<btBoxShape>(ToBt(s * 0.5f)), pose);
    }
    w.world.updateAabbs();
    RunBulletRays(state, w.world);
}

void BM_SphereCastMesh_bullet(benchmark::State& state) {
    BulletHead head;
    btSphereShape sphere(kSweepRadius);
    const std::vector<TestRay> rays = MakeRays();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const TestRay& r = rays[i++ % rays.size()];
        btTransform from, to;
        // A default btTransform is uninitialised, so the rotation has to be set before only the
        // origin is filled in.
        from.setIdentity();
        to.setIdentity();
        from.setOrigin(ToBt(r.origin));
        to.setOrigin(ToBt(r.origin + r.dir * kRayLength));
        btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
        head.world.world.convexSweepTest(&sphere, from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
    state.counters["hit%"] = 100.0 * hits / std::max<size_t>(1, state.iterations());
}

void BM_MeshBuild_bullet(benchmark::State& state) {
    HeadMesh h = MakeHead();
    // Made once outside the loop: it only refers to h, so the loop times the tree and not the
    // preparation of the data.
    btTriangleIndexVertexArray vertices(
        static_cast<int>(h.indices.size() / 3), reinterpret_cast<int*>(h.indices.data()),
        3 * static_cast<int>(sizeof(uint32_t)), static_cast<int>(h.positions.size()),
        &h.positions[0].x, static_cast<int>(sizeof(Vec3)));
    for (auto _ : state) {
        btBvhTriangleMeshShape shape(&vertices, true);
        benchmark::DoNotOptimize(shape.getOptimizedBvh());
    }
}

void BM_MeshRefit_bullet(benchmark::State& state) {
    HeadMesh a = MakeHead(0.0f), b = MakeHead(1.0f);
    // Bullet reads this copy's storage directly. a and b stay unchanged as the two sources.
    HeadMesh live = a;
    btTriangleIndexVertexArray vertices(
        static_cast<int>(live.indices.size() / 3), reinterpret_cast<int*>(live.indices.data()),
        3 * static_cast<int>(sizeof(uint32_t)), static_cast<int>(live.positions.size()),
        &live.positions[0].x, static_cast<int>(sizeof(Vec3)));
    btBvhTriangleMeshShape shape(&vertices, true);
    bool flip = false;
    for (auto _ : state) {
        // Leaves the copying of positions out of the time, as the Kelvara refit does no copying at
        // all.
        state.PauseTiming();
        flip = !flip;
        live.positions = flip ? b.positions : a.positions;  // same storage size: no realloc
        state.ResumeTiming();
        // The box must enclose every position the mesh can take, since the quantized nodes are
        // scaled to it. The head reaches at most about 1.22 along y and 1.06 across, well within
        // 2.
        shape.refitTree(btVector3(-2, -2, -2), btVector3(2, 2, 2));
        benchmark::DoNotOptimize(shape.getOptimizedBvh());
    }
}

BENCHMARK(BM_RaycastMesh_bullet);
BENCHMARK(BM_RaycastBoxes_bullet);
BENCHMARK(BM_SphereCastMesh_bullet);
BENCHMARK(BM_MeshBuild_bullet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshRefit_bullet)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace Kelvara

BENCHMARK_MAIN();
