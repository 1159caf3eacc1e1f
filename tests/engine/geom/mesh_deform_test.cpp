#include "engine/geom/mesh_deform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "engine/base/log.h"
#include "engine/geom/mesh_shapes.h"

namespace Kelvara {
namespace {

bool AllFinite(const std::vector<Vec3>& v) {
    for (Vec3 p : v)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

// The 8 corners of the cube [-1, 1]^3, its centre, and one triangle so normals have work.
std::shared_ptr<Mesh> CornersAndCentre() {
    auto m = std::make_shared<Mesh>();
    std::vector<Vec3> p;
    for (int z = -1; z <= 1; z += 2)
        for (int y = -1; y <= 1; y += 2)
            for (int x = -1; x <= 1; x += 2)
                p.emplace_back(x, y, z);
    p.emplace_back(0, 0, 0);
    m->SetPositions(p);
    m->SetIndices(0, {0, 1, 2});
    return m;
}

struct Rig {
    SceneObject obj{"View"};
    MeshFilter* filter;
    SpherifyModifier* spherify;
    FfdModifier* ffd;
    ModifyObject* stack;

    explicit Rig(std::shared_ptr<Mesh> mesh) {
        filter = &obj.AddComponent<MeshFilter>(mesh);
        spherify = &obj.AddComponent<SpherifyModifier>();
        ffd = &obj.AddComponent<FfdModifier>();
        stack = &obj.AddComponent<ModifyObject>();
        stack->SetMesh(mesh);
        stack->MeshUpdated();
    }
    const std::vector<Vec3>& Out() const { return stack->GetWorkingMesh()->GetPositions(); }
};

TEST(FfdLattice, IndexOrderAndWeights) {
    FfdLattice l;
    l.Fit(Bounds{Vec3(0), Vec3(1)});
    EXPECT_EQ(l.GetRestPoint(0), Vec3(-1, -1, -1));
    EXPECT_EQ(l.GetRestPoint(1), Vec3(0, -1, -1));  // x fastest
    EXPECT_EQ(l.GetRestPoint(3), Vec3(-1, 0, -1));
    EXPECT_EQ(l.GetRestPoint(9), Vec3(-1, -1, 0));
    EXPECT_EQ(l.GetRestPoint(13), Vec3(0, 0, 0));
    EXPECT_EQ(l.GetRestPoint(26), Vec3(1, 1, 1));
    // A corner weighs (1/4)^3 at the centre, the centre point (1/2)^3; all weights sum to 1.
    EXPECT_FLOAT_EQ(l.GetWeight(0, Vec3(0)), 1.0f / 64);
    EXPECT_FLOAT_EQ(l.GetWeight(13, Vec3(0)), 1.0f / 8);
    float sum = 0;
    for (int i = 0; i < 27; ++i)
        sum += l.GetWeight(i, Vec3(0.3f, -0.7f, 0.1f));
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

TEST(Ffd, LatticeAtRestIsTheIdentity) {
    auto src = std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, 6));
    std::vector<Vec3> before = src->GetPositions();
    Rig rig(src);
    // Move and put back every point: the lattice is at rest but has been evaluated.
    for (int i = 0; i < 27; ++i) {
        Vec3 p = rig.ffd->GetControlPointLocal(i);
        rig.ffd->SetControlPointLocal(i, p + Vec3(0.1f));
        rig.stack->Apply();
        rig.ffd->SetControlPointLocal(i, p);
    }
    rig.stack->Apply();
    EXPECT_EQ(rig.Out(), before);
}

// A sculpting frame adds only the moved points' share: frame after frame (one point, two in one
// row, points across layers, more than the quick path takes, back to rest) the stack stays
// within a rounding of a fresh full sum, and the Applies with nothing moved settle on its very
// floats.
TEST(Ffd, FrameByFrameUpdatesFollowTheFullSumAndSettleOnIt) {
    auto mesh = std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, 6));
    Rig rig(mesh);
    FfdLattice fresh;
    fresh.Fit(rig.ffd->GetLattice().GetBox());
    const std::vector<Vec3> source = rig.stack->GetCachedMesh().GetPositions();
    fresh.Bind(source);
    std::vector<Vec3> expected(source.size());
    const auto near = [&](const char* when) {
        float worst = 0;
        for (size_t v = 0; v < expected.size(); ++v)
            worst = std::max(worst, glm::distance(rig.Out()[v], expected[v]));
        EXPECT_LT(worst, 1e-5f) << when;
    };
    const std::vector<std::vector<int>> frames = {
        {17}, {17}, {15, 16}, {0, 26}, {4}, {1, 5, 9, 13, 19, 23, 25}, {17}, {}};
    for (int pass = 0; pass < 40; ++pass)
        for (size_t f = 0; f < frames.size(); ++f) {
            for (int i : frames[f]) {
                Vec3 p = rig.ffd->GetControlPointLocal(i) +
                         Vec3(0.031f * (f + 1), -0.017f * i, 0.011f * (i % 5)) *
                             (pass % 2 == 0 ? 1.0f : -1.0f);
                rig.ffd->SetControlPointLocal(i, p);
            }
            if (frames[f].empty() && pass == 0)
                rig.ffd->ResetControlPoints();
            rig.stack->Apply();
            for (int i = 0; i < FfdLattice::kPointCount; ++i)
                fresh.SetPoint(i, rig.ffd->GetControlPointLocal(i));
            fresh.Evaluate(source, expected);
            near("while moving");
        }
    // One more move, then at rest: the last of the settling Applies gives the full sum's
    // floats, and then nothing changes.
    rig.ffd->SetControlPointLocal(17, rig.ffd->GetControlPointLocal(17) + Vec3(0.01f));
    rig.stack->Apply();
    fresh.SetPoint(17, rig.ffd->GetControlPointLocal(17));
    fresh.Evaluate(source, expected);
    near("after the last move");
    const uint64_t moved = rig.stack->GetWorkingMesh()->GetVersion();
    for (size_t f = 1; f < FfdModifier::kSettleFrames; ++f) {
        rig.stack->Apply();
        ASSERT_EQ(rig.stack->GetWorkingMesh()->GetVersion(), moved) << "settled early";
    }
    rig.stack->Apply();
    EXPECT_EQ(rig.Out(), expected);
    const uint64_t settled = rig.stack->GetWorkingMesh()->GetVersion();
    EXPECT_NE(settled, moved);
    rig.stack->Apply();
    EXPECT_EQ(rig.stack->GetWorkingMesh()->GetVersion(), settled);
}

