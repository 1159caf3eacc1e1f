#include "engine/geom/paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/base/log.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh_shapes.h"

namespace Kelvara {
namespace {

const Rgba kRed(1, 0, 0, 1);
const Rgba kWhite(1, 1, 1, 1);

// A head of radius 0.5 with a paintable and a counter masked by its own mesh.
struct Head {
    SceneObject obj{"Head"};
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, 12));
    Paintable* paint;
    PaintCounter* counter;

    explicit Head(int resolution = 128) {
        obj.AddComponent<MeshFilter>(mesh);
        paint = &obj.AddComponent<Paintable>(resolution);
        counter = &obj.AddComponent<PaintCounter>();
        counter->SetMaskMesh(mesh.get());
    }
};

// Counts from scratch what the counter keeps incrementally.
size_t CountChanged(Paintable& p, const std::vector<uint8_t>& mask) {
    const auto& pixels = p.GetTexture()->GetPixels();
    uint32_t clear = Texture::Pack(p.GetClearColor());
    size_t n = 0;
    for (size_t t = 0; t < pixels.size(); ++t)
        if (mask[t] && p.GetSurface().GetCoverage()[t] && pixels[t] != clear)
            ++n;
    return n;
}

TEST(Paint, BrushOverTheWholeHeadGivesExactlyOne) {
    Head h;
    EXPECT_EQ(h.counter->GetRatio(), 0.0f);
    EXPECT_GT(h.paint->Stamp(Vec3(0), 0.6f, kRed), 0u);
    EXPECT_EQ(h.counter->GetRatio(), 1.0f);
    EXPECT_GT(h.counter->GetWatchedCount(), 128u * 128 / 2);  // the atlas is well used
}

TEST(Paint, HalfSpaceBrushPaintsAboutHalf) {
    Head h;
    // A huge sphere whose surface passes through the head's centre: the x > 0 half.
    h.paint->Stamp(Vec3(1000, 0, 0), 1000, kRed);
    EXPECT_NEAR(h.counter->GetRatio(), 0.5f, 0.02f);
}

TEST(Paint, IncrementalCountMatchesARecount) {
    Head h;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-0.6f, 0.6f);
    const Rgba colours[] = {kRed, Rgba(0, 0, 1, 1), kWhite};  // white un-paints
    for (int i = 0; i < 60; ++i)
        h.paint->Stamp(Vec3(u(rng), u(rng), u(rng)), 0.15f + 0.1f * (i % 3), colours[i % 3]);
    std::vector<uint8_t> all(128 * 128, 1);
    size_t truth = CountChanged(*h.paint, all);
    EXPECT_GT(truth, 0u);
    EXPECT_EQ(h.counter->GetChangedCount(), truth);
    // A counter attached only now counts from scratch and must agree.
    auto& late = h.obj.AddComponent<PaintCounter>();
    EXPECT_EQ(late.GetChangedCount(), truth);
}

