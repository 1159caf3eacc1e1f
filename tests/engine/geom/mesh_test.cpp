/*
 * Tests the mesh, its basic shape builders, the texture, the materials and the components that
 * hold them. Small hand-made meshes pin down normals, bounds, index checks and version numbers,
 * while a table of shapes goes through one parameterised test of winding, UVs and size. The rest
 * checks texture packing and dirty rectangles, and that cloning a template object gives the copy
 * its own mesh and materials, so an edit to one does not show in the other.
 */
#include "engine/geom/mesh.h"
#include "engine/geom/texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/base/log.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/scene/scene.h"

namespace Kelvara {
namespace {

// Comparisons with NaN are false, so a range check written as a failing comparison could let NaN
// through; isfinite rejects both NaN and infinity. An empty list passes.
bool AllFinite(const std::vector<Vec3>& v) {
    for (Vec3 p : v)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

// Positions go in before indices, so that SetIndices has a vertex count to check them against.
Mesh MakeMesh(std::vector<Vec3> positions, std::vector<uint32_t> indices) {
    Mesh m;
    m.SetPositions(std::move(positions));
    m.SetIndices(0, std::move(indices));
    return m;
}

TEST(Mesh, NormalsAreAreaWeightedAndIgnoreDegenerateTriangles) {
    // Vertex 0 is shared by a large triangle in the xz plane (normal +y) and a small one in
    // the xy plane (normal -z), and by a zero-area sliver; vertex 5 is only in the sliver.
    Mesh m = MakeMesh({{0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}},
                      {0, 1, 2, 0, 3, 4, 0, 5, 5});
    m.RecalculateNormals();
    const auto& n = m.GetNormals();
    ASSERT_EQ(n.size(), 6u);
    EXPECT_TRUE(AllFinite(n));
    // Adding the raw cross products weights each face by its area: the result is about (0, 0.998,
    // 0.062), where equal weights would give (0, 0.707, 0.707).
    Vec3 expected = glm::normalize(Vec3(0, 16, 0) + Vec3(0, 0, 1));  // cross lengths 16 and 1
    EXPECT_NEAR(glm::distance(n[0], expected), 0.0f, 1e-5f);
    // The sliver's cross product is zero, so this vertex has no direction to normalise and falls
    // back to up instead of NaN.
    EXPECT_EQ(n[5], Vec3(0, 1, 0));
}

TEST(Mesh, BadIndicesAreDroppedNotKept) {
    Log::SetQuiet(true);
    // Index 7 is past the three vertices, so its whole triangle goes, not just that index. The
    // last two indices do not make a triangle and go as well.
    Mesh m = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 1, 7, 0, 1});
    EXPECT_EQ(m.GetIndices(0), (std::vector<uint32_t>{0, 1, 2}));
    m.RecalculateNormals();
    EXPECT_TRUE(AllFinite(m.GetNormals()));
}

TEST(Mesh, EmptyMeshIsHarmless) {
    Mesh m;
    m.RecalculateBounds();
    m.RecalculateNormals();
    EXPECT_EQ(m.GetTriangleCount(), 0u);
    // With no vertices the bounds must collapse to zero size, not keep the inverted limits a
    // min/max search starts from.
    EXPECT_EQ(m.GetBounds().extents, Vec3(0));
}

TEST(Mesh, VersionsChangeOnEditAndCopiesAreIndependent) {
    Mesh a = MeshShapes::BuildPlane(1, 1, 1, 1);
    uint64_t v = a.GetVersion();
    // The write goes through a reference the mesh cannot watch, so the call to EditPositions
    // itself has to move the version.
    a.EditPositions()[0].y = 1;
    EXPECT_GT(a.GetVersion(), v);
    Mesh b = a;
    // A copy gets its own version although its contents are equal, so the two meshes can be told
    // apart by version once they are edited separately.
    EXPECT_NE(b.GetVersion(), a.GetVersion());
    b.EditPositions()[0].y = 5;
    EXPECT_EQ(a.GetPositions()[0].y, 1);
}

TEST(Mesh, BoundsCoverEveryVertex) {
    // No single vertex is a corner of the box: the minimum takes x and z from the first vertex and
    // y from the second.
    Mesh m = MakeMesh({{-1, 2, 0}, {3, -4, 1}, {0, 0, 5}}, {0, 1, 2});
    m.RecalculateBounds();
    EXPECT_EQ(m.GetBounds().GetMin(), Vec3(-1, -4, 0));
    EXPECT_EQ(m.GetBounds().GetMax(), Vec3(3, 2, 5));
}

struct ShapeCase {
    const char* name;
    std::function<Mesh()> build;
    Vec3 size;  // expected bounds size
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

// Every triangle is wound so that cross(b - a, c - a) points where the surface faces, the UVs
// are in range and the mesh has the advertised size.
TEST_P(Shapes, WindingUvsAndSize) {
    Mesh m = GetParam().build();
    ASSERT_GT(m.GetTriangleCount(), 0u);
    const auto& p = m.GetPositions();
    const auto& n = m.GetNormals();
    const auto& idx = m.GetIndices(0);
    ASSERT_EQ(n.size(), p.size());
    int wrong = 0;
    for (size_t t = 0; t < idx.size(); t += 3) {
        Vec3 face = glm::cross(p[idx[t + 1]] - p[idx[t]], p[idx[t + 2]] - p[idx[t]]);
        Vec3 avg = n[idx[t]] + n[idx[t + 1]] + n[idx[t + 2]];
        // Skips slivers with an area below about 5e-8, whose face direction is mostly rounding
        // noise.
        if (glm::dot(face, face) < 1e-14f)
            continue;
        // Zero counts as wrong too, which catches normals that were left at zero or lie in the
        // face.
        if (glm::dot(face, avg) <= 0)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    for (Vec2 uv : m.GetUVs()) {
        EXPECT_GE(uv.x, 0.0f);
        EXPECT_LE(uv.x, 1.0f);
        EXPECT_GE(uv.y, 0.0f);
        EXPECT_LE(uv.y, 1.0f);
    }
    EXPECT_NEAR(glm::distance(m.GetBounds().GetSize(), GetParam().size), 0.0f, 1e-3f);
    EXPECT_TRUE(AllFinite(p));
}

// The round shapes have segment counts divisible by 4, so vertices can fall on both axes and the
// bounds reach the full diameter. With 10 segments starting on one axis, the other would reach
// only 0.951 of it. The torus measures 2 * (1 + 0.25) = 2.5 across and 2 * 0.25 = 0.5 high; the
// capsule's height of 3 includes its caps.
INSTANTIATE_TEST_SUITE_P(
    All, Shapes,
    ::testing::Values(
        ShapeCase{"RoundedBox",
                  [] {
                      return MeshShapes::BuildRoundedBox({1, 2, 3}, 0.2f, 6);
                  },
                  {1, 2, 3}},
        ShapeCase{"SharpBox",
                  [] {
                      return MeshShapes::BuildRoundedBox({1, 1, 1}, 0, 2);
                  },
                  {1, 1, 1}},
        ShapeCase{"CubeSphere", [] { return MeshShapes::BuildCubeSphere(0.5f, 8); }, {1, 1, 1}},
        ShapeCase{"UvSphere", [] { return MeshShapes::BuildUvSphere(1, 16, 8); }, {2, 2, 2}},
        ShapeCase{"Cylinder", [] { return MeshShapes::BuildCylinder(0.5f, 2, 12); }, {1, 2, 1}},
        ShapeCase{"Capsule", [] { return MeshShapes::BuildCapsule(0.5f, 3, 12, 8); }, {1, 3, 1}},
        ShapeCase{
            "Torus", [] { return MeshShapes::BuildTorus(1, 0.25f, 24, 8); }, {2.5f, 0.5f, 2.5f}},
        ShapeCase{"Plane", [] { return MeshShapes::BuildPlane(2, 3, 4, 2); }, {2, 0, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, HeadSizedCubeSphereIsRound) {
    Mesh m = MeshShapes::BuildCubeSphere(0.5f, 29);
    // Six faces of 29 x 29 squares, two triangles each, make 10092.
    EXPECT_EQ(m.GetTriangleCount(), 12u * 29 * 29);
    for (Vec3 p : m.GetPositions())
        ASSERT_NEAR(glm::length(p), 0.5f, 1e-5f);
}

TEST(Shapes, BadParametersAreRaisedToTheMinimum) {
    Log::SetQuiet(true);
    Mesh m = MeshShapes::BuildUvSphere(-1, 0, 0);
    EXPECT_GT(m.GetTriangleCount(), 0u);
    EXPECT_TRUE(AllFinite(m.GetPositions()));
    EXPECT_TRUE(AllFinite(m.GetNormals()));
}

TEST(Texture, PackRoundTripsAndDirtyRectGrows) {
    Texture t(4, 4);
    EXPECT_EQ(t.GetPixel(3, 3), Rgba(1, 1, 1, 1));
    // Empties the rectangle first, so that what is taken below comes from the two writes alone.
    t.TakeDirtyRect();
    t.SetPixel(1, 2, Rgba(1, 0, 0, 1));
    t.SetPixel(3, 0, Rgba(0, 0, 1, 1));
    // The far edges are exclusive: pixels (1, 2) and (3, 0) give x from 1 to 4 and y from 0 to 3.
    Texture::Rect r = t.TakeDirtyRect();
    EXPECT_EQ(r.x0, 1);
    EXPECT_EQ(r.y0, 0);
    EXPECT_EQ(r.x1, 4);
    EXPECT_EQ(r.y1, 3);
    EXPECT_TRUE(t.TakeDirtyRect().IsEmpty());
    EXPECT_EQ(t.GetPixel(1, 2), Rgba(1, 0, 0, 1));
    EXPECT_EQ(t.GetPixel(9, 9), Rgba(0));
    // Red is the lowest byte and alpha the highest. NaN and -1 become 0, 2 is clamped to 255, and
    // 0.5 * 255 = 127.5 rounds up to 0x80.
    EXPECT_EQ(Texture::Pack(Rgba(NAN, 2, -1, 0.5f)), 0x8000ff00u);
}

TEST(MeshFilter, CloneOwnsItsOwnMesh) {
    auto tmpl = SceneObject::CreateTemplate("View");
    auto mesh = std::make_shared<Mesh>(MeshShapes::BuildPlane(1, 1, 1, 1));
    tmpl->AddComponent<MeshFilter>(mesh);
    auto copy = tmpl->CloneTree();
    Mesh* copied = copy->GetComponent<MeshFilter>()->GetMesh();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, mesh.get());
    copied->EditPositions()[0] = Vec3(9);
    EXPECT_NE(mesh->GetPositions()[0], Vec3(9));
}

TEST(MeshRenderer, CloneOwnsItsMaterials) {
    auto tmpl = SceneObject::CreateTemplate("Can");
    auto& r = tmpl->AddComponent<MeshRenderer>(std::vector<Material>{Material("a"), Material("b")});
    auto copy = tmpl->CloneTree();
    // Edits the second slot of the copy; the template's slot must stay white.
    copy->GetComponent<MeshRenderer>()->GetMaterial(1).SetColor("_Color", Rgba(1, 0, 0, 1));
    EXPECT_EQ(r.GetMaterial(1).GetColor(), Rgba(1, 1, 1, 1));
    EXPECT_EQ(copy->GetComponent<MeshRenderer>()->GetMaterial(1).GetColor(), Rgba(1, 0, 0, 1));
    EXPECT_EQ(r.FindMaterial(5), nullptr);
}

TEST(Material, NamedColours) {
    Material m;
    m.SetColor("_Color", Rgba(0, 1, 0, 1));
    EXPECT_EQ(m.GetColor(), Rgba(0, 1, 0, 1));
    m.SetColor("_RimColor", Rgba(0.5f));
    EXPECT_EQ(m.GetColor("_RimColor"), Rgba(0.5f));
    EXPECT_EQ(m.GetColor("_Missing"), Rgba(1, 1, 1, 1));
    // Asking for a missing colour returns white without adding an entry, so HasColor is what tells
    // a missing colour from a white one.
    EXPECT_FALSE(m.HasColor("_Missing"));
}

}  // namespace
}  // namespace Kelvara