// A move in the middle of a settle starts it over: what it had worked out was for the old
// offsets.
TEST(Ffd, AMoveDuringTheSettleStartsItOver) {
    auto mesh = std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, 6));
    Rig rig(mesh);
    for (int i : {17, 17, 5})
        rig.ffd->SetControlPointLocal(i, rig.ffd->GetControlPointLocal(i) + Vec3(0.05f, 0, 0.02f));
    rig.stack->Apply();
    rig.ffd->SetControlPointLocal(17, rig.ffd->GetControlPointLocal(17) + Vec3(0, 0.1f, 0));
    rig.stack->Apply();
    rig.stack->Apply();  // a share of the settle for these offsets
    rig.ffd->SetControlPointLocal(5, rig.ffd->GetControlPointLocal(5) - Vec3(0.2f));
    rig.stack->Apply();
    for (size_t f = 0; f < FfdModifier::kSettleFrames; ++f)
        rig.stack->Apply();
    FfdLattice fresh;
    fresh.Fit(rig.ffd->GetLattice().GetBox());
    const std::vector<Vec3>& source = rig.stack->GetCachedMesh().GetPositions();
    fresh.Bind(source);
    for (int i = 0; i < FfdLattice::kPointCount; ++i)
        fresh.SetPoint(i, rig.ffd->GetControlPointLocal(i));
    std::vector<Vec3> expected(source.size());
    fresh.Evaluate(source, expected);
    EXPECT_EQ(rig.Out(), expected);
}

TEST(Ffd, CornerPointMovesCornerVertexFullyAndCentreByOneSixtyFourth) {
    Rig rig(CornersAndCentre());
    Vec3 offset(0.3f, -0.2f, 0.5f);
    rig.ffd->SetControlPointLocal(26, rig.ffd->GetControlPointLocal(26) + offset);
    rig.stack->Apply();
    const auto& out = rig.Out();
    EXPECT_NEAR(glm::distance(out[7], Vec3(1) + offset), 0.0f, 1e-6f);  // the (+,+,+) corner
    EXPECT_NEAR(glm::distance(out[8], offset / 64.0f), 0.0f, 1e-6f);    // the centre
    EXPECT_EQ(out[0], Vec3(-1));  // the opposite corner has no weight from point 26
}

