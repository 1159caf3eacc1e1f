/*
 * Turns a few sizes and counts into finished meshes. A builder function first brings its arguments
 * into range, then fills a local Builder with vertices row by row and joins neighbouring rows with
 * triangles. The box and cube sphere share one cube grid and differ in the function that bends its
 * points; the other shapes lay out their own rows. Vertices are repeated wherever UVs or normals
 * must differ at one position, so seams stay closed by computing the very same floats on both
 * sides. The arrays end in FinishMesh, which makes one sub-mesh and its bounds.
 */
#include "engine/geom/mesh_shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/log.h"
#include "engine/geom/internal/mesh_build.h"

namespace Kelvara::MeshShapes {

// Guards the counts that the builders later use as divisors and with %, where a zero would be
// fatal. With min 3, a value of 2 is logged and becomes 3, while 3 passes silently.
int AtLeast(int value, int min, const char* what) {
    if (value >= min)
        return value;
    Log::Write(std::string("mesh: ") + what + " " + std::to_string(value) + " is below " +
               std::to_string(min) + "; using " + std::to_string(min));
    return min;
}

// The arrays are taken by value and moved on, so a caller that moves them in pays for no copy.
// Positions, normals and UVs are matched by index and must have equal lengths; the indices count
// from 0 into them. Bounds are worked out last, once the positions are in place.
Mesh FinishMesh(std::string name, std::vector<Vec3> positions, std::vector<Vec3> normals,
                std::vector<Vec2> uvs, std::vector<uint32_t> indices) {
    Mesh m(std::move(name));
    m.SetPositions(std::move(positions));
    m.SetNormals(std::move(normals));
    m.SetUVs(std::move(uvs));
    m.SetSubMeshCount(1);
    m.SetIndices(0, std::move(indices));
    m.RecalculateBounds();
    return m;
}

namespace {
constexpr float kAtlasMargin = 0.03f;  // of a face's atlas cell, on each side

// Collects a mesh under construction. Adding vertices through Add keeps the three vertex arrays
// the same length, and the index it returns is what Quad and Triangle expect.
struct Builder {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;

    uint32_t Add(Vec3 p, Vec3 n, Vec2 uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    // Two triangles over a quad a-b-c-d given counter to the winding rule: a, b along u, d
    // along v; cross(u, v) is the outside.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        // Both triangles share the diagonal a-c. For the first, cross(b - a, c - a) is cross(u, u
        // + v) = cross(u, v), so swapping b and d would turn the quad inside out.
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }

    // Moves the arrays out, so it must be the last call on a builder.
    Mesh Finish(std::string name) {
        return FinishMesh(std::move(name), std::move(positions), std::move(normals), std::move(uvs),
                          std::move(indices));
    }
};

// A size of zero flattens the shape but keeps its vertex and triangle counts, and the normals stay
// valid because they come from directions and not from the size.
float NotNegative(float value, const char* what) {
    if (value >= 0.0f)
        return value;  // NaN fails too
    Log::Write(std::string("mesh: ") + what + " must not be negative; using 0");
    return 0.0f;
}

// The six faces of a cube: outward normal n = cross(u, v), and the face's cell in the atlas.
struct CubeFace {
    Vec3 n, u, v;
    int col, row;
};
// Keep n = cross(u, v) when editing a row, since the grid's winding relies on it, and give each
// face its own col (0..2) and row (0..1) or two faces would share paint.
constexpr CubeFace kCubeFaces[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 0, 0}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1, 0},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 2, 0}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 0, 1},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1, 1},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, 2, 1},
};

// s and t run 0..1 across the face and land inside the cell's margin. In column 1, s = 0 gives
// 1.03 / 3 = 0.343 and s = 1 gives 1.97 / 3 = 0.657.
Vec2 AtlasUv(const CubeFace& f, float s, float t) {
    float inner = 1.0f - 2.0f * kAtlasMargin;
    return {(f.col + kAtlasMargin + inner * s) / 3.0f, (f.row + kAtlasMargin + inner * t) / 2.0f};
}

