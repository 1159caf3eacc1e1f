/*
 * Builds tubes, lathes and extrusions as vertex and index lists, and merges finished meshes. Tubes
 * and lathes are stacks of vertex rings: a builder checks its input, adds rings in order along the
 * axis, joins each ring to the next, then closes the ends with poles or, for a looped tube, joins
 * the last ring to the first. The extrusion uses the same RingBuilder only as storage and writes
 * its own triangles. Input that fails a check leaves early with an empty mesh. AppendMesh works on
 * finished meshes and shares no state with the builders.
 */
#include "engine/geom/mesh_shapes_extra.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/base/log.h"
#include "engine/geom/internal/mesh_build.h"

namespace Kelvara::MeshShapes {

namespace {

// Also the length under which a tube tangent counts as zero and the radius up to which a lathe end
// becomes a pole.
constexpr float kMinGap = 1e-6f;  // points closer than this are one point

bool IsFinite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The empty mesh still gets one sub-mesh, so callers find the same layout as in a built shape.
Mesh Empty(const char* name, const std::string& why) {
    Log::Write(std::string("mesh: ") + name + ": " + why + "; the mesh is empty");
    Mesh m(name);
    m.SetSubMeshCount(1);
    return m;
}

// Rings of `sides` vertices joined into a surface, with optional single-vertex poles. Every
// ring runs the same way round its axis t (n x b = t), so joining ring A to the next ring B
// along t gives outward triangles.
struct RingBuilder {
    int sides = 8;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;