TEST(Ffd, WorldControlPointsFollowTheTransform) {
    Rig rig(CornersAndCentre());
    Transform& t = rig.obj.GetTransform();
    t.SetPosition(Vec3(1, 2, 3));
    t.SetEulerAngles(Vec3(0, 90, 0));
    t.SetLocalScale(Vec3(2, 1, 0.5f));
    for (int i : {0, 13, 26})
        EXPECT_NEAR(glm::distance(rig.ffd->GetControlPointWorld(i),
                                  t.TransformPoint(rig.ffd->GetLattice().GetRestPoint(i))),
                    0.0f, 1e-5f);
    Vec3 target = rig.ffd->GetControlPointWorld(26) + Vec3(0.4f, 0.1f, -0.3f);
    rig.ffd->SetControlPointWorld(26, target);
    EXPECT_NEAR(glm::distance(rig.ffd->GetControlPointWorld(26), target), 0.0f, 1e-5f);
    rig.stack->Apply();
    // The corner vertex sits on its control point, now in world space too.
    EXPECT_NEAR(glm::distance(t.TransformPoint(rig.Out()[7]), target), 0.0f, 1e-5f);
}

TEST(Ffd, NonFinitePointsAndBadIndicesAreRefused) {
    Log::SetQuiet(true);
    Rig rig(std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, 4)));
    std::vector<Vec3> before = rig.Out();
    Vec3 p = rig.ffd->GetControlPointWorld(4);
    rig.ffd->SetControlPointWorld(4, Vec3(NAN, 0, 0));
    rig.ffd->SetControlPointLocal(5, Vec3(INFINITY, 0, 0));
    rig.ffd->SetControlPointLocal(5, Vec3(3e38f, 0, 0));  // finite, but no sculpt goes there
    rig.ffd->SetControlPointWorld(27, Vec3(1));
    rig.ffd->SetControlPointLocal(-1, Vec3(1));
    rig.stack->Apply();
    EXPECT_EQ(rig.ffd->GetControlPointWorld(4), p);
    EXPECT_EQ(rig.Out(), before);
    EXPECT_TRUE(AllFinite(rig.stack->GetWorkingMesh()->GetNormals()));
    EXPECT_EQ(rig.ffd->GetControlPointLocal(27), Vec3(0));
}

TEST(Ffd, CollapsedTransformDoesNotPoisonTheLattice) {
    Log::SetQuiet(true);
    Rig rig(CornersAndCentre());
    rig.obj.GetTransform().SetLocalScale(Vec3(0));
    rig.ffd->SetControlPointWorld(26, Vec3(1, 1, 1));
    rig.stack->Apply();
    EXPECT_TRUE(AllFinite(rig.Out()));
}

TEST(Spherify, HundredIsABallZeroIsTheSource) {
    auto box = std::make_shared<Mesh>(MeshShapes::BuildRoundedBox({1, 1, 1}, 0.05f, 8));
    std::vector<Vec3> source = box->GetPositions();
    Rig rig(box);
    rig.stack->Apply();
    EXPECT_EQ(rig.Out(), source);
    rig.spherify->SetPercentage(100);
    rig.stack->Apply();
    float r0 = glm::length(rig.Out()[0]);
    for (Vec3 p : rig.Out())
        ASSERT_NEAR(glm::length(p), r0, 1e-5f);
    rig.spherify->SetPercentage(0);
    rig.stack->Apply();
    for (size_t v = 0; v < source.size(); ++v)
        ASSERT_NEAR(glm::distance(rig.Out()[v], source[v]), 0.0f, 1e-6f);
}

TEST(Spherify, ExtrapolatesLinearlyBothWays) {
    Rig rig(std::make_shared<Mesh>(MeshShapes::BuildRoundedBox({1, 1, 1}, 0.1f, 6)));
    auto at = [&](float pct) {
        rig.spherify->SetPercentage(pct);
        rig.stack->Apply();
        return rig.Out();
    };
    std::vector<Vec3> p0 = at(0), p100 = at(100), p170 = at(170), pm50 = at(-50);
    ASSERT_TRUE(AllFinite(p170));
    ASSERT_TRUE(AllFinite(pm50));
    ASSERT_TRUE(AllFinite(rig.stack->GetWorkingMesh()->GetNormals()));
    for (size_t v = 0; v < p0.size(); ++v) {
        Vec3 step = p100[v] - p0[v];
        ASSERT_NEAR(glm::distance(p170[v], p0[v] + 1.7f * step), 0.0f, 1e-5f);
        ASSERT_NEAR(glm::distance(pm50[v], p0[v] - 0.5f * step), 0.0f, 1e-5f);
    }
}

