#pragma once
// Mesh builders, so content is made in code from a few numbers. Every shape is centred on the
// origin, has one sub-mesh, UVs in 0..1 and smooth analytic normals (cylinder caps and plane
// are flat). Triangles are wound so that cross(b - a, c - a) points out of the surface.
// Counts below a shape's minimum are raised to it and sizes below zero are taken as zero,
// with one "mesh: ..." log line.

#include "engine/geom/mesh.h"

namespace Kelvara::MeshShapes {

// A box of the given size whose edges are rounded with `radius` (0: sharp; at least half the
// smallest side: fully round). Each face is a grid of `subdivisions` x `subdivisions` quads,
// laid out in a 3 x 2 UV atlas with a margin around each face so paint never bleeds between
// faces. A rounded box is what spherify turns into a ball.
Mesh BuildRoundedBox(Vec3 size, float radius, int subdivisions);

// A sphere made from a subdivided cube (even triangles, no poles): 12 * n * n triangles.
// n = 29 gives the head-sized mesh of about 10,000 triangles. Same UV atlas as the box.
Mesh BuildCubeSphere(float radius, int subdivisions);

// Latitude and longitude: `segments` around (>= 3), `rings` from pole to pole (>= 2).
Mesh BuildUvSphere(float radius, int segments, int rings);

// Along y, with flat caps.
Mesh BuildCylinder(float radius, float height, int segments, bool caps = true);

// Along y; `height` is the whole length including the round ends.
Mesh BuildCapsule(float radius, float height, int segments, int rings);

// In the xz plane around y. `arcDegrees` below 360 gives an open segment of a ring, starting
// on +x and turning towards +z.
Mesh BuildTorus(float majorRadius, float minorRadius, int majorSegments, int minorSegments,
                float arcDegrees = 360.0f);

// In the xz plane facing +y.
Mesh BuildPlane(float width, float depth, int subdivisionsX, int subdivisionsZ);

}  // namespace Kelvara::MeshShapes