    // The normal may have any length, since it is scaled to 1 here. One too short to divide by
    // becomes +y, which keeps NaN out of the mesh.
    uint32_t Add(Vec3 p, Vec3 n, Vec2 uv) {
        positions.push_back(p);
        const float len = glm::length(n);
        normals.push_back(len > 1e-12f ? n / len : Vec3(0, 1, 0));
        uvs.push_back(uv);
        return uint32_t(positions.size() - 1);
    }
    // normal = radial * cos-sin direction + axial.
    uint32_t AddRing(Vec3 centre, Vec3 n, Vec3 b, float radius, float radial, Vec3 axial, float u) {
        const uint32_t first = uint32_t(positions.size());
        for (int j = 0; j < sides; ++j) {
            // The angle stops one step short of a full turn: with 8 sides the last vertex is at
            // 315 degrees, and the joins wrap back to vertex 0 by modulo.
            const float a = 2.0f * kPi * float(j) / float(sides);
            const Vec3 dir = std::cos(a) * n + std::sin(a) * b;
            Add(centre + radius * dir, radial * dir + axial, Vec2(u, float(j) / float(sides)));
        }
        return first;
    }
    // `shift` turns ring b's numbering by that many vertices (to meet a twisted loop seam).
    void Join(uint32_t a, uint32_t b, int shift = 0) {
        // Each side gives two triangles. Adding `sides` before the modulo keeps a negative shift
        // in range: with 8 sides and shift -1, vertex 0 of ring a meets vertex 7 of ring b. The
        // shift must not go below -sides.
        for (int j = 0; j < sides; ++j) {
            const uint32_t j1 = uint32_t((j + 1) % sides);
            const uint32_t bj = uint32_t((j + shift + sides) % sides);
            const uint32_t bj1 = uint32_t((j + 1 + shift + sides) % sides);
            indices.insert(indices.end(), {a + uint32_t(j), a + j1, b + bj1});
            indices.insert(indices.end(), {a + uint32_t(j), b + bj1, b + bj});
        }
    }
    // For a pole that lies before the ring along the axis. The ring is walked backwards so that
    // the fan faces away from the surface; JoinRingToPole is the forward case.
    void JoinPoleToRing(uint32_t pole, uint32_t ring) {
        for (int j = 0; j < sides; ++j)
            indices.insert(indices.end(),
                           {pole, ring + uint32_t((j + 1) % sides), ring + uint32_t(j)});
    }
    void JoinRingToPole(uint32_t ring, uint32_t pole) {
        for (int j = 0; j < sides; ++j)
            indices.insert(indices.end(),
                           {ring + uint32_t(j), ring + uint32_t((j + 1) % sides), pole});
    }
    // Moves the lists out of the builder, so this has to be the last call on it.
    Mesh Finish(std::string name) {
        return FinishMesh(std::move(name), std::move(positions), std::move(normals), std::move(uvs),
                          std::move(indices));
    }
};

// Expects a unit vector. The helper axis is z unless t runs close to z, where the cross product
// would shrink towards zero; x is used then. For t = (1, 0, 0) the result is (0, -1, 0).
Vec3 AnyPerpendicular(Vec3 t) {
    const Vec3 axis = std::abs(t.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
    return glm::normalize(glm::cross(t, axis));
}

// Angle of v about axis t measured from n (with b = t x n).
float AngleAbout(Vec3 v, Vec3 n, Vec3 b) {
    return std::atan2(glm::dot(v, b), glm::dot(v, n));
}

}  // namespace

// Both ends are included: 0 to 180 degrees in 4 segments gives points at 0, 45, 90, 135 and 180.
// If `toDegrees` is the smaller angle, the arc runs clockwise.
std::vector<Vec3> BuildArcPath(float radius, float fromDegrees, float toDegrees, int segments) {
    segments = AtLeast(segments, 1, "arc segments");
    std::vector<Vec3> path;
    path.reserve(size_t(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const float deg = fromDegrees + (toDegrees - fromDegrees) * float(i) / float(segments);
        const float a = deg * kPi / 180.0f;
        path.emplace_back(radius * std::cos(a), radius * std::sin(a), 0.0f);
    }
    return path;
}

// Works in passes: filter the points, find a tangent for each, carry a frame along them, then emit
// rings from the first end to the last. The order of `rings` matters, because neighbours in that
// list are joined.
Mesh BuildTube(const std::vector<Vec3>& pathIn, const std::vector<float>& radiiIn, int sides,
               bool loop) {
    if (radiiIn.size() != 1 && radiiIn.size() != pathIn.size())
        return Empty("Tube", "radii must be one value or one per point");
    std::vector<Vec3> path;
    std::vector<float> radii;
    for (size_t i = 0; i < pathIn.size(); ++i) {
        const float r = radiiIn.size() == 1 ? radiiIn[0] : radiiIn[i];
        if (!IsFinite(pathIn[i]) || !std::isfinite(r))
            return Empty("Tube", "point " + std::to_string(i) + " is not a number");
        // Measured from the last point kept, not the last one given, so a run of tiny steps still
        // yields a point once they add up to the gap. The radius is dropped with its point, which
        // keeps both lists the same length.
        if (!path.empty() && glm::distance(path.back(), pathIn[i]) < kMinGap)
            continue;
        path.push_back(pathIn[i]);
        radii.push_back(std::max(r, 0.0f));
    }
    if (loop && path.size() > 2 && glm::distance(path.front(), path.back()) < kMinGap) {
        path.pop_back();  // a loop given with its first point repeated at the end
        radii.pop_back();
    }
    if (path.size() < (loop ? 3u : 2u))
        return Empty("Tube", "too few distinct points");

    RingBuilder rb;
    rb.sides = AtLeast(sides, 3, "tube sides");
    const size_t count = path.size();
    std::vector<Vec3> tangents(count);
    for (size_t i = 0; i < count; ++i) {
        // The tangent runs from the previous point to the next, so a ring at a corner leans
        // halfway. For (0,0,0), (1,0,0), (1,1,0) the middle tangent points along (1,1,0). The ends
        // of an open path use their single segment.
        const Vec3 prev = i > 0 ? path[i - 1] : (loop ? path[count - 1] : path[i]);
        const Vec3 next = i + 1 < count ? path[i + 1] : (loop ? path[0] : path[i]);
        Vec3 t = next - prev;
        if (glm::length(t) < kMinGap)  // a path that doubles back on itself at this point
            t = i > 0 ? tangents[i - 1] : Vec3(1, 0, 0);
        tangents[i] = glm::normalize(t);
    }
    // Frames carried along the path so the rings do not twist.
    std::vector<Vec3> ns(count), bs(count);
    ns[0] = AnyPerpendicular(tangents[0]);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            // Removes the part of the previous normal that lies along the new tangent, which is
            // the smallest turn that makes it perpendicular again. If nothing is left, the path
            // has turned into the old normal and a fresh perpendicular is taken.
            Vec3 n = ns[i - 1] - glm::dot(ns[i - 1], tangents[i]) * tangents[i];
            ns[i] = glm::length(n) > 1e-6f ? glm::normalize(n) : AnyPerpendicular(tangents[i]);
        }
        // This order gives n x b = t, which the winding in Join depends on.
        bs[i] = glm::cross(tangents[i], ns[i]);
    }