// A stroke of spots off any one line paints each texel once against all its spheres: the same
// texture, counts and return value as its spheres stamped one by one, strokes longer than one
// pass and a stray NaN centre included; every texel it changed lies in the texture's dirty
// rectangles.
TEST(Paint, AStrokeEqualsItsSpheresOneByOne) {
    Head stroke(96), single(96);
    for (Head* h : {&stroke, &single}) {
        h->obj.GetTransform().SetEulerAngles(Vec3(10, -25, 5));
        h->obj.GetTransform().SetLocalScale(Vec3(1, 1.3f, 1));
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-0.6f, 0.6f);
    const Rgba colours[] = {kRed, Rgba(0, 0, 1, 1), kWhite};
    std::vector<Vec3> centres;
    for (int n = 0; n < 24; ++n) {
        const Vec3 from(u(rng), u(rng), u(rng)), to(u(rng), u(rng), u(rng));
        const size_t count = n % 6 == 5 ? 40 : 1 + n % 17;
        centres.clear();
        const float radius = 0.08f + 0.05f * (n % 4);
        // A zigzag: every other spot a fifth of a radius off the line.
        const Vec3 side = glm::normalize(glm::cross(to - from, Vec3(0.3f, 1, 0.2f)));
        for (size_t k = 0; k < count; ++k)
            centres.push_back(from + (to - from) * (static_cast<float>(k) / count) +
                              side * (k % 2 == 1 ? 0.2f * radius : 0.0f));
        if (n == 7)
            centres[1] = Vec3(NAN, 0, 0);
        const Rgba c = colours[n % 3];
        const std::vector<uint32_t> before = stroke.paint->GetTexture()->GetPixels();
        stroke.paint->GetTexture()->TakeDirtyRects();
        const size_t changed = stroke.paint->Stamp(centres.data(), centres.size(), radius, c);
        size_t one = 0;
        for (Vec3 at : centres)
            one += single.paint->Stamp(at, radius, c);
        ASSERT_EQ(changed, one) << "stroke " << n;
        const auto& a = stroke.paint->GetTexture()->GetPixels();
        ASSERT_EQ(a, single.paint->GetTexture()->GetPixels()) << "stroke " << n;
        ASSERT_EQ(stroke.counter->GetChangedCount(), single.counter->GetChangedCount());
        const Texture::DirtyRects dirty = stroke.paint->GetTexture()->TakeDirtyRects();
        size_t outside = 0;
        for (size_t t = 0; t < a.size(); ++t) {
            if (a[t] == before[t])
                continue;
            const int x = static_cast<int>(t % 96), y = static_cast<int>(t / 96);
            outside += std::none_of(dirty.begin(), dirty.end(), [&](const Texture::Rect& r) {
                return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
            });
        }
        ASSERT_EQ(outside, 0u) << "stroke " << n;
    }
    std::vector<uint8_t> all(96 * 96, 1);
    EXPECT_EQ(stroke.counter->GetChangedCount(), CountChanged(*stroke.paint, all));
    EXPECT_GT(stroke.counter->GetChangedCount(), 0u);
}

