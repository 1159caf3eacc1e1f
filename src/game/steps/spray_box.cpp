#include "game/steps/spray_box.h"

#include <algorithm>

#include "engine/scene/camera.h"

namespace Kelvara {

SprayBox SprayBoxOverHead(const Camera& cam, Vec2 screen, const Bounds& head, float canZ) {
    const Vec3 c = head.center, e = head.extents;
    // The outline at the depth of the centre: a ball's silhouette, near enough for a head.
    const Vec3 lo = cam.WorldToScreenPoint(Vec3(c.x - e.x, c.y - e.y, c.z), screen);
    const Vec3 hi = cam.WorldToScreenPoint(Vec3(c.x + e.x, c.y + e.y, c.z), screen);
    const Vec3 mid = cam.WorldToScreenPoint(c, screen);
    // The can's plane, measured along the line of sight through the head's centre.
    const Vec3 from = cam.GetTransform().GetPosition();
    const float along = c.z != from.z ? (canZ - from.z) / (c.z - from.z) : 1.0f;
    const float depth = mid.z * along;
    const Vec3 a = cam.ScreenToWorldPoint(Vec3(lo.x, lo.y, depth), screen);
    const Vec3 b = cam.ScreenToWorldPoint(Vec3(hi.x, hi.y, depth), screen);
    SprayBox box;
    box.min = Vec3(std::min(a.x, b.x), std::min(a.y, b.y), canZ);
    box.max = Vec3(std::max(a.x, b.x), std::max(a.y, b.y), canZ);
    box.start = cam.ScreenToWorldPoint(Vec3(mid.x, mid.y, depth), screen);
    box.start.z = canZ;

    return box;
}

}  // namespace Kelvara