    float total = 0.0f;
    std::vector<float> along(count, 0.0f);
    for (size_t i = 1; i < count; ++i)
        along[i] = total += glm::distance(path[i - 1], path[i]);
    const float uScale = total > 0.0f ? 1.0f / total : 0.0f;

    // Bands from the tube's edge to the pole of each half ball. With 16 sides there are 4 bands of
    // 22.5 degrees, the same step as round the tube.
    const int capRings = std::max(2, rb.sides / 4);
    std::vector<uint32_t> rings;
    uint32_t startPole = 0, endPole = 0;
    if (!loop) {
        const Vec3 t = tangents[0];
        const float r = radii[0];
        startPole = rb.Add(path[0] - t * r, -t, Vec2(0, 0));
        // Counts down so that the rings run from the pole towards the tube. k = capRings would be
        // the pole and k = 0 the first body ring, so neither is added here. With 2 bands and
        // radius 1, the single cap ring sits 0.707 behind the end with radius 0.707.
        for (int k = capRings - 1; k >= 1; --k) {
            const float phi = 0.5f * kPi * float(k) / float(capRings);
            rings.push_back(rb.AddRing(path[0] - t * (r * std::sin(phi)), ns[0], bs[0],
                                       r * std::cos(phi), std::cos(phi), -std::sin(phi) * t, 0));
        }
    }
    for (size_t i = 0; i < count; ++i)
        rings.push_back(
            rb.AddRing(path[i], ns[i], bs[i], radii[i], 1.0f, Vec3(0), along[i] * uScale));
    if (!loop) {
        const size_t last = count - 1;
        const Vec3 t = tangents[last];
        const float r = radii[last];
        // The mirror of the start cap: counting up moves from the tube out to the pole.
        for (int k = 1; k < capRings; ++k) {
            const float phi = 0.5f * kPi * float(k) / float(capRings);
            rings.push_back(rb.AddRing(path[last] + t * (r * std::sin(phi)), ns[last], bs[last],
                                       r * std::cos(phi), std::cos(phi), std::sin(phi) * t, 1));
        }
        endPole = rb.Add(path[last] + t * r, t, Vec2(1, 0));
    }

