// The stamp's shortcuts (cells and blocks skipped, filled whole or tested a few lanes at a time)
// against the plainest per-texel test: each surface point's distance from the kept stroke,
// worked out with the same float sums. Texel for texel, with no slack at the brush's edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/geom/mesh_shapes.h"
#include "engine/geom/paint.h"

namespace Kelvara {
namespace {

// Whether a surface point (object space) is inside the stroke, one texel at a time: the
// squared distance from the segment for a line stroke, from the nearest sphere for any other.
bool InsideStroke(const PaintStroke& s, Vec3 point) {
    const float r2 = s.radius * s.radius;
    const Vec3 m(point.x * s.scale.x, point.y * s.scale.y, point.z * s.scale.z);
    if (s.isCapsule) {
        const Vec3 a = s.capsuleStart, u = s.capsuleDirection;
        const float dx = m.x - a.x, dy = m.y - a.y, dz = m.z - a.z;
        float t = dx * u.x + dy * u.y + dz * u.z;
        t = t > 0.0f ? t : 0.0f;
        t = t < s.capsuleLength ? t : s.capsuleLength;
        const float ex = dx - u.x * t, ey = dy - u.y * t, ez = dz - u.z * t;
        return ex * ex + ey * ey + ez * ez <= r2;
    }
    for (int i = 0; i < s.count; ++i) {
        const float dx = m.x - s.centres[i].x, dy = m.y - s.centres[i].y, dz = m.z - s.centres[i].z;
        if (!(dx * dx + dy * dy + dz * dz > r2))
            return true;
    }
    return false;
}

struct Rig {
    SceneObject obj{"Head"};
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, 12));
    Paintable* paint;
    PaintCounter* counter;
    Rig(int resolution, Vec3 scale, bool repainted) {
        obj.AddComponent<MeshFilter>(mesh);
        paint = &obj.AddComponent<Paintable>(resolution);
        counter = &obj.AddComponent<PaintCounter>();
        counter->SetMaskMesh(mesh.get());
        obj.GetTransform().SetEulerAngles(Vec3(12, -30, 7));
        obj.GetTransform().SetLocalScale(scale);
        paint->SetStrokesRepainted(repainted);
        paint->EnsureBuilt();
    }
};

// A line of spots the can leaves (spacing in radii), every other one off it by `zigzag` radii.
std::vector<Vec3> Spots(Vec3 from, Vec3 dir, int count, float radius, float spacing, float zigzag) {
    const Vec3 side = glm::normalize(glm::cross(dir, Vec3(0.3f, 1, 0.2f)));
    std::vector<Vec3> spots;
    for (int k = 0; k < count; ++k)
        spots.push_back(from + dir * (spacing * radius * static_cast<float>(k)) +
                        side * (k % 2 == 1 ? zigzag * radius : 0.0f));
    return spots;
}

// Each stroke painted several times over, the colour changing (the clear colour among them),
// and moved a little each time: cells wholly inside that hold one colour, cells the edge cuts,
// texels turning from the clear colour and back. A texture whose size is not a multiple of the
// block's eight texels, a stretched head, and a renderer painting the strokes again or not.
TEST(PaintStamp, PaintsExactlyThePerTexelTest) {
    struct Stroke {
        const char* name;
        Vec3 at;  // surface direction the stroke starts over
        int count;
        float radius, spacing, zigzag;
        bool capsule;
    };
    const Stroke strokes[] = {
        {"the game's line", Vec3(-1, -0.25f, 1), 9, 0.45f, 0.5f, 0, true},
        {"a tight line", Vec3(0.2f, 1, 0.4f), 17, 0.3f, 0.12f, 0, true},
        {"a zigzag", Vec3(1, 0.1f, -0.3f), 9, 0.45f, 0.5f, 0.2f, false},
        {"a lone spot", Vec3(0, -1, 0.2f), 1, 0.45f, 0, 0, true},
        {"a small spot on a chart corner", Vec3(1, 1, 1), 1, 0.09f, 0, 0, true},
        {"a short line along a chart edge", Vec3(1, 1, 0), 5, 0.07f, 0.5f, 0, true},
    };
    struct Setup {
        int resolution;
        Vec3 scale;
        bool repainted;
    };
    const Setup setups[] = {
        {128, Vec3(1), true},
        {128, Vec3(1.3f, 0.8f, 1), false},
        {61, Vec3(1), false},  // 61 x 61 texels: the last run of eight is cut short
    };
    const Rgba colours[] = {Rgba(1, 0, 0, 1), Rgba(0, 0, 1, 1), Rgba(1, 1, 1, 1)};
    for (const Setup& setup : setups) {
        Rig rig(setup.resolution, setup.scale, setup.repainted);
        const PaintSurface& s = rig.paint->GetSurface();
        const Transform& tr = rig.obj.GetTransform();
        for (const Stroke& st : strokes) {
            for (int pass = 0; pass < 5; ++pass) {
                const Vec3 from = tr.TransformPoint(glm::normalize(st.at) * 0.5f) +
                                  Vec3(0.02f, -0.01f, 0.015f) * static_cast<float>(pass % 2);
                const Vec3 dir = glm::normalize(Vec3(0.6f, -0.2f, 0.8f));
                const std::vector<Vec3> spots =
                    Spots(from, dir, st.count, st.radius, st.spacing, st.zigzag);
                const Rgba colour = colours[pass % 3];
                const std::vector<uint32_t> before = rig.paint->GetTexture()->GetPixels();
                const size_t changed =
                    rig.paint->Stamp(spots.data(), spots.size(), st.radius, colour);
                const PaintStroke* kept = rig.paint->GetStroke(rig.paint->GetStrokeCount());
                ASSERT_NE(kept, nullptr);
                ASSERT_EQ(kept->isCapsule, st.capsule) << st.name;
                std::vector<uint32_t> expect = before;
                size_t inside = 0;
                for (size_t i = 0; i < s.GetTexelCount(); ++i)
                    if (InsideStroke(*kept, s.GetPoint(i))) {
                        ++inside;
                        expect[s.GetTexelIndex(i)] = kept->color;
                    }
                ASSERT_GT(inside, 0u) << st.name << " misses the head";
                const std::vector<uint32_t>& now = rig.paint->GetTexture()->GetPixels();
                size_t wrong = 0, differ = 0;
                for (size_t t = 0; t < now.size(); ++t) {
                    wrong += now[t] != expect[t];
                    differ += now[t] != before[t];
                }
                ASSERT_EQ(wrong, 0u)
                    << st.name << ", pass " << pass << ", " << setup.resolution << " texels";
                // The texels changed and the painted share follow the texture.
                ASSERT_EQ(changed, differ) << st.name;
                size_t painted = 0;
                const uint32_t clear = Texture::Pack(rig.paint->GetClearColor());
                const std::vector<uint8_t>& cover = s.GetCoverage();
                for (size_t t = 0; t < now.size(); ++t)
                    painted += cover[t] && now[t] != clear;
                ASSERT_EQ(rig.counter->GetChangedCount(), painted) << st.name;
            }
        }
    }
}

}  // namespace
}  // namespace Kelvara