TEST(Spherify, NonFinitePercentageIsRefused) {
    Log::SetQuiet(true);
    Rig rig(std::make_shared<Mesh>(MeshShapes::BuildRoundedBox({1, 1, 1}, 0.1f, 2)));
    rig.spherify->SetPercentage(40);
    rig.spherify->SetPercentage(NAN);
    rig.spherify->SetPercentage(-INFINITY);
    EXPECT_EQ(rig.spherify->GetPercentage(), 40);
    rig.stack->Apply();
    EXPECT_TRUE(AllFinite(rig.Out()));
}

TEST(ModifyObject, LatticeFitsTheSpherifiedShapeAndBothApplyInOrder) {
    auto box = std::make_shared<Mesh>(MeshShapes::BuildRoundedBox({2, 2, 2}, 0.0f, 4));
    SceneObject obj("View");
    auto& sph = obj.AddComponent<SpherifyModifier>();
    auto& ffd = obj.AddComponent<FfdModifier>();
    auto& stack = obj.AddComponent<ModifyObject>();
    sph.SetPercentage(100);
    stack.SetMesh(box);
    stack.MeshUpdated();
    float r = glm::length(stack.GetWorkingMesh()->GetPositions()[0]);
    EXPECT_NEAR(ffd.GetControlPointLocal(26).x, r, 1e-4f);
    // Now raising the top of the lattice lifts the ball's top, not the box's corner.
    ffd.SetControlPointLocal(13 + 9, ffd.GetControlPointLocal(22) + Vec3(0, 0, 0.5f));
    stack.Apply();
    float maxZ = -1e9f;
    for (Vec3 p : stack.GetWorkingMesh()->GetPositions())
        maxZ = std::max(maxZ, p.z);
    EXPECT_GT(maxZ, r + 0.1f);
    EXPECT_NEAR(stack.GetWorkingMesh()->GetBounds().GetMax().z, maxZ, 1e-6f);
}

TEST(ModifyObject, SharedSourceAndWorkingMeshDoNotCompound) {
    // The step change hands one mesh instance over as filter, source and working mesh.
    auto mesh = std::make_shared<Mesh>(MeshShapes::BuildRoundedBox({1, 1, 1}, 0.1f, 3));
    std::vector<Vec3> source = mesh->GetPositions();
    Rig rig(mesh);
    EXPECT_EQ(rig.filter->GetMesh(), mesh.get());
    rig.spherify->SetPercentage(50);
    rig.stack->Apply();
    std::vector<Vec3> once = rig.Out();
    rig.spherify->SetPercentage(49);
    rig.stack->Apply();
    rig.spherify->SetPercentage(50);
    rig.stack->Apply();
    EXPECT_EQ(rig.Out(), once);
    EXPECT_NE(once, source);
    EXPECT_EQ(rig.stack->GetCachedMesh().GetPositions(), source);
}

// The stack keeps its list of modifiers between frames: one added or taken away after the
// stack was set up still counts from the next Apply on.
TEST(ModifyObject, AModifierAddedOrRemovedLaterTakesPartFromTheNextApply) {
    auto box = std::make_shared<Mesh>(MeshShapes::BuildRoundedBox({2, 2, 2}, 0.0f, 4));
    SceneObject obj("View");
    auto& stack = obj.AddComponent<ModifyObject>();
    stack.SetMesh(box);
    stack.MeshUpdated();
    stack.Apply();
    const std::vector<Vec3> source = stack.GetWorkingMesh()->GetPositions();
    auto& sph = obj.AddComponent<SpherifyModifier>();
    sph.SetPercentage(100);
    stack.Apply();
    const std::vector<Vec3> rounded = stack.GetWorkingMesh()->GetPositions();
    EXPECT_NE(rounded, source);
    EXPECT_NEAR(glm::length(rounded[0]), glm::length(rounded.back()), 1e-4f);
    obj.RemoveComponent(sph);
    stack.Apply();
    EXPECT_EQ(stack.GetWorkingMesh()->GetPositions(), source);
}