// A grid on each face of the cube [-1, 1]^3; `map` turns a cube point into position + normal.
template <class Map>
Mesh BuildCubeGrid(int n, Map map, std::string name) {
    // Faces share no vertices, because their UVs differ along the edges: n = 2 gives 6 * 9 = 54
    // vertices and 6 * 8 = 48 triangles.
    Builder b;
    for (const CubeFace& f : kCubeFaces) {
        uint32_t first = static_cast<uint32_t>(b.positions.size());
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i) {
                float s = static_cast<float>(i) / n, t = static_cast<float>(j) / n;
                // Takes s and t from 0..1 to -1..1 along u and v. A neighbour may walk the common
                // edge the other way, so its sums can round differently in the last bits; the
                // rounding below removes that.
                Vec3 cube = f.n + f.u * (2 * s - 1) + f.v * (2 * t - 1);
                // Edges shared with a neighbour face must land on exactly the same point.
                cube = glm::clamp(glm::round(cube * 1e6f) / 1e6f, Vec3(-1), Vec3(1));
                auto [p, normal] = map(cube, f.n);
                b.Add(p, normal, AtlasUv(f, s, t));
            }
        }
        uint32_t row = static_cast<uint32_t>(n + 1);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // With n = 2 a row has 3 vertices and the second face starts at 9, so its cell i =
                // 1, j = 0 joins 10, 11, 14 and 13.
                uint32_t a = first + j * row + i;
                b.Quad(a, a + 1, a + 1 + row, a + row);
            }
    }
    return b.Finish(std::move(name));
}
}  // namespace

Mesh BuildRoundedBox(Vec3 size, float radius, int subdivisions) {
    int n = AtLeast(subdivisions, 1, "box subdivisions");
    Vec3 half = glm::max(size, Vec3(0)) * 0.5f;
    if (!(size.x >= 0 && size.y >= 0 && size.z >= 0))
        Log::Write("mesh: box size must not be negative; negative sides taken as 0");
    // Capping the radius at half the smallest side keeps the core box below from going negative.
    // Size (2, 1, 4) with radius 0.8 gets r = 0.5 and a core of (0.5, 0, 1.5).
    float r = std::min(NotNegative(radius, "box radius"), std::min({half.x, half.y, half.z}));
    Vec3 core = half - Vec3(r);
    auto map = [&](Vec3 cube, Vec3 faceNormal) {
        Vec3 p = cube * half;
        // The nearest point of the core is the centre of the rounding. On the flat part of a face
        // the offset d points straight out and p stays put. With half = 1 and r = 0.25, p = (1, 1,
        // 0) has inner (0.75, 0.75, 0) and moves to about (0.927, 0.927, 0).
        Vec3 inner = glm::clamp(p, -core, core);
        Vec3 d = p - inner;
        float len = glm::length(d);
        // Without a radius the core fills the box and d has no direction to divide out. The face
        // normal is used instead, so the repeated edge vertices give hard edges.
        if (r <= 0.0f || len <= 1e-12f)
            return std::pair{p, faceNormal};
        Vec3 dir = d / len;
        return std::pair{inner + dir * r, dir};
    };
    return BuildCubeGrid(n, map, "RoundedBox");
}

Mesh BuildCubeSphere(float radius, int subdivisions) {
    int n = AtLeast(subdivisions, 1, "sphere subdivisions");
    float r = NotNegative(radius, "sphere radius");
    auto map = [&](Vec3 c, Vec3) {
        // Spreads the grid more evenly over the sphere than plain normalising.
        Vec3 c2 = c * c;
        // The point (1, 0.5, 0) goes to (0.935, 0.354, 0), about 20.7 degrees from the x axis,
        // where plain normalising gives 26.6; half of the 45 degrees to the edge is 22.5.
        Vec3 s(c.x * std::sqrt(std::max(0.0f, 1 - c2.y / 2 - c2.z / 2 + c2.y * c2.z / 3)),
               c.y * std::sqrt(std::max(0.0f, 1 - c2.z / 2 - c2.x / 2 + c2.z * c2.x / 3)),
               c.z * std::sqrt(std::max(0.0f, 1 - c2.x / 2 - c2.y / 2 + c2.x * c2.y / 3)));
        // The mapped point is already of unit length but for rounding; this makes the normal exact
        // to a float's precision.
        Vec3 dir = glm::normalize(s);
        return std::pair{dir * r, dir};
    };
    return BuildCubeGrid(n, map, "CubeSphere");
}

