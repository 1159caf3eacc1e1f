#include "engine/render/renderer.h"

#include <cmath>

namespace Kelvara {

Vec3 LightDirectionForCamera(Vec3 direction, Vec3 cameraForward, const RenderSettings& settings) {
    const float flat =
        std::sqrt(cameraForward.x * cameraForward.x + cameraForward.z * cameraForward.z);
    if (!settings.lightsTurnWithCamera || flat < 1e-5f)
        return direction;  // looking straight up or down: no heading to follow
    // The heading's sine and cosine, from +z towards +x.
    const float s = cameraForward.x / flat, c = cameraForward.z / flat;
    return Vec3(c * direction.x + s * direction.z, direction.y, -s * direction.x + c * direction.z);
}

}  // namespace Kelvara