TEST(ModifyObject, NothingChangedMeansNoNewVersion) {
    Rig rig(std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, 3)));
    uint64_t v = rig.stack->GetWorkingMesh()->GetVersion();
    rig.stack->Apply();
    rig.ffd->SetControlPointLocal(3, rig.ffd->GetControlPointLocal(3));
    rig.stack->Apply();
    EXPECT_EQ(rig.stack->GetWorkingMesh()->GetVersion(), v);
}

TEST(ModifyObject, NormalsStaySmoothAcrossUvSeams) {
    Rig rig(std::make_shared<Mesh>(MeshShapes::BuildUvSphere(0.5f, 12, 6)));
    rig.ffd->SetControlPointLocal(14, rig.ffd->GetControlPointLocal(14) + Vec3(0.2f, 0, 0));
    rig.stack->Apply();
    const Mesh& m = *rig.stack->GetWorkingMesh();
    // Column 0 and column 12 of every ring are the same point with two UVs.
    for (int ring = 1; ring < 6; ++ring) {
        size_t a = ring * 13, b = ring * 13 + 12;
        ASSERT_EQ(m.GetPositions()[a], m.GetPositions()[b]);
        EXPECT_NEAR(glm::distance(m.GetNormals()[a], m.GetNormals()[b]), 0.0f, 1e-6f);
    }
}

// Each normal is the area-weighted sum over every face at its point, whichever sub-mesh or
// seam copy the face uses, however many faces meet there (a sphere's pole: one per segment).
TEST(ModifyObject, NormalsSumEveryFaceAtAPointOverSubMeshes) {
    auto split = std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, 3));
    std::vector<uint32_t> all = split->GetIndices(0);
    size_t half = all.size() / 6 * 3;
    split->SetIndices(0, std::vector<uint32_t>(all.begin(), all.begin() + half));
    split->SetIndices(1, std::vector<uint32_t>(all.begin() + half, all.end()));
    auto poles = std::make_shared<Mesh>(MeshShapes::BuildUvSphere(0.5f, 12, 6));
    for (const std::shared_ptr<Mesh>& mesh : {split, poles}) {
        Rig rig(mesh);
        rig.ffd->SetControlPointLocal(17, rig.ffd->GetControlPointLocal(17) + Vec3(0.1f, 0.2f, 0));
        rig.stack->Apply();
        const Mesh& m = *rig.stack->GetWorkingMesh();
        const std::vector<Vec3>& p = m.GetPositions();
        std::map<std::array<float, 3>, Vec3> atPoint;
        auto key = [&](uint32_t v) { return std::array<float, 3>{p[v].x, p[v].y, p[v].z}; };
        for (size_t s = 0; s < m.GetSubMeshCount(); ++s) {
            const std::vector<uint32_t>& idx = m.GetIndices(s);
            for (size_t t = 0; t < idx.size(); t += 3) {
                Vec3 n = glm::cross(p[idx[t + 1]] - p[idx[t]], p[idx[t + 2]] - p[idx[t]]);
                for (int c = 0; c < 3; ++c)
                    atPoint[key(idx[t + c])] += n;
            }
        }
        // The bounds found as the points were written are the points' own.
        EXPECT_EQ(m.GetBounds().center, Bounds::FromPoints(p).center);
        EXPECT_EQ(m.GetBounds().extents, Bounds::FromPoints(p).extents);
        ASSERT_EQ(m.GetNormals().size(), p.size());
        for (uint32_t v = 0; v < p.size(); ++v) {
            Vec3 want = glm::normalize(atPoint[key(v)]);
            ASSERT_NEAR(glm::distance(m.GetNormals()[v], want), 0.0f, 1e-6f)
                << mesh->GetName() << " vertex " << v;
        }
    }
}