Mesh BuildUvSphere(float radius, int segments, int rings) {
    int seg = AtLeast(segments, 3, "sphere segments");
    int rg = AtLeast(rings, 2, "sphere rings");
    float r = NotNegative(radius, "sphere radius");
    Builder b;
    for (int j = 0; j <= rg; ++j) {
        float phi = kPi * j / rg;  // from the top pole down
        for (int i = 0; i <= seg; ++i) {
            // The repeated column has the position of column 0 but u = 1, so the last strip of
            // texture doesn't run backwards across the whole image.
            float theta = 2 * kPi * (i % seg) / seg;  // the seam repeats column 0 exactly
            Vec3 dir(std::sin(phi) * std::cos(theta), std::cos(phi),
                     std::sin(phi) * std::sin(theta));
            // The sine of a rounded pi is not exactly 0, so the pole's vertices are set by hand to
            // coincide. They remain separate vertices with their own u.
            if (j == 0 || j == rg)
                dir = Vec3(0, j == 0 ? 1.0f : -1.0f, 0);
            b.Add(dir * r, dir,
                  Vec2(static_cast<float>(i) / seg, 1.0f - static_cast<float>(j) / rg));
        }
    }
    uint32_t row = static_cast<uint32_t>(seg + 1);
    for (int j = 0; j < rg; ++j)
        for (int i = 0; i < seg; ++i) {
            uint32_t a = j * row + i, bb = a + 1, c = a + 1 + row, d = a + row;
            // i turns x towards z, j goes down: outward is cross(i step, j step).
            if (j != 0)
                b.Triangle(a, bb, d);
            // In the last row c and d are both the pole, so this triangle would have no area; in
            // the first row the same holds for a and bb above. With 3 segments and 2 rings, 6
            // triangles remain.
            if (j != rg - 1)
                b.Triangle(bb, c, d);
        }
    return b.Finish("UvSphere");
}

Mesh BuildCylinder(float radius, float height, int segments, bool caps) {
    int seg = AtLeast(segments, 3, "cylinder segments");
    float r = NotNegative(radius, "cylinder radius");
    float h = NotNegative(height, "cylinder height") * 0.5f;
    Builder b;
    // Two rows make the side, top first, with horizontal normals. The caps can't reuse them
    // because their normals point along y.
    for (int j = 0; j <= 1; ++j)
        for (int i = 0; i <= seg; ++i) {
            float theta = 2 * kPi * (i % seg) / seg;
            Vec3 dir(std::cos(theta), 0, std::sin(theta));
            b.Add(dir * r + Vec3(0, j == 0 ? h : -h, 0), dir,
                  Vec2(static_cast<float>(i) / seg, j == 0 ? 1.0f : 0.0f));
        }
    uint32_t row = static_cast<uint32_t>(seg + 1);
    for (int i = 0; i < seg; ++i) {
        uint32_t a = i, d = a + row;
        b.Triangle(a, a + 1, d);
        b.Triangle(a + 1, d + 1, d);
    }
    if (caps) {
        for (int side = 0; side <= 1; ++side) {
            float y = side == 0 ? h : -h;
            Vec3 n(0, side == 0 ? 1.0f : -1.0f, 0);
            uint32_t centre = b.Add(Vec3(0, y, 0), n, Vec2(0.5f));
            uint32_t first = static_cast<uint32_t>(b.positions.size());
            for (int i = 0; i < seg; ++i) {
                float theta = 2 * kPi * i / seg;
                Vec3 dir(std::cos(theta), 0, std::sin(theta));
                // The disc's UVs are a circle of radius 0.5 about (0.5, 0.5), continuous all
                // round, so the rim needs no repeated seam vertex and the fan below wraps with %
                // seg.
                b.Add(dir * r + Vec3(0, y, 0), n, Vec2(0.5f) + Vec2(dir.x, dir.z) * 0.5f);
            }
            for (int i = 0; i < seg; ++i) {
                uint32_t p = first + i, q = first + (i + 1) % seg;
                // Growing theta turns x towards z, and cross(x, z) is -y. That order faces down as
                // the bottom cap needs, so the top one swaps p and q.
                if (side == 0)
                    b.Triangle(centre, q, p);
                else
                    b.Triangle(centre, p, q);
            }
        }
    }
    return b.Finish("Cylinder");
}