    for (size_t i = 0; i + 1 < rings.size(); ++i)
        rb.Join(rings[i], rings[i + 1]);
    if (loop) {
        // The carried frame may come back turned: meet the first ring where it is.
        const float turn = AngleAbout(ns[0], ns[count - 1], bs[count - 1]);
        // Picks the vertex of the first ring that lies closest in angle to vertex 0 of the last.
        // With 8 sides and a turn of 90 degrees the shift is -2, so vertex 0 meets vertex 6, which
        // sits at 90 + 6 * 45 = 360 degrees. Rounding leaves at most half a step of twist, and the
        // shift stays within half of `sides` either way.
        const int shift = int(std::lround(-turn / (2.0f * kPi) * float(rb.sides)));
        rb.Join(rings.back(), rings.front(), shift);
    } else {
        rb.JoinPoleToRing(startPole, rings.front());
        rb.JoinRingToPole(rings.back(), endPole);
    }
    return rb.Finish("Tube");
}

Mesh BuildTube(const std::vector<Vec3>& path, float radius, int sides, bool loop) {
    return BuildTube(path, std::vector<float>{radius}, sides, loop);
}

Mesh BuildLathe(const std::vector<Vec2>& profile, int segments) {
    // Two points are also needed for the division by count - 1 below.
    if (profile.size() < 2)
        return Empty("Lathe", "a profile needs at least two points");
    for (size_t i = 0; i < profile.size(); ++i)
        if (!std::isfinite(profile[i].x) || !std::isfinite(profile[i].y))
            return Empty("Lathe", "point " + std::to_string(i) + " is not a number");
    RingBuilder rb;
    rb.sides = AtLeast(segments, 3, "lathe segments");
    const Vec3 n(1, 0, 0), b(0, 0, -1);  // n x b = +y, the way up the profile
    const size_t count = profile.size();
    std::vector<uint32_t> rings;
    std::optional<uint32_t> bottomPole, topPole;
    for (size_t i = 0; i < count; ++i) {
        // At the ends the missing neighbour is replaced by the point itself, so the slope comes
        // from the one edge there is.
        const Vec2 prev = profile[i > 0 ? i - 1 : i];
        const Vec2 next = profile[i + 1 < count ? i + 1 : i];
        const Vec2 d = next - prev;  // (dr, dy)
        Vec2 out(d.y, -d.x);         // outward in the (r, y) plane
        // A straight wall going up, d = (0, 1), gives (1, 0). Where the neighbours coincide there
        // is no slope, and the normal points straight out.
        out = glm::length(out) > 1e-9f ? glm::normalize(out) : Vec2(1, 0);
        const float r = std::max(profile[i].x, 0.0f);
        const float v = float(i) / float(count - 1);
        // Only the two ends can become poles. A point on the axis in the middle of the profile
        // stays a full ring with radius near 0, so the joins on both sides keep working.
        const bool end = i == 0 || i + 1 == count;
        if (end && r <= kMinGap) {
            const uint32_t pole =
                rb.Add(Vec3(0, profile[i].y, 0), Vec3(0, i == 0 ? -1 : 1, 0), Vec2(0.5f, v));
            (i == 0 ? bottomPole : topPole) = pole;
            continue;
        }
        rings.push_back(rb.AddRing(Vec3(0, profile[i].y, 0), n, b, r, out.x, Vec3(0, out.y, 0), v));
    }
    // Happens when both points of a two-point profile lie on the axis; both became poles and there
    // is no ring to join them to.
    if (rings.empty())
        return Empty("Lathe", "the profile has no width");
    for (size_t i = 0; i + 1 < rings.size(); ++i)
        rb.Join(rings[i], rings[i + 1]);
    if (bottomPole)
        rb.JoinPoleToRing(*bottomPole, rings.front());
    if (topPole)
        rb.JoinRingToPole(rings.back(), *topPole);
    return rb.Finish("Lathe");
}

Mesh BuildExtrusion(const std::vector<Vec2>& outline, float depth) {
    if (outline.size() < 3)
        return Empty("Extrusion", "an outline needs at least three points");
    // The shoelace sum is twice the signed area: positive for counter-clockwise outlines, and 2
    // for a unit square.
    float area2 = 0.0f;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        if (!std::isfinite(a.x) || !std::isfinite(a.y))
            return Empty("Extrusion", "point " + std::to_string(i) + " is not a number");
        area2 += a.x * b.y - b.x * a.y;
    }
    // The caps and the side normals are laid out for counter-clockwise order. Written as a negated
    // test so that a NaN sum is turned away too.
    if (!(area2 > 0.0f))
        return Empty("Extrusion", "the outline is not counter-clockwise (or has no area)");
    depth = std::max(depth, 0.0f);
    const float zf = -0.5f * depth, zb = 0.5f * depth;

    Vec2 lo = outline[0], hi = outline[0];
    for (Vec2 p : outline)
        lo = glm::min(lo, p), hi = glm::max(hi, p);
    const Vec2 span = glm::max(hi - lo, Vec2(1e-6f));
    auto uv = [&](Vec2 p) { return (p - lo) / span; };

    RingBuilder rb;
    const size_t count = outline.size();
    const uint32_t front = uint32_t(rb.positions.size());
    for (Vec2 p : outline)
        rb.Add(Vec3(p, zf), Vec3(0, 0, -1), uv(p));
    const uint32_t back = uint32_t(rb.positions.size());
    for (Vec2 p : outline)
        rb.Add(Vec3(p, zb), Vec3(0, 0, 1), uv(p));
    // A fan from corner 0, which fits only convex outlines. For a square the back gets (0,1,2) and
    // (0,2,3), and the front gets the same with the last two swapped, as it faces -z.
    for (size_t j = 1; j + 1 < count; ++j) {
        rb.indices.insert(rb.indices.end(), {front, front + uint32_t(j + 1), front + uint32_t(j)});
        rb.indices.insert(rb.indices.end(), {back, back + uint32_t(j), back + uint32_t(j + 1)});
    }
    // Sides: smooth normals from the two edges that meet at each corner.
    auto edgeOut = [&](size_t i) {
        // For a counter-clockwise outline the outside is on the right of each edge: edge (1, 0)
        // gives (0, -1). A repeated point gives a zero vector, leaving the corner's normal to the
        // other edge.
        const Vec2 e = outline[(i + 1) % count] - outline[i];
        const Vec2 o(e.y, -e.x);
        return glm::length(o) > 1e-12f ? glm::normalize(o) : Vec2(0);
    };
    // The sides get their own copies of the corners, because the cap vertices hold flat normals
    // along z.
    const uint32_t sideF = uint32_t(rb.positions.size());
    for (size_t i = 0; i < count; ++i) {
        // The sum is left unscaled, since Add scales it. The lower left corner of a square sums to
        // (-1, -1), so its normal points out diagonally.
        const Vec2 o = edgeOut((i + count - 1) % count) + edgeOut(i);
        rb.Add(Vec3(outline[i], zf), Vec3(o, 0), Vec2(float(i) / float(count), 0));
    }
    const uint32_t sideB = uint32_t(rb.positions.size());
    for (size_t i = 0; i < count; ++i) {
        const Vec2 o = edgeOut((i + count - 1) % count) + edgeOut(i);
        rb.Add(Vec3(outline[i], zb), Vec3(o, 0), Vec2(float(i) / float(count), 1));
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t j = uint32_t(i), k = uint32_t((i + 1) % count);
        rb.indices.insert(rb.indices.end(), {sideF + j, sideF + k, sideB + k});
        rb.indices.insert(rb.indices.end(), {sideF + j, sideB + k, sideB + j});
    }
    return rb.Finish("Extrusion");
}