// The strokes the can makes: spots along a line, each within a radius of the next. Such a
// stroke paints what the brush sweeps from one end to the other: every texel its spheres reach,
// the gaps between them filled in, nothing beyond the swept capsule. Spacings up to a radius,
// spots a little off the line, given out of order, one lone spot, a stroke longer than one pass
// and a stretched, turned head.
TEST(Paint, LineStrokesPaintWhatTheBrushSweeps) {
    struct Case {
        float spacing;  // in radii
        int count;
        float wander;  // in radii, off the line and along it
        bool shuffled;
        Vec3 scale;
    };
    const Case cases[] = {
        {0.5f, 17, 0, false, Vec3(1)},
        {1.0f, 9, 0, false, Vec3(1)},
        {0.12f, 17, 0, false, Vec3(1)},
        {0.5f, 17, 0.004f, false, Vec3(1)},
        {0.5f, 12, 0, true, Vec3(1)},
        {0.5f, 1, 0, false, Vec3(1)},
        {0.3f, 40, 0, false, Vec3(1)},
        {0.5f, 17, 0, false, Vec3(1.4f, 0.8f, 1)},
        {0.9f, 6, 0.004f, false, Vec3(1, 1.3f, 1)},
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    int n = 0;
    for (const Case& c : cases) {
        Head h(96);
        h.obj.GetTransform().SetEulerAngles(Vec3(15, 30, -10));
        h.obj.GetTransform().SetLocalScale(c.scale);
        h.paint->EnsureBuilt();
        const PaintSurface& s = h.paint->GetSurface();
        std::vector<Vec3> world(s.GetTexelCount());
        for (size_t i = 0; i < world.size(); ++i)
            world[i] = h.obj.GetTransform().TransformPoint(s.GetPoint(i));
        const Rgba colours[] = {kRed, Rgba(0, 0, 1, 1), kWhite};
        size_t filled = 0;  // texels between spots that no sphere reaches
        for (int pass = 0; pass < 6; ++pass, ++n) {
            const float radius = 0.1f + 0.06f * (pass % 3);
            const Vec3 from = Vec3(u(rng), u(rng), u(rng)) * 0.45f;
            const Vec3 dir = glm::normalize(Vec3(u(rng), u(rng), u(rng)));
            const Vec3 to = from + dir * (c.spacing * radius * static_cast<float>(c.count - 1));
            std::vector<Vec3> centres;
            for (int k = 0; k < c.count; ++k) {
                const Vec3 jitter = Vec3(u(rng), u(rng), u(rng)) * (c.wander * radius);
                centres.push_back(from + dir * (c.spacing * radius * k) + jitter);
            }
            if (c.shuffled)
                std::shuffle(centres.begin(), centres.end(), rng);
            const uint32_t paint = Texture::Pack(colours[pass % 3]);
            const std::vector<uint32_t> before = h.paint->GetTexture()->GetPixels();
            const size_t changed =
                h.paint->Stamp(centres.data(), centres.size(), radius, colours[pass % 3]);
            const std::vector<uint32_t>& after = h.paint->GetTexture()->GetPixels();
            // Off by the wander the line may be; and a hair of rounding.
            const float slack = 2.5f * c.wander * radius + 1e-4f;
            size_t wrong = 0;
            for (size_t i = 0; i < world.size(); ++i) {
                const Vec3 p = world[i];
                float nearest = INFINITY;
                for (Vec3 at : centres)
                    nearest = std::min(nearest, glm::distance(p, at));
                const float t = std::clamp(glm::dot(p - from, to - from) /
                                               std::max(glm::dot(to - from, to - from), 1e-12f),
                                           0.0f, 1.0f);
                const float swept = glm::distance(p, from + (to - from) * t);
                const bool painted = after[s.GetTexelIndex(i)] == paint;
                if (nearest < radius - slack && !painted)
                    ++wrong;  // a sphere reaches it
                if (swept < radius - slack && !painted)
                    ++wrong;  // the sweep reaches it
                if (swept > radius + slack &&
                    after[s.GetTexelIndex(i)] != before[s.GetTexelIndex(i)])
                    ++wrong;  // beyond the sweep
                filled += swept < radius - slack && nearest > radius + slack;
            }
            ASSERT_EQ(wrong, 0u) << "stroke " << n;
            size_t diff = 0;
            for (size_t t = 0; t < after.size(); ++t)
                diff += after[t] != before[t];
            ASSERT_EQ(changed, diff) << "stroke " << n;
        }
        if (c.spacing >= 0.9f) {
            EXPECT_GT(filled, 0u) << "the gaps between spots a radius apart are filled";
        }
        std::vector<uint8_t> all(96 * 96, 1);
        EXPECT_EQ(h.counter->GetChangedCount(), CountChanged(*h.paint, all));
    }
}

// A kept stroke's distance from a surface point (object space), as a renderer that paints it
// again works it out.
float StrokeDistance(const PaintStroke& s, Vec3 point) {
    const Vec3 q = point * s.scale;
    if (s.isCapsule) {
        const Vec3 d = q - s.capsuleStart;
        const float t = std::clamp(glm::dot(d, s.capsuleDirection), 0.0f, s.capsuleLength);
        return glm::length(d - s.capsuleDirection * t);
    }
    float nearest = INFINITY;
    for (int i = 0; i < s.count; ++i)
        nearest = std::min(nearest, glm::distance(q, s.centres[i]));
    return nearest;
}

// With a renderer painting the strokes again, each stamp keeps what it needs: the stroke's
// shape agrees with the texels the stamp painted, its rectangles are disjoint and hold every
// texel its fade reaches, and the texture's version moves without any texel marked changed.
// Line strokes, zigzags, one spot and a stretched, turned head; then the numbering.
TEST(Paint, KeptStrokesDescribeWhatTheyPainted) {
    struct Case {
        int count;
        float zigzag;  // in radii: 0 is a line
        Vec3 scale;
    };
    const Case cases[] = {
        {17, 0, Vec3(1)},
        {6, 0.2f, Vec3(1)},
        {1, 0, Vec3(1)},
        {12, 0, Vec3(1.4f, 0.8f, 1)},
        {9, 0.3f, Vec3(1, 1.3f, 1)},
    };
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1, 1);
    int n = 0;
    for (const Case& c : cases) {
        Head h(96);
        h.obj.GetTransform().SetEulerAngles(Vec3(-20, 40, 10));
        h.obj.GetTransform().SetLocalScale(c.scale);
        h.paint->SetStrokesRepainted(true);
        h.paint->EnsureBuilt();
        Texture& tex = *h.paint->GetTexture();
        const PaintSurface& s = h.paint->GetSurface();
        for (int pass = 0; pass < 4; ++pass, ++n) {
            const float radius = 0.1f + 0.05f * (pass % 3);
            const Vec3 from = h.obj.GetTransform().TransformPoint(
                glm::normalize(Vec3(u(rng), u(rng), u(rng))) * 0.5f);  // on the surface
            const Vec3 dir = glm::normalize(Vec3(u(rng), u(rng), u(rng)));
            const Vec3 side = glm::normalize(glm::cross(dir, Vec3(0.3f, 1, 0.2f)));
            std::vector<Vec3> centres;
            for (int k = 0; k < c.count; ++k)
                centres.push_back(from + dir * (0.5f * radius * k) +
                                  side * (k % 2 == 1 ? c.zigzag * radius : 0.0f));
            const Rgba colour = pass % 2 == 0 ? kRed : Rgba(0, 0, 1, 1);
            tex.TakeDirtyRects();
            const uint64_t before = tex.GetVersion();
            const std::vector<uint32_t> old = tex.GetPixels();
            const size_t changed = h.paint->Stamp(centres.data(), centres.size(), radius, colour);
            const PaintStroke* stroke = h.paint->GetStroke(h.paint->GetStrokeCount());
            ASSERT_NE(stroke, nullptr);
            EXPECT_EQ(stroke->isCapsule, c.zigzag == 0) << "stroke " << n;
            EXPECT_FALSE(stroke->marked);
            EXPECT_TRUE(stroke->complete);
            EXPECT_TRUE(tex.GetDirtyRects().IsEmpty()) << "nothing is marked changed";
            EXPECT_EQ(stroke->versionBefore, before);
            EXPECT_EQ(stroke->versionAfter, tex.GetVersion());
            EXPECT_EQ(tex.GetVersion() != before, changed != 0);
            EXPECT_EQ(stroke->color, Texture::Pack(colour));
            for (int i = 0; i < stroke->rectCount; ++i)
                for (int j = i + 1; j < stroke->rectCount; ++j) {
                    const Texture::Rect& a = stroke->rects[i];
                    const Texture::Rect& b = stroke->rects[j];
                    ASSERT_TRUE(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0)
                        << "stroke " << n << ": rectangles " << i << " and " << j << " overlap";
                }
            const uint32_t paint = Texture::Pack(colour);
            const float outer = PaintStroke::OuterRadius(radius);
            size_t wrong = 0, uncovered = 0, fringe = 0;
            for (size_t i = 0; i < s.GetTexelCount(); ++i) {
                const float d = StrokeDistance(*stroke, s.GetPoint(i));
                const uint32_t t = s.GetTexelIndex(i);
                const uint32_t now = tex.GetPixels()[t];
                if (std::abs(d - radius) > 1e-4f * radius &&
                    (d < radius ? now != paint : now != old[t]))
                    ++wrong;
                if (d >= outer * 0.9999f)
                    continue;
                fringe += d > radius;
                const int x = static_cast<int>(t % 96), y = static_cast<int>(t / 96);
                uncovered += std::none_of(stroke->rects, stroke->rects + stroke->rectCount,
                                          [&](const Texture::Rect& r) {
                                              return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
                                          });
            }
            EXPECT_EQ(wrong, 0u) << "stroke " << n << ": the shape differs from the paint";
            EXPECT_EQ(uncovered, 0u) << "stroke " << n << ": a texel it reaches is left out";
            EXPECT_GT(fringe, 0u) << "stroke " << n;
        }
    }
    // Numbering: the last kKeptStrokes are kept; strokes painted without a renderer to paint
    // them are marked changed as any edit, and cannot be painted again.
    Head h(32);
    for (int k = 0; k < Paintable::kKeptStrokes + 3; ++k)
        h.paint->Stamp(Vec3(0.5f, 0, 0), 0.2f, k % 2 ? kRed : kWhite);
    const uint64_t last = h.paint->GetStrokeCount();
    EXPECT_EQ(last, uint64_t(Paintable::kKeptStrokes + 3));
    EXPECT_EQ(h.paint->GetStroke(last - Paintable::kKeptStrokes), nullptr);
    EXPECT_NE(h.paint->GetStroke(last - Paintable::kKeptStrokes + 1), nullptr);
    EXPECT_EQ(h.paint->GetStroke(last + 1), nullptr);
    EXPECT_TRUE(h.paint->GetStroke(last)->marked);
    EXPECT_FALSE(h.paint->GetStroke(last)->complete);
    EXPECT_FALSE(h.paint->GetTexture()->GetDirtyRects().IsEmpty());
}