TEST(ModifyObject, DegenerateMeshesAreHarmless) {
    Log::SetQuiet(true);
    {  // no vertices at all
        Rig rig(std::make_shared<Mesh>());
        rig.spherify->SetPercentage(100);
        rig.ffd->SetControlPointLocal(26, Vec3(5));
        rig.stack->Apply();
        EXPECT_TRUE(rig.Out().empty());
        // A second move takes the quick path; the settle after it ends like any other.
        rig.ffd->SetControlPointLocal(26, Vec3(6));
        rig.stack->Apply();
        for (size_t f = 0; f < FfdModifier::kSettleFrames; ++f)
            rig.stack->Apply();
        const uint64_t settled = rig.stack->GetWorkingMesh()->GetVersion();
        rig.stack->Apply();
        EXPECT_EQ(rig.stack->GetWorkingMesh()->GetVersion(), settled);
    }
    // Points on one line: every triangle has zero area and the bounds are flat on no axis but
    // the lattice must still divide by its size; two vertices sit on the spherify centre.
    auto flat = std::make_shared<Mesh>();
    flat->SetPositions({{1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {2, 2, 2}});
    flat->SetIndices(0, {0, 1, 2, 1, 2, 3});
    Rig rig(flat);
    rig.spherify->SetPercentage(170);
    rig.ffd->SetControlPointLocal(0, Vec3(-3));
    rig.stack->Apply();
    EXPECT_TRUE(AllFinite(rig.Out()));
    EXPECT_TRUE(AllFinite(rig.stack->GetWorkingMesh()->GetNormals()));
}

// Points normalised together each keep their own result: a point whose faces have no area
// takes the upward fallback while its neighbours keep their face's normal.
TEST(ModifyObject, PointsWithoutAreaFallBackAlone) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {0, 0, 2}});
    // A real face, one with a corner twice, and one more real face after them.
    mesh->SetIndices(0, {0, 1, 2, 3, 3, 4, 1, 5, 0});
    Rig rig(mesh);
    rig.stack->Apply();
    const std::vector<Vec3>& n = rig.stack->GetWorkingMesh()->GetNormals();
    ASSERT_EQ(n.size(), 6u);
    const Vec3 want[6] = {glm::normalize(Vec3(0, -2, 1)),
                          glm::normalize(Vec3(0, -2, 1)),
                          Vec3(0, 0, 1),
                          Vec3(0, 1, 0),
                          Vec3(0, 1, 0),
                          Vec3(0, -1, 0)};
    for (int v = 0; v < 6; ++v)
        EXPECT_NEAR(glm::distance(n[v], want[v]), 0.0f, 1e-6f) << "vertex " << v;
}

TEST(ModifyObject, NoMeshIsReportedNotACrash) {
    Log::SetQuiet(true);
    SceneObject obj("Empty");
    auto& stack = obj.AddComponent<ModifyObject>();
    stack.MeshUpdated();
    stack.Apply();
    EXPECT_EQ(stack.GetWorkingMesh(), nullptr);
}

TEST(ModifyObject, CloneDeformsIndependentlyAndKeepsItsLattice) {
    auto tmpl = SceneObject::CreateTemplate("View");
    auto mesh = std::make_shared<Mesh>(MeshShapes::BuildCubeSphere(0.5f, 4));
    tmpl->AddComponent<MeshFilter>(mesh);
    auto& ffd = tmpl->AddComponent<FfdModifier>();
    auto& stack = tmpl->AddComponent<ModifyObject>();
    stack.SetMesh(mesh);
    stack.MeshUpdated();
    ffd.SetControlPointLocal(26, ffd.GetControlPointLocal(26) + Vec3(0.3f));
    stack.Apply();
    std::vector<Vec3> original = stack.GetWorkingMesh()->GetPositions();

    auto copy = tmpl->CloneTree();
    auto* cStack = copy->GetComponent<ModifyObject>();
    auto* cFfd = copy->GetComponent<FfdModifier>();
    auto* cFilter = copy->GetComponent<MeshFilter>();
    ASSERT_NE(cStack->GetWorkingMesh(), stack.GetWorkingMesh());
    EXPECT_EQ(cFilter->GetMesh(), cStack->GetWorkingMesh().get());
    EXPECT_EQ(cFfd->GetControlPointLocal(26), ffd.GetControlPointLocal(26));
    EXPECT_EQ(cStack->GetWorkingMesh()->GetPositions(), original);

    cFfd->SetControlPointLocal(0, cFfd->GetControlPointLocal(0) - Vec3(0.3f));
    cStack->Apply();
    EXPECT_NE(cStack->GetWorkingMesh()->GetPositions(), original);
    EXPECT_EQ(stack.GetWorkingMesh()->GetPositions(), original);
}

}  // namespace
}  // namespace Kelvara
