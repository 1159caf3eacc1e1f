/*
 * Looks up material colours by property name and manages a renderer's first material. The main
 * colour lives in its own field and never enters the map, so named and unnamed access agree.
 */
#include "engine/geom/material.h"

#include "engine/base/assert.h"

namespace Kelvara {

namespace {
constexpr std::string_view kMainColor = "_Color";
}

Rgba Material::GetColor(std::string_view property) const {
    if (property == kMainColor)
        return color_;
    auto it = colors_.find(property);
    return it != colors_.end() ? it->second : Rgba(1, 1, 1, 1);
}

void Material::SetColor(std::string_view property, Rgba c) {
    if (property == kMainColor) {
        color_ = c;
        return;
    }
    // The map's transparent comparison searches by string_view directly; a std::string is built
    // only when the name is new.
    auto it = colors_.find(property);
    if (it != colors_.end())
        it->second = c;
    else
        colors_.emplace(std::string(property), c);
}

bool Material::HasColor(std::string_view property) const {
    return property == kMainColor || colors_.find(property) != colors_.end();
}

// On an empty renderer this changes the list: GetMaterialCount goes from 0 to 1.
Material& MeshRenderer::GetMaterial() {
    if (materials_.empty())
        materials_.emplace_back();
    return materials_[0];
}

Material& MeshRenderer::GetMaterial(size_t i) {
    KELVARA_ASSERT(i < materials_.size(), "renderer has fewer materials than the content expects");
    return materials_[i];
}

const Material& MeshRenderer::GetMaterial(size_t i) const {
    KELVARA_ASSERT(i < materials_.size(), "renderer has fewer materials than the content expects");
    return materials_[i];
}

// Assigns in place, so later materials stay and references to the first remain valid, showing the
// new values.
void MeshRenderer::SetMaterial(Material m) {
    if (materials_.empty())
        materials_.push_back(std::move(m));
    else
        materials_[0] = std::move(m);
}

}  // namespace Kelvara