// Every stamp against a plain paint of each surface point: the same texels change, the return
// value counts them, the dirty rectangle holds them and the counter follows. The stamps mix
// brushes wholly inside the head, cutting its surface, the clear colour and a turned object.
// 37 x 37 texels: the texture ends in a partly used run of eight.
class PaintStamps : public testing::TestWithParam<int> {};

TEST_P(PaintStamps, MatchAPlainPaintOfEverySurfacePoint) {
    const int res = GetParam();
    Head h(res);
    h.obj.GetTransform().SetEulerAngles(Vec3(20, 35, 0));
    h.obj.GetTransform().SetLocalScale(Vec3(1.5f, 1, 1));
    h.paint->EnsureBuilt();
    const Transform& tr = h.obj.GetTransform();
    const PaintSurface& s = h.paint->GetSurface();
    std::vector<Vec3> world(s.GetTexelCount());
    const uint32_t last = static_cast<uint32_t>(res * res - 1);
    Vec3 lastPoint(NAN);
    for (size_t i = 0; i < world.size(); ++i) {
        world[i] = tr.TransformPoint(s.GetPoint(i));
        if (s.GetTexelIndex(i) == last)
            lastPoint = world[i];
    }
    ASSERT_FALSE(std::isnan(lastPoint.x)) << "the texture's last texel should be on the surface";
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-0.7f, 0.7f);
    const Rgba colours[] = {kRed, Rgba(0, 0, 1, 1), kWhite, Rgba(0, 1, 0, 1)};
    std::vector<uint8_t> all(static_cast<size_t>(res) * res, 1);
    for (int n = 0; n < 40; ++n) {
        // First the whole head, then brushes through the texture's last texel, then anywhere.
        Vec3 at = n == 0 ? Vec3(0) : n < 3 ? lastPoint : Vec3(u(rng), u(rng), u(rng));
        float radius = n == 0 ? 2.0f : n % 5 == 0 ? 0.05f : 0.1f + 0.08f * (n % 4);
        uint32_t paint = Texture::Pack(colours[n % 4]);
        std::vector<uint32_t> expect = h.paint->GetTexture()->GetPixels();
        for (size_t i = 0; i < world.size(); ++i) {
            float d = glm::distance(world[i], at);
            if (std::abs(d - radius) < 1e-4f)  // too close to call: take what the stamp did
                expect[s.GetTexelIndex(i)] = ~0u;
            else if (d < radius)
                expect[s.GetTexelIndex(i)] = paint;
        }
        std::vector<uint32_t> before = h.paint->GetTexture()->GetPixels();
        h.paint->GetTexture()->TakeDirtyRect();
        size_t changed = h.paint->Stamp(at, radius, colours[n % 4]);
        const std::vector<uint32_t>& after = h.paint->GetTexture()->GetPixels();
        // Every changed texel lies in one of the stamp's few rectangles.
        const Texture::DirtyRects dirty = h.paint->GetTexture()->TakeDirtyRects();
        size_t diff = 0, outsideDirty = 0, wrong = 0;
        for (size_t t = 0; t < after.size(); ++t) {
            if (expect[t] != ~0u && after[t] != expect[t])
                ++wrong;
            if (after[t] == before[t])
                continue;
            ++diff;
            int x = static_cast<int>(t % res), y = static_cast<int>(t / res);
            if (std::none_of(dirty.begin(), dirty.end(), [&](const Texture::Rect& r) {
                    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
                }))
                ++outsideDirty;
        }
        ASSERT_EQ(wrong, 0u) << "stamp " << n;
        ASSERT_EQ(changed, diff) << "stamp " << n;
        ASSERT_EQ(outsideDirty, 0u) << "stamp " << n;
        ASSERT_EQ(h.counter->GetChangedCount(), CountChanged(*h.paint, all)) << "stamp " << n;
    }
}
INSTANTIATE_TEST_SUITE_P(Paint, PaintStamps, testing::Values(96, 37));

