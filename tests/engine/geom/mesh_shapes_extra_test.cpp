/*
 * Checks the extra mesh builders by geometry instead of stored vertex lists. Each ShapeCase pairs
 * a builder with the exact volume of its solid; the parameterised test builds the mesh, then
 * checks its volume, its shared edges, and its normals against the triangles' winding. The plain
 * tests cover tube ends and radii, vertex colours across appended meshes, and unusable input, for
 * which a builder must return an empty mesh and log one line.
 */
#include "engine/geom/mesh_shapes_extra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>  // Required for: glm::scale

#include "engine/base/log.h"

namespace Kelvara {
namespace {

using namespace MeshShapes;

constexpr float kPi = 3.14159265f;

// Six times the enclosed volume over 6: positive when the triangles face out.
float SignedVolume(const Mesh& m) {
    // Each term is six times the signed volume of the tetrahedron from the origin to one triangle.
    // Parts outside the solid cancel, so the origin may lie anywhere, but the surface must have no
    // gaps. Vertices that coincide under different indices do no harm.
    const auto& p = m.GetPositions();
    const auto idx = m.GetAllIndices();
    double v = 0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        v += glm::dot(p[idx[i]], glm::cross(p[idx[i + 1]], p[idx[i + 2]]));
    return float(v / 6.0);
}

// Every directed edge has its reverse: closed, and wound one way throughout.
bool IsClosed(const Mesh& m) {
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    const auto idx = m.GetAllIndices();
    // Triangle 0 1 2 adds the edges 0 to 1, 1 to 2 and, through the modulo, 2 to 0. Without
    // triangles the map stays empty and the mesh counts as closed, so check the triangle count
    // first.
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            ++edges[{idx[i + k], idx[i + (k + 1) % 3]}];
    // A count above 1 means two triangles run along an edge the same way: one is flipped or
    // repeated. Vertices are matched by index, not position, so a seam of duplicated vertices
    // counts as open.
    for (const auto& [e, n] : edges)
        if (n != 1 || edges.count({e.second, e.first}) == 0)
            return false;
    return true;
}

// An arc that also bends out of its plane, so the tube's frames must turn with it.
std::vector<Vec3> BentPath() {
    std::vector<Vec3> path = BuildArcPath(0.3f, 200, 340, 20);
    for (Vec3& q : path)
        q.z = 0.2f * q.x * q.x;
    return path;
}
// Sums the straight chords between points; fewer than two points give 0. BentTube's expected
// volume is the section's area times this length, plus one ball for the two round ends.
float Length(const std::vector<Vec3>& path) {
    float l = 0;
    for (size_t i = 1; i < path.size(); ++i)
        l += glm::distance(path[i - 1], path[i]);
    return l;
}

struct ShapeCase {
    const char* name;
    std::function<Mesh()> build;
    float volume;  // the exact solid's
    bool closed;   // shares its vertices all round (the slab's flat caps do not)
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of the struct's raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class ExtraShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ExtraShapes, FaceOutAndEncloseTheirVolume) {
    const ShapeCase& c = GetParam();
    const Mesh m = c.build();
    ASSERT_GT(m.GetTriangleCount(), 0u);
    EXPECT_EQ(IsClosed(m), c.closed);
    // The tolerance is relative because facets cut into the exact solid: a 16-sided section with
    // its corners on the circle has about 97.4% of the circle's area. An inside-out mesh gives the
    // negative volume and misses by 200%.
    EXPECT_NEAR(SignedVolume(m), c.volume, 0.04f * c.volume);
    ASSERT_EQ(m.GetNormals().size(), m.GetVertexCount());
    ASSERT_EQ(m.GetUVs().size(), m.GetVertexCount());
    // Normals agree with the winding: each triangle's face normal leans the way of its
    // vertices' normals.
    const auto& p = m.GetPositions();
    const auto& n = m.GetNormals();
    const auto idx = m.GetAllIndices();
    int against = 0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const Vec3 face = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
        // Zero passes, so a triangle without area, whose cross product is zero, is not counted
        // against the mesh.
        if (glm::dot(face, n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]]) < 0)
            ++against;
    }
    EXPECT_EQ(against, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ExtraShapes,
    ::testing::Values(
        // A capsule: cylinder of length 1 and two half balls.
        ShapeCase{"StraightTube",
                  [] {
                      return BuildTube({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}}, 0.1f, 24);
                  },
                  kPi * 0.01f * 1.0f + 4.0f / 3.0f * kPi * 0.001f, true},
        // A ring: 2 pi^2 R r^2.
        ShapeCase{"LoopTube",
                  [] { return BuildTube(BuildArcPath(0.5f, 0, 360, 64), 0.05f, 16, true); },
                  2 * kPi* kPi * 0.5f * 0.0025f, true},
        ShapeCase{"BentTube", [] { return BuildTube(BentPath(), 0.03f, 16); },
                  kPi * 0.0009f * Length(BentPath()) + 4.0f / 3.0f * kPi * 0.000027f, true},
        ShapeCase{"LatheBall",
                  [] {
                      std::vector<Vec2> profile;
                      for (int i = 0; i <= 24; ++i) {
                          const float a = -0.5f * kPi + kPi * float(i) / 24.0f;
                          profile.emplace_back(0.5f * std::cos(a), 0.5f * std::sin(a));
                      }
                      // The cosine of a rounded pi / 2 is about -4e-8, not 0. Setting both ends to
                      // exactly 0 puts the poles on the axis.
                      profile.front().x = profile.back().x = 0;
                      return BuildLathe(profile, 32);
                  },
                  4.0f / 3.0f * kPi * 0.125f, true},
        ShapeCase{"LatheCone",
                  [] {
                      return BuildLathe({{0, 0}, {0.2f, 0}, {0, 0.6f}}, 48);
                  },
                  kPi * 0.04f * 0.6f / 3.0f, true},
        ShapeCase{"Slab",
                  [] {
                      return BuildExtrusion({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.2f);
                  },
                  0.2f, false},
        // Merged parts, one of them mirrored, still face out.
        ShapeCase{"MirroredMerge",
                  [] {
                      Mesh m("Merged");
                      const Mesh cone = BuildLathe({{0, 0}, {0.2f, 0}, {0, 0.6f}}, 48);
                      AppendMesh(m, cone, glm::translate(Mat4(1), Vec3(1, 0, 0)), 0);
                      // A scale of -1 on one axis reverses the winding, so AppendMesh has to turn
                      // these triangles back. Otherwise this cone's volume would be negative and
                      // cancel the first one's. The cones are 1 apart with radius 0.2, so they do
                      // not overlap and their volumes add.
                      AppendMesh(m, cone, glm::scale(Mat4(1), Vec3(-1, 1, 1)), 1);
                      EXPECT_EQ(m.GetSubMeshCount(), 2u);
                      return m;
                  },
                  2 * kPi * 0.04f * 0.6f / 3.0f, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtraShapes, TubeRadiiAndEndsAreWhereTheyAreAsked) {
    // Round ends reach one radius past the end points; the radius follows the points.
    const Mesh m = BuildTube({{0, 0, 0}, {1, 0, 0}}, std::vector<float>{0.1f, 0.2f}, 16);
    const Bounds b = m.GetBounds();
    EXPECT_NEAR(b.GetMin().x, -0.1f, 1e-4f);
    EXPECT_NEAR(b.GetMax().x, 1.2f, 1e-4f);
    EXPECT_NEAR(b.GetMax().y, 0.2f, 1e-3f);
}

TEST(ExtraShapes, AppendKeepsOneColourPerVertex) {
    Mesh tinted = BuildLathe({{0, 0}, {0.1f, 0.1f}, {0, 0.2f}}, 8);
    tinted.SetColors(std::vector<Rgba>(tinted.GetVertexCount(), Rgba(1, 0, 0, 1)));
    const Mesh plain = BuildExtrusion({{0, 0}, {1, 0}, {0, 1}}, 0.1f);
    Mesh m;
    // The order matters: the first part has no colours, so white must be filled in behind it once
    // the tinted part arrives, and again for the last part. The checks below read the vertices on
    // either side of the first join.
    AppendMesh(m, plain, Mat4(1));
    AppendMesh(m, tinted, Mat4(1));
    AppendMesh(m, plain, Mat4(1));
    ASSERT_EQ(m.GetColors().size(), m.GetVertexCount());
    const size_t n = plain.GetVertexCount();
    EXPECT_EQ(m.GetColors()[n - 1], Rgba(1));
    EXPECT_EQ(m.GetColors()[n], Rgba(1, 0, 0, 1));
    EXPECT_EQ(m.GetColors()[n + tinted.GetVertexCount() - 1], Rgba(1, 0, 0, 1));
    EXPECT_EQ(m.GetColors().back(), Rgba(1));
}

TEST(ExtraShapes, UnusableInputGivesAnEmptyMeshAndALogLine) {
    std::vector<std::string> lines;
    // The listener holds a reference to lines, so it is removed before the vector goes away. Each
    // view is copied into a string, as its text need not outlive the call.
    const int id = Log::AddListener([&](std::string_view l) { lines.emplace_back(l); });
    const Mesh cases[] = {
        BuildTube({{0, 0, 0}}, 0.1f, 8),                             // one point
        BuildTube({{0, 0, 0}, {0, 0, 0}}, 0.1f, 8),                  // no length
        BuildTube({{0, 0, 0}, {1, 0, 0}}, std::vector<float>{}, 8),  // no radius
        BuildTube({{0, 0, 0}, {NAN, 0, 0}}, 0.1f, 8),                // not a number
        BuildLathe({{0, 0}}, 8),                                     // one point
        BuildExtrusion({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 0.1f),      // clockwise
        BuildExtrusion({{0, 0}, {1, 0}}, 0.1f),                      // two points
    };
    Log::RemoveListener(id);
    for (const Mesh& m : cases) {
        EXPECT_EQ(m.GetVertexCount(), 0u);
        EXPECT_EQ(m.GetTriangleCount(), 0u);
    }
    ASSERT_EQ(lines.size(), std::size(cases));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (const std::string& l : lines)
        EXPECT_EQ(l.rfind("mesh: ", 0), 0u) << l;
}

}  // namespace
}  // namespace Kelvara