void AppendMesh(Mesh& into, const Mesh& part, const Mat4& transform, size_t subMesh) {
    const Mat3 linear(transform);
    // The inverse transpose keeps normals perpendicular to the surface when the scale differs by
    // axis: with scale (2, 1, 1), normal (1, 1, 0) becomes (0.5, 1, 0) before it is scaled to
    // length 1. The transform has to be invertible.
    const Mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    const bool mirrored = glm::determinant(linear) < 0.0f;
    // Offset for the part's indices: with 24 vertices already there, index 3 of the part becomes
    // 27.
    const uint32_t base = uint32_t(into.GetVertexCount());
    // A target without vertices has no UVs to lose, so it takes on those of the part.
    const bool keepUvs = (base == 0 || into.GetUVs().size() == base) &&
                         part.GetUVs().size() == part.GetVertexCount();

    // The lists are copied, extended and stored again at the end, so the vertices of `into` stay
    // as they were until the setters run.
    std::vector<Vec3> positions = into.GetPositions();
    std::vector<Vec3> normals = into.GetNormals();
    std::vector<Vec2> uvs = keepUvs ? into.GetUVs() : std::vector<Vec2>();
    normals.resize(base, Vec3(0, 1, 0));
    const auto& pp = part.GetPositions();
    const auto& pn = part.GetNormals();
    for (size_t i = 0; i < pp.size(); ++i) {
        positions.push_back(Vec3(transform * Vec4(pp[i], 1.0f)));
        const Vec3 n = i < pn.size() ? normalMatrix * pn[i] : Vec3(0, 1, 0);
        const float len = glm::length(n);
        normals.push_back(len > 1e-12f ? n / len : Vec3(0, 1, 0));
    }
    if (keepUvs)
        uvs.insert(uvs.end(), part.GetUVs().begin(), part.GetUVs().end());
    // No colours means white, so a coloured side pads the other with white and nothing is lost.
    std::vector<Rgba> colors;
    if (!into.GetColors().empty() || !part.GetColors().empty()) {
        colors = into.GetColors();
        colors.resize(base, Rgba(1));
        colors.insert(colors.end(), part.GetColors().begin(), part.GetColors().end());
        colors.resize(positions.size(), Rgba(1));
    }

    if (into.GetSubMeshCount() <= subMesh)
        into.SetSubMeshCount(subMesh + 1);
    std::vector<uint32_t> indices = into.GetIndices(subMesh);
    // The part's sub-meshes are flattened into this one target sub-mesh. Indices left over after
    // the last full triangle are dropped.
    const std::vector<uint32_t> added = part.GetAllIndices();
    for (size_t i = 0; i + 2 < added.size(); i += 3) {
        const uint32_t a = base + added[i], b = base + added[i + 1], c = base + added[i + 2];
        if (mirrored)
            indices.insert(indices.end(), {a, c, b});
        else
            indices.insert(indices.end(), {a, b, c});
    }
    // The vertices go in before the indices, so that the new indices do not refer past the stored
    // vertices.
    into.SetPositions(std::move(positions));
    into.SetNormals(std::move(normals));
    into.SetUVs(std::move(uvs));
    into.SetColors(std::move(colors));
    into.SetIndices(subMesh, std::move(indices));
    into.RecalculateBounds();
}

}  // namespace Kelvara::MeshShapes