TEST(Paint, ClearingResetsTheRatioAndSetsTheClearColour) {
    Head h;
    h.paint->Stamp(Vec3(0.5f, 0, 0), 0.3f, kRed);
    EXPECT_GT(h.counter->GetRatio(), 0.0f);
    h.paint->Clear(kWhite);
    EXPECT_EQ(h.counter->GetRatio(), 0.0f);
    EXPECT_EQ(h.paint->GetTexture()->GetPixel(3, 3), kWhite);
    h.paint->Clear(kRed);
    EXPECT_EQ(h.paint->Stamp(Vec3(0), 1, kRed), 0u);  // red on red changes nothing
    h.paint->Stamp(Vec3(0), 1, kWhite);
    EXPECT_EQ(h.counter->GetRatio(), 1.0f);  // white is a change from a red clear
}

TEST(Paint, RepaintingAfterAnOutsideEditRestoresTheTexel) {
    Head h(32);
    h.paint->Stamp(Vec3(0), 1, kRed);
    const PaintSurface& s = h.paint->GetSurface();
    uint32_t t = s.GetTexelIndex(s.GetTexelCount() / 2);
    h.paint->GetTexture()->EditPixels()[t] = Texture::Pack(kWhite);
    EXPECT_EQ(h.paint->Stamp(Vec3(0), 1, kRed), 1u);
    EXPECT_EQ(h.paint->GetTexture()->GetPixels()[t], Texture::Pack(kRed));
}