Mesh BuildCapsule(float radius, float height, int segments, int rings) {
    int seg = AtLeast(segments, 3, "capsule segments");
    int rg = AtLeast(rings, 2, "capsule rings");
    rg += rg % 2;  // an even count puts a ring on each end of the straight part
    float r = NotNegative(radius, "capsule radius");
    // Half the length of the straight part. Radius 1 and height 5 give 1.5; a height below 2 *
    // radius gives 0, and the result is a ball as high as its diameter.
    float straight = std::max(NotNegative(height, "capsule height") - 2 * r, 0.0f) * 0.5f;
    float total = 2 * straight + kPi * r;  // arc length from pole to pole, for v
    Builder b;
    int rows = rg + 2;
    for (int k = 0; k < rows; ++k) {
        bool top = k <= rg / 2;
        // With rg = 4 there are 6 rows, whose j runs 0, 1, 2, 2, 3, 4. The band between the two
        // rows of j = 2 is the straight side.
        int j = top ? k : k - 1;  // the equator ring is repeated, once per end
        float phi = kPi * j / rg;
        float yOffset = top ? straight : -straight;
        float arc = top ? r * phi : 2 * straight + r * phi;
        for (int i = 0; i <= seg; ++i) {
            float theta = 2 * kPi * (i % seg) / seg;
            Vec3 dir(std::sin(phi) * std::cos(theta), std::cos(phi),
                     std::sin(phi) * std::sin(theta));
            if (j == 0 || j == rg)
                dir = Vec3(0, j == 0 ? 1.0f : -1.0f, 0);
            // v follows the distance along the surface, so the texture isn't stretched between
            // ends and side. For radius 1 and height 5 the total is 6.14 and the equator rows get
            // v = 0.744 and 0.256. The fallback avoids 0 / 0 when radius and height are both 0.
            float v = total > 0 ? 1.0f - arc / total : 0.5f;
            b.Add(dir * r + Vec3(0, yOffset, 0), dir, Vec2(static_cast<float>(i) / seg, v));
        }
    }
    uint32_t row = static_cast<uint32_t>(seg + 1);
    for (int k = 0; k + 1 < rows; ++k)
        for (int i = 0; i < seg; ++i) {
            uint32_t a = k * row + i, bb = a + 1, c = a + 1 + row, d = a + row;
            if (k != 0)
                b.Triangle(a, bb, d);
            // Skips the flat triangle at the bottom pole, as the test above does at the top one.
            if (k != rows - 2)
                b.Triangle(bb, c, d);
        }
    return b.Finish("Capsule");
}

Mesh BuildTorus(float majorRadius, float minorRadius, int majorSegments, int minorSegments,
                float arcDegrees) {
    int maj = AtLeast(majorSegments, 3, "torus segments");
    int mnr = AtLeast(minorSegments, 3, "torus tube segments");
    float big = NotNegative(majorRadius, "torus radius");
    float small = NotNegative(minorRadius, "torus tube radius");
    // A non-finite arc means a full ring, and the clamp keeps an open one at least 1 degree long.
    float arc = std::isfinite(arcDegrees) ? std::clamp(arcDegrees, 1.0f, 360.0f) : 360.0f;
    bool closed = arc >= 360.0f;
    Builder b;
    for (int i = 0; i <= maj; ++i) {
        // A closed ring wraps to theta 0 so that its ends meet exactly; an open one must reach its
        // full arc at i = maj. For 90 degrees and 3 segments the columns stand at 0, 30, 60 and
        // 90.
        float theta = (closed ? 2 * kPi * (i % maj) / maj : arc * kPi / 180.0f * i / maj);
        Vec3 ring(std::cos(theta), 0, std::sin(theta));
        for (int j = 0; j <= mnr; ++j) {
            float phi = 2 * kPi * (j % mnr) / mnr;
            // ring and y are perpendicular unit vectors, so n has unit length. j = 0 lies on the
            // outer side of the tube and the first quarter turn leads to its top.
            Vec3 n = ring * std::cos(phi) + Vec3(0, std::sin(phi), 0);
            b.Add(ring * big + n * small, n,
                  Vec2(static_cast<float>(i) / maj, static_cast<float>(j) / mnr));
        }
    }
    uint32_t row = static_cast<uint32_t>(mnr + 1);
    for (int i = 0; i < maj; ++i)
        for (int j = 0; j < mnr; ++j) {
            uint32_t a = i * row + j;
            // j turns outward-then-up, i turns x towards z: outward is cross(j step, i step).
            b.Quad(a, a + 1, a + 1 + row, a + row);
        }
    return b.Finish(closed ? "Torus" : "TorusSegment");
}

Mesh BuildPlane(float width, float depth, int subdivisionsX, int subdivisionsZ) {
    int nx = AtLeast(subdivisionsX, 1, "plane subdivisions");
    int nz = AtLeast(subdivisionsZ, 1, "plane subdivisions");
    float w = NotNegative(width, "plane width"), d = NotNegative(depth, "plane depth");
    Builder b;
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            float s = static_cast<float>(i) / nx, t = static_cast<float>(j) / nz;
            // Centres the grid on the origin: width 4 with 2 subdivisions puts the columns at x =
            // -2, 0 and 2.
            b.Add(Vec3((s - 0.5f) * w, 0, (t - 0.5f) * d), Vec3(0, 1, 0), Vec2(s, t));
        }
    uint32_t row = static_cast<uint32_t>(nx + 1);
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            uint32_t a = j * row + i;
            // +z then +x: cross(z, x) is +y.
            b.Quad(a, a + row, a + row + 1, a + 1);
        }
    return b.Finish("Plane");
}

}  // namespace Kelvara::MeshShapes
