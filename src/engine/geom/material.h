#pragma once
// Materials, the renderer component that draws a mesh with them, and particle emitters (data
// only: the renderer simulates and draws the particles).
//
// A MeshRenderer owns copies of its materials: changing a colour on one renderer never shows
// on another, also after cloning a template.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/geom/mesh.h"
#include "engine/geom/texture.h"
#include "engine/scene/scene.h"

namespace Kelvara {

class Material {
public:
    Material() = default;
    explicit Material(std::string name, Rgba color = Rgba(1, 1, 1, 1))
        : name_(std::move(name)), color_(color) {}

    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The main colour; "_Color" names the same value.
    Rgba GetColor() const { return color_; }
    void SetColor(Rgba c) { color_ = c; }
    // A named colour property; an unknown name reads as white.
    Rgba GetColor(std::string_view property) const;
    void SetColor(std::string_view property, Rgba c);
    bool HasColor(std::string_view property) const;

    // Shared on purpose: a paint texture is drawn by the view's material copies.
    const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
    void SetTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }

    bool IsTransparent() const { return transparent_; }
    void SetTransparent(bool t) { transparent_ = t; }
    bool IsUnlit() const { return unlit_; }
    void SetUnlit(bool u) { unlit_ = u; }
    float GetSmoothness() const { return smoothness_; }  // 0 matte .. 1 glossy
    void SetSmoothness(float s) { smoothness_ = Clamp01(s); }

private:
    std::string name_ = "Material";
    Rgba color_{1, 1, 1, 1};
    std::map<std::string, Rgba, std::less<>> colors_;
    std::shared_ptr<Texture> texture_;
    bool transparent_ = false;
    bool unlit_ = false;
    float smoothness_ = 0.2f;
};

class MeshRenderer : public ComponentT<MeshRenderer> {
public:
    MeshRenderer() = default;
    explicit MeshRenderer(std::vector<Material> materials) : materials_(std::move(materials)) {}

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool e) { enabled_ = e; }

    size_t GetMaterialCount() const { return materials_.size(); }
    // The first material, made (white) when the renderer has none.
    Material& GetMaterial();
    // Asserts i is in range: content asks only for materials it authored.
    Material& GetMaterial(size_t i);
    const Material& GetMaterial(size_t i) const;
    // The renderer's own copy, or nullptr when i is out of range (for data-driven callers).
    Material* FindMaterial(size_t i) { return i < materials_.size() ? &materials_[i] : nullptr; }
    std::vector<Material>& GetMaterials() { return materials_; }
    const std::vector<Material>& GetMaterials() const { return materials_; }
    void SetMaterials(std::vector<Material> materials) { materials_ = std::move(materials); }
    void SetMaterial(Material m);  // replaces the first (or only) material

private:
    std::vector<Material> materials_;
    bool enabled_ = true;
};

// Particles in a cone around the object's forward axis.
class ParticleEmitter : public ComponentT<ParticleEmitter> {
public:
    Rgba startColor{1, 1, 1, 1};
    float rate = 30.0f;       // particles per second
    float speed = 1.0f;       // world units per second
    float lifetime = 1.0f;    // seconds
    float size = 0.05f;       // world units
    float coneAngle = 15.0f;  // degrees from forward
    bool emitting = true;

    void Play() { emitting = true; }
    void Stop() { emitting = false; }
    bool IsEmitting() const { return emitting; }
};

}  // namespace Kelvara