TEST(Paint, FollowsTheObjectsTransform) {
    Head h;
    Transform& t = h.obj.GetTransform();
    t.SetPosition(Vec3(5, 0, 0));
    t.SetEulerAngles(Vec3(0, 90, 0));
    t.SetLocalScale(Vec3(2, 1, 1));
    EXPECT_EQ(h.paint->Stamp(Vec3(0, 0, 0.5f), 0.3f, kRed), 0u);  // where the head was
    Vec3 brush(5.4f, 0.2f, -0.3f);
    float radius = 0.35f;
    ASSERT_GT(h.paint->Stamp(brush, radius, kRed), 0u);
    // Exactly the texels whose world surface point is inside the brush are painted.
    const PaintSurface& s = h.paint->GetSurface();
    const auto& pixels = h.paint->GetTexture()->GetPixels();
    int wrong = 0;
    for (size_t i = 0; i < s.GetTexelCount(); ++i) {
        float d = glm::distance(t.TransformPoint(s.GetPoint(i)), brush);
        bool painted = pixels[s.GetTexelIndex(i)] == Texture::Pack(kRed);
        if (std::abs(d - radius) > 1e-4f && painted != (d < radius))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Paint, MaskDecidesWhichTexelsCount) {
    Head h;
    // The mask is the +x face of the cube sphere only (its first 2 * 12 * 12 triangles).
    Mesh face = *h.mesh;
    std::vector<uint32_t> idx = h.mesh->GetIndices(0);
    idx.resize(2 * 12 * 12 * 3);
    face.SetIndices(0, idx);
    h.counter->SetMaskMesh(&face);
    h.paint->Stamp(Vec3(-1, 0, 0), 1.0f, kRed);  // the -x side
    EXPECT_LT(h.counter->GetRatio(), 0.01f);
    h.paint->Stamp(Vec3(1, 0, 0), 0.95f, kRed);  // the whole +x face
    EXPECT_EQ(h.counter->GetRatio(), 1.0f);
}

TEST(Paint, DegenerateInputIsHarmless) {
    Log::SetQuiet(true);
    SceneObject empty("Empty");
    empty.AddComponent<MeshFilter>(std::make_shared<Mesh>());
    auto& p = empty.AddComponent<Paintable>(0);  // clamped to 1x1
    auto& c = empty.AddComponent<PaintCounter>();
    EXPECT_EQ(p.GetTexture()->GetWidth(), 1);
    EXPECT_EQ(p.Stamp(Vec3(0), 10, kRed), 0u);
    EXPECT_EQ(c.GetRatio(), 0.0f);

    SceneObject bare("NoMesh");
    auto& q = bare.AddComponent<Paintable>(16);
    EXPECT_EQ(q.Stamp(Vec3(0), 1, kRed), 0u);

    Head h(32);
    EXPECT_EQ(h.paint->Stamp(Vec3(NAN, 0, 0), 1, kRed), 0u);
    EXPECT_EQ(h.paint->Stamp(Vec3(0), NAN, kRed), 0u);
    EXPECT_EQ(h.paint->Stamp(Vec3(0), -1, kRed), 0u);
    h.obj.GetTransform().SetLocalScale(Vec3(0));
    EXPECT_EQ(h.paint->Stamp(Vec3(0), 1, kRed), 0u);
    EXPECT_EQ(h.counter->GetRatio(), 0.0f);
}

TEST(Paint, DeformedMeshIsRebuiltAndKeepsItsPaint) {
    Head h(64);
    h.paint->Stamp(Vec3(0.5f, 0, 0), 0.2f, kRed);
    size_t before = h.counter->GetChangedCount();
    for (Vec3& p : h.mesh->EditPositions())
        p *= 2.0f;  // the head grows
    EXPECT_EQ(h.counter->GetChangedCount(), before);
    EXPECT_EQ(h.paint->Stamp(Vec3(0, 0.5f, 0), 0.2f, kRed), 0u);  // now inside the head
    EXPECT_GT(h.paint->Stamp(Vec3(0, 1.0f, 0), 0.2f, kRed), 0u);
    EXPECT_EQ(h.paint->Stamp(Vec3(1.0f, 0, 0), 0.2f, kRed), 0u);  // the old paint moved here
}

// The surface two heads built from the same mesh hold, texel for texel.
void ExpectSameSurface(const PaintSurface& a, const PaintSurface& b) {
    ASSERT_TRUE(a.IsBuilt());
    ASSERT_TRUE(b.IsBuilt());
    ASSERT_EQ(a.GetCoverage(), b.GetCoverage());
    ASSERT_EQ(a.GetTexelCount(), b.GetTexelCount());
    for (size_t i = 0; i < a.GetTexelCount(); ++i) {
        ASSERT_EQ(a.GetTexelIndex(i), b.GetTexelIndex(i)) << i;
        ASSERT_EQ(a.GetPoint(i), b.GetPoint(i)) << i;
    }
}

// A build in slices (each as short as the clock allows) ends with the very surface a build at
// once makes; a mesh that changes in the middle starts it again from the new shape; a stamp in
// the middle finishes it and paints as on a head built beforehand.
TEST(Paint, ABuildInSlicesMakesTheSameSurface) {
    Head once(128), sliced(128);
    ASSERT_TRUE(once.paint->EnsureBuilt());
    int slices = 0;
    while (!sliced.paint->GetSurface().IsBuilt() && slices < 100000) {
        sliced.paint->BuildAhead(0);
        ++slices;
    }
    EXPECT_GT(slices, 10);
    ExpectSameSurface(once.paint->GetSurface(), sliced.paint->GetSurface());

    Head grown(128);
    for (int i = 0; i < 5; ++i)
        grown.paint->BuildAhead(0);
    ASSERT_TRUE(grown.paint->GetSurface().IsBuilding());
    for (Vec3& p : grown.mesh->EditPositions())
        p *= 2.0f;
    while (!grown.paint->GetSurface().IsBuilt())
        grown.paint->BuildAhead(0);
    Head big(128);
    for (Vec3& p : big.mesh->EditPositions())
        p *= 2.0f;
    ASSERT_TRUE(big.paint->EnsureBuilt());
    ExpectSameSurface(big.paint->GetSurface(), grown.paint->GetSurface());

    Head early(128);
    early.paint->BuildAhead(0);
    ASSERT_TRUE(early.paint->GetSurface().IsBuilding());
    const size_t painted = early.paint->Stamp(Vec3(0.5f, 0, 0), 0.3f, kRed);
    EXPECT_EQ(painted, once.paint->Stamp(Vec3(0.5f, 0, 0), 0.3f, kRed));
    EXPECT_GT(painted, 0u);
    EXPECT_EQ(early.counter->GetRatio(), once.counter->GetRatio());
}

// The last ratio is read without building: it is the counted one, and stays the last one
// given while the mesh's change waits for a build.
TEST(PaintCounter, TheLastRatioNeedsNoBuild) {
    Head h(64);
    EXPECT_EQ(h.counter->GetLastRatio(), 0.0f);
    EXPECT_FALSE(h.paint->GetSurface().IsBuilt());
    h.paint->Stamp(Vec3(0.5f, 0, 0), 0.3f, kRed);
    const float ratio = h.counter->GetRatio();
    EXPECT_GT(ratio, 0.0f);
    EXPECT_EQ(h.counter->GetLastRatio(), ratio);
    for (Vec3& p : h.mesh->EditPositions())
        p *= 1.5f;
    h.paint->BuildAhead(0);  // a build starts; the reading does not finish it
    EXPECT_EQ(h.counter->GetLastRatio(), ratio);
    EXPECT_TRUE(h.paint->GetSurface().IsBuilding());
    h.paint->Clear(kWhite);
    EXPECT_EQ(h.counter->GetLastRatio(), 0.0f);
}

// Once a head's surface is built ahead, the next frame's build-ahead gives the counter watching
// it its first count, so the first stamp does not pay for it: the ratio reads without a count.
TEST(PaintCounter, TheFirstCountComesAheadOfTheFirstStamp) {
    Scene scene;
    SceneObject& o = scene.CreateObject("Head");
    auto mesh = std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, 6));
    o.AddComponent<MeshFilter>(mesh);
    auto& paint = o.AddComponent<Paintable>(64);
    auto& counter = o.AddComponent<PaintCounter>();
    counter.SetMaskMesh(mesh.get());
    // Painted from outside before anything was counted: the whole texture.
    for (uint32_t& px : paint.GetTexture()->EditPixels())
        px = Texture::Pack(kRed);
    for (int i = 0; i < 1000 && !paint.GetSurface().IsBuilt(); ++i)
        paint.BuildAhead(1.0);
    ASSERT_TRUE(paint.GetSurface().IsBuilt());
    EXPECT_EQ(counter.GetLastRatio(), 0.0f);  // not counted yet
    paint.BuildAhead(1.0);
    EXPECT_EQ(counter.GetLastRatio(), 1.0f);
}

