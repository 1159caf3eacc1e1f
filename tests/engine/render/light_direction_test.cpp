#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/renderer.h"

namespace Kelvara {
namespace {

// Whichever way the camera heads, the key reaches what it looks at from the same side as it
// does for the camera at the start: the turn of the finish never shows an unlit back.
TEST(LightDirectionTest, TheKeyKeepsItsSideAsTheCameraTurns) {
    const RenderSettings settings;
    const Vec3 key = glm::normalize(settings.defaultKeyDirection);
    const Vec3 startForward(0, 0, 1), startRight(1, 0, 0);
    for (float degrees : {0.0f, 45.0f, 90.0f, 180.0f, 270.0f}) {
        const float a = glm::radians(degrees);
        const Vec3 forward(std::sin(a), 0, std::cos(a));
        const Vec3 right(std::cos(a), 0, -std::sin(a));
        const Vec3 turned = LightDirectionForCamera(key, forward, settings);
        EXPECT_NEAR(glm::dot(turned, forward), glm::dot(key, startForward), 1e-5f) << degrees;
        EXPECT_NEAR(glm::dot(turned, right), glm::dot(key, startRight), 1e-5f) << degrees;
        EXPECT_NEAR(turned.y, key.y, 1e-6f) << degrees;
    }
    // Looking straight down has no heading; switched off, the authored direction holds.
    EXPECT_EQ(LightDirectionForCamera(key, Vec3(0, -1, 0), settings), key);
    RenderSettings fixed;
    fixed.lightsTurnWithCamera = false;
    EXPECT_EQ(LightDirectionForCamera(key, Vec3(0, 0, -1), fixed), key);
}

}  // namespace
}  // namespace Kelvara
