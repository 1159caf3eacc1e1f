#pragma once
// More mesh builders, for the chunky feature shapes: tubes along a path (smiles, brows, lips),
// solids of revolution (noses, cones) and flat outlines pushed into slabs (an open mouth), plus
// a helper that merges placed parts into one mesh with several sub-meshes (one per material).
// Same rules as mesh_shapes.h: one sub-mesh, smooth normals, triangles wound so that
// cross(b - a, c - a) points out; counts below a minimum are raised to it with a "mesh: ..."
// log line, and unusable input (too few points, NaN) gives an empty mesh with a log line.

#include <vector>

#include "engine/geom/mesh.h"

namespace Kelvara::MeshShapes {

// Points on a circle arc in the xy plane around the origin, from `fromDegrees` to `toDegrees`
// (0 on +x, 90 on +y), `segments` + 1 points.
std::vector<Vec3> BuildArcPath(float radius, float fromDegrees, float toDegrees, int segments);

// A round tube through the points of `path` (at least two, consecutive points apart), its
// radius given per point (`radii` as long as `path`) or as one value. An open tube ends in
// half balls; a closed loop (`loop`) joins its last point back to the first.
Mesh BuildTube(const std::vector<Vec3>& path, const std::vector<float>& radii, int sides,
               bool loop = false);
Mesh BuildTube(const std::vector<Vec3>& path, float radius, int sides, bool loop = false);

// Turns a profile of (radius, height) points, bottom to top, around the y axis. A first or last
// point with radius 0 closes that end in a single pole; otherwise that end is left open.
Mesh BuildLathe(const std::vector<Vec2>& profile, int segments);

// A convex outline in the xy plane (counter-clockwise seen from +z, at least three points)
// pushed to a slab `depth` thick along z, centred on z = 0, with flat caps.
Mesh BuildExtrusion(const std::vector<Vec2>& outline, float depth);

// Adds `part`, moved by `transform`, to `into` as triangles of sub-mesh `subMesh` (made when
// missing). A mirroring transform keeps the triangles facing out. `into` keeps or gains UVs
// only when both have them; colours are kept when either has them (white for the other).
void AppendMesh(Mesh& into, const Mesh& part, const Mat4& transform, size_t subMesh = 0);

}  // namespace Kelvara::MeshShapes