TEST(PaintService, RatioOverEveryCounterInTheScene) {
    Scene scene;
    auto make = [&](const char* name, Vec3 at) {
        SceneObject& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(at);
        auto mesh = std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, 6));
        o.AddComponent<MeshFilter>(mesh);
        o.AddComponent<MeshRenderer>();
        o.AddComponent<Paintable>(64);
        o.AddComponent<PaintCounter>().SetMaskMesh(mesh.get());
        return &o;
    };
    SceneObject* a = make("A", Vec3(0));
    make("B", Vec3(10, 0, 0));
    EXPECT_EQ(PaintService::GetPaintables().size(), 2u);
    EXPECT_EQ(PaintService::GetPaintedRatio(), 0.0f);
    // The paint texture is what the head's renderer draws.
    EXPECT_EQ(a->GetComponent<MeshRenderer>()->GetMaterial().GetTexture(),
              a->GetComponent<Paintable>()->GetTexture());

    SceneObject& can = scene.CreateObject("Spray");
    auto& brush = can.AddComponent<PaintBrush>();
    brush.radius = 1.0f;
    brush.SetColor(kRed);
    brush.active = false;
    scene.RunStartAndUpdate();
    scene.RunLateUpdate();
    EXPECT_EQ(PaintService::GetPaintedRatio(), 0.0f);
    brush.active = true;
    scene.RunLateUpdate();  // covers A, not B
    EXPECT_NEAR(PaintService::GetPaintedRatio(), 0.5f, 0.01f);

    PaintService::ClearPaintable(kWhite);  // the first registered: A
    EXPECT_EQ(PaintService::GetPaintedRatio(), 0.0f);
    scene.Destroy(*a);
    scene.FlushDestroyed(0);
    EXPECT_EQ(PaintService::GetPaintables().size(), 1u);
    EXPECT_EQ(PaintService::GetCounters().size(), 1u);
    scene.TearDown();
    EXPECT_TRUE(PaintService::GetPaintables().empty());
}

TEST(PaintCounter, CloneWatchesTheClonedPaintable) {
    auto tmpl = SceneObject::CreateTemplate("View");
    auto mesh = std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, 4));
    tmpl->AddComponent<MeshFilter>(mesh);
    auto& p = tmpl->AddComponent<Paintable>(32);
    tmpl->AddComponent<PaintCounter>().SetPaintable(&p);
    auto copy = tmpl->CloneTree();
    auto* cp = copy->GetComponent<Paintable>();
    auto* cc = copy->GetComponent<PaintCounter>();
    EXPECT_EQ(cc->GetPaintable(), cp);
    cp->Stamp(Vec3(0), 1, kRed);
    EXPECT_EQ(cc->GetRatio(), 1.0f);
    EXPECT_EQ(tmpl->GetComponent<PaintCounter>()->GetRatio(), 0.0f);
}

}  // namespace
}  // namespace Kelvara
