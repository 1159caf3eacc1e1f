// The UI draw list: every image and label of every canvas, in draw order, as plain quads.

#include <algorithm>
#include <cmath>

#include "engine/base/input.h"
#include "engine/ui/internal/ui_walk.h"
#include "engine/ui/ui_text.h"

namespace Kelvara {

namespace {

// Local reference pixels to screen pixels along the object's x and y axes.
Vec2 AxisScale(const Mat4& m) {
    // Columns 0 and 1 are where the local x and y axes land, so their lengths give the scale
    // whatever the rotation: a quarter turn at scale 2 has a first column of (0, 2), still length
    // 2.
    return Vec2(glm::length(Vec2(m[0])), glm::length(Vec2(m[1])));
}

// Sets only kind, colour and corners. The caller fills in the rest through out.items.back(), and
// must do so before the next Emit.
void Emit(UiDrawList& out, UiDrawKind kind, const Mat4& m, Vec2 min, Vec2 max, Rgba color) {
    UiDrawItem& item = out.items.emplace_back();
    item.kind = kind;
    item.color = color;
    UiWalk::GetCorners(m, min, max, item.corners);
}

// Matches only the object that carries the pressed Button itself, so an image on a child of that
// button keeps its colour.
bool IsPressedNow(const SceneObject& obj) {
    const Button* b = UiInput::GetPressedButton();
    return b != nullptr && &b->GetGameObject() == &obj && Input::GetMouseButton();
}

void EmitImage(const Image& image, const SceneObject& obj, const UiWalk::NodeState& state,
               const Mat4& m, UiDrawList& out) {
    UiWalk::LocalRect r = UiWalk::GetLocalRect(obj);
    const Sprite* sprite = image.sprite.get();
    // A texture sprite with no texture draws nothing at all, not even its shadow.
    if (sprite != nullptr && sprite->shape == SpriteShape::Texture && sprite->texture == nullptr)
        return;
    Vec2 min = r.min, size = r.size;
    // Fits the largest box of the sprite's aspect into the rect and centres it. A 200x100 rect
    // with aspect 1 has ratio 2 > 1, so the box is 100x100 and min moves right by 50. The size
    // test keeps the divisions away from zero.
    if (image.preserveAspect && sprite != nullptr && size.x > 0 && size.y > 0) {
        float aspect = sprite->GetAspect();
        Vec2 fitted = size.x / size.y > aspect ? Vec2(size.y * aspect, size.y)
                                               : Vec2(size.x, size.x / aspect);
        min += (size - fitted) * 0.5f;
        size = fitted;
    }
    Rgba color = image.color;
    color.a *= state.alpha;
    if (color.a <= 0.0f)
        return;
    // The tint scales only the colour channels, so a pressed button is as opaque as before.
    if (IsPressedNow(obj))
        if (const Button* b = obj.GetComponent<Button>())
            color = Rgba(Vec3(color) * b->pressedTint, color.a);

    // A radius is one number, so an uneven scale is averaged: 2 across and 1 up gives 1.5.
    Vec2 scale = AxisScale(m);
    float screenScale = 0.5f * (scale.x + scale.y);
    float radius = 0;
    // Half the shorter side is the cap, or opposite corners would overlap: a 40x20 rect with
    // corner radius 15 gets 10. Other shapes keep 0.
    if (sprite != nullptr) {
        if (sprite->shape == SpriteShape::RoundedRect)
            radius = std::min(sprite->cornerRadius, 0.5f * std::min(size.x, size.y));
        else if (sprite->shape == SpriteShape::Circle || sprite->shape == SpriteShape::Ring)
            radius = 0.5f * std::min(size.x, size.y);
    }

    // Goes out before the body so that it lies beneath. The quad grows by the softness on each
    // side (100 wide with softness 8 becomes 116), and its alpha is scaled by the image's final
    // alpha so both fade together.
    if (sprite != nullptr && sprite->shadow) {
        float soft = sprite->shadowSoftness;
        Vec2 smin = min + sprite->shadowOffset - Vec2(soft);
        Vec2 smax = min + size + sprite->shadowOffset + Vec2(soft);
        Rgba sc = sprite->shadowColor;
        sc.a *= color.a;
        Emit(out, UiDrawKind::Shadow, m, smin, smax, sc);
        out.items.back().radius = radius * screenScale;
        out.items.back().softness = soft * screenScale;
    }

    // An image without a sprite stays a Rect with radius 0; a rounded rect is the same kind with a
    // radius.
    UiDrawKind kind = UiDrawKind::Rect;
    if (sprite != nullptr) {
        switch (sprite->shape) {
            case SpriteShape::RoundedRect:
                kind = UiDrawKind::Rect;
                break;
            case SpriteShape::Circle:
                kind = UiDrawKind::Circle;
                break;
            case SpriteShape::Ring:
                kind = UiDrawKind::Ring;
                break;
            case SpriteShape::Icon:
                kind = UiDrawKind::Icon;
                break;
            case SpriteShape::Texture:
                kind = UiDrawKind::Texture;
                break;
        }
    }
    Emit(out, kind, m, min, min + size, color);
    UiDrawItem& item = out.items.back();
    item.radius = radius * screenScale;
    if (sprite != nullptr) {
        item.icon = sprite->icon;
        item.thickness = sprite->ringThickness * screenScale;
        if (sprite->texture != nullptr) {
            // The item borrows the texture, so the sprite's texture must outlive any use of the
            // list.
            item.texture = sprite->texture.get();
            item.textureVersion = sprite->texture->GetVersion();
        }
    }
    if (image.type == ImageType::Filled) {
        item.fill =
            image.fillMethod == FillMethod::Horizontal ? UiFill::Horizontal : UiFill::Radial360;
        item.fillAmount = image.GetFillAmount();
        item.fillOrigin = image.fillOrigin;
        item.fillClockwise = image.fillClockwise;
    }
}

void EmitText(const Text& text, const SceneObject& obj, const UiWalk::NodeState& state,
              const Mat4& m, UiDrawList& out) {
    const TextLayout* layout = text.GetLayout();
    const UiFont* font = UiFont::Get();
    if (layout == nullptr || font == nullptr)
        return;
    float alpha = text.color.a * state.alpha;
    if (alpha <= 0.0f)
        return;
    // Points into the shared font, so the list must not be used after UiFont::ResetShared.
    out.fontAtlas = &font->GetAtlas();
    Vec2 origin = UiWalk::GetLocalRect(obj).min;
    for (const TextGlyphQuad& g : layout->glyphs) {
        // A tagged glyph has its own colour, and its alpha multiplies with the label's: 0.5 in the
        // tag and 0.5 on the label gives 0.25.
        Rgba c = g.tagged ? Rgba(Vec3(g.color), g.color.a * alpha) : Rgba(Vec3(text.color), alpha);
        Emit(out, UiDrawKind::Glyph, m, origin + g.min, origin + g.max, c);
        UiDrawItem& item = out.items.back();
        item.uvMin = g.uvMin;
        item.uvMax = g.uvMax;
        item.boldness = text.bold ? 0.0f : -0.06f;
    }
}

}  // namespace

// Emits an object's image before its text, so a label on the same object lies over its background.
void BuildUiDrawList(Scene& scene, int screenW, int screenH, UiDrawList& out) {
    out.Clear();
    out.screenWidth = screenW;
    out.screenHeight = screenH;
    UiWalk::Walk(scene, screenW, screenH, [&](SceneObject& obj, const UiWalk::NodeState& state) {
        const Image* image = obj.GetComponent<Image>();
        const Text* text = obj.GetComponent<Text>();
        if ((image == nullptr || !image->enabled) && (text == nullptr || !text->enabled))
            return;
        Mat4 m = obj.GetTransform().GetLocalToWorldMatrix();
        if (image != nullptr && image->enabled)
            EmitImage(*image, obj, state, m, out);
        if (text != nullptr && text->enabled)
            EmitText(*text, obj, state, m, out);
    });
}

}  // namespace Kelvara
