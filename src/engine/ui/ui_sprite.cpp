// Sprites and the icon names content uses.

#include <array>

#include "engine/ui/ui.h"

namespace Kelvara {

namespace {
// Translates icon values into the names content uses and back, and builds sprites of the different
// shapes. One table serves both directions: an icon's numeric value is its index, so the entries
// must stay in the enum's order. Each maker starts from a default sprite, sets the shape with its
// own fields and leaves the rest at their defaults.
constexpr std::array<std::string_view, size_t(UiIcon::Count)> kIconNames = {
    "none",  "sound_on", "vibration", "cross", "check", "hand",    "coin",
    "reset", "done",     "task",      "star",  "play",  "restart", "back"};
}  // namespace

// A value outside the table reads as "none" instead of indexing past the end.
std::string_view UiIconName(UiIcon icon) {
    size_t i = size_t(icon);
    return i < kIconNames.size() ? kIconNames[i] : std::string_view("none");
}

// Matching is exact, case included. "none" is an entry too, so it returns the first icon; nullopt
// means an unknown name.
std::optional<UiIcon> UiIconFromName(std::string_view name) {
    for (size_t i = 0; i < kIconNames.size(); ++i)
        if (kIconNames[i] == name)
            return UiIcon(i);
    return std::nullopt;
}

float Sprite::GetAspect() const {
    // The height test prevents a division by zero. A 200 by 100 texture gives 2.
    if (shape == SpriteShape::Texture && texture != nullptr && texture->GetHeight() > 0)
        return float(texture->GetWidth()) / float(texture->GetHeight());
    return 1.0f;
}

std::shared_ptr<Sprite> Sprite::MakePanel(std::string name, float cornerRadius, bool shadow) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->shape = SpriteShape::RoundedRect;
    s->cornerRadius = cornerRadius;
    s->shadow = shadow;
    return s;
}

std::shared_ptr<Sprite> Sprite::MakeCircle(std::string name, bool shadow) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->shape = SpriteShape::Circle;
    s->shadow = shadow;
    return s;
}

std::shared_ptr<Sprite> Sprite::MakeRing(std::string name, float thickness) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->shape = SpriteShape::Ring;
    s->ringThickness = thickness;
    return s;
}

std::shared_ptr<Sprite> Sprite::MakeIcon(UiIcon icon) {
    auto s = std::make_shared<Sprite>();
    s->name = std::string(UiIconName(icon));
    s->shape = SpriteShape::Icon;
    s->icon = icon;
    return s;
}

std::shared_ptr<Sprite> Sprite::MakeTexture(std::string name, std::shared_ptr<Texture> texture) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->shape = SpriteShape::Texture;
    s->texture = std::move(texture);
    return s;
}

}  // namespace Kelvara
