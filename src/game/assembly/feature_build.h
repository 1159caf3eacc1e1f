#pragma once
// The pieces the feature builders share (feature_eyes.cpp, feature_nose.cpp, feature_mouth.cpp,
// feature_ears.cpp, feature_templates.cpp): the entry's keys, the head they are shaped on, and
// small helpers to add parts.

#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>  // Required for: glm::translate, glm::scale

#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "game/assembly/feature_templates.h"

namespace Kelvara::FeatureBuild {

inline constexpr float kR = kFeatureHeadRadius;

inline const Rgba kInk(0.10f, 0.08f, 0.12f, 1);
inline const Rgba kWhite(0.98f, 0.98f, 0.96f, 1);
inline const Rgba kSkin(1.0f, 0.84f, 0.74f, 1);  // until the head colour tints it
inline const Rgba kBrow(0.30f, 0.19f, 0.13f, 1);

// Light comes from the upper left of the viewer (who looks along +z from the front).
inline const Vec3 kToLight = glm::normalize(Vec3(-0.35f, 0.45f, -1.0f));

// An entry's keys, read and checked by feature_templates.cpp.
struct Entry {
    int index = 0;
    std::string style;
    std::optional<Rgba> color;
    int brows = 0;
};

float SurfaceZ(float x, float y);
Vec3 SurfaceNormal(float x, float y);
Vec3 OnSurface(float x, float y, float lift);
std::vector<Vec3> Hug(std::vector<Vec3> path, Vec2 offset, float lift);
std::vector<Vec3> Mirrored(std::vector<Vec3> path);
Quat Facing(Vec3 dir);
Material Glossy(std::string name, Rgba color, float smoothness = 0.85f);
Material Shine();
const Mesh& UnitBall();

struct Pose {
    Vec3 position{0, 0, 0};
    Quat rotation = kIdentityQuat;
    Vec3 scale{1, 1, 1};
    Mat4 Matrix() const {
        return glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation) *
               glm::scale(Mat4(1.0f), scale);
    }
};

SceneObject& AddNode(SceneObject& parent, std::string name, const Pose& pose = {});
MeshRenderer& AddPart(SceneObject& parent, std::string name, Mesh mesh, Material material,
                      const Pose& pose = {});
void CollectRenderers(SceneObject& obj, std::vector<MeshRenderer*>& out);
Vec3 FurthestAlong(const Mesh& mesh, Vec3 dir, Vec3* normal = nullptr);

void BuildEyes(SceneObject& root, FeatureParts& parts, const Entry& e);
void BuildNose(SceneObject& root, FeatureParts& parts, const Entry& e);
void BuildMouth(SceneObject& root, FeatureParts& parts, const Entry& e);
void BuildEars(SceneObject& root, FeatureParts& parts, const Entry& e);

}  // namespace Kelvara::FeatureBuild
