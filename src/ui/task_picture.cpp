/*
 * Rasterises a cartoon head into a square texture, one shape at a time. Draw looks up the level's
 * steps, derives its colours from the paint step and calls Canvas2D from back to front: each shape
 * is blended over what is already there, so the order of the calls decides what hides what.
 * Ellipse and Arc give each texel centre a signed distance, negative inside the shape; Coverage
 * turns that into an opacity and Blend mixes the colour in. GetSprite puts a cache in front of
 * Draw, the only state that lasts between calls.
 */
#include "ui/task_picture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "content/level.h"
#include "content/prefabs.h"
#include "platform/material.h"
#include "ui/view_records.h"

namespace Kelvara::TaskPicture {

namespace {

// Shapes in picture units: (0,0) bottom left, (1,1) top right.
struct Canvas2D {
    // Held by reference: the texture must outlive the canvas, as Draw's shared_ptr does.
    Texture& tex;
    float Coverage(float signedDistance) const {
        // One texel of soft edge: shapes stay smooth when the panel scales up.
        const float px = signedDistance * kSize;
        // On the edge itself the result is 0.5; half a texel inside it reaches 1, half a texel
        // outside 0.
        return std::clamp(0.5f - px, 0.0f, 1.0f);
    }
    // Source-over blending with straight alpha: the mixed colour is divided by the resulting
    // alpha, so a shape on a still transparent texel keeps its own colour. When that alpha is 0
    // the division is skipped.
    void Blend(int x, int y, Rgba c, float cover) {
        if (cover <= 0)
            return;
        Rgba dst = tex.GetPixel(x, y);
        const float a = c.a * cover;
        Rgba out;
        out.a = a + dst.a * (1 - a);
        if (out.a > 0)
            out = Rgba((Vec3(c) * a + Vec3(dst) * dst.a * (1 - a)) / out.a, out.a);
        tex.SetPixel(x, y, out);
    }
    // An ellipse at centre c with radii r, optionally only its outline of width w.
    void Ellipse(Vec2 c, Vec2 r, Rgba color, float outline = 0) {
        // The 0.02 margin is about 5 texels. It has to hold the outer half of an outline plus the
        // soft edge, so an outline much wider than 0.035 would be cut off at the box.
        const int x0 = std::max(0, int((c.x - r.x - 0.02f) * kSize));
        const int x1 = std::min(kSize - 1, int((c.x + r.x + 0.02f) * kSize));
        const int y0 = std::max(0, int((c.y - r.y - 0.02f) * kSize));
        const int y1 = std::min(kSize - 1, int((c.y + r.y + 0.02f) * kSize));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const Vec2 p((x + 0.5f) / kSize, (y + 0.5f) / kSize);
                // Scales the ellipse to a unit circle, so both radii must be non-zero.
                const Vec2 q = (p - c) / r;
                // Distance to the edge, approximated in picture units.
                float d = (glm::length(q) - 1) * std::min(r.x, r.y);
                // Turns the filled shape into a ring centred on the edge, half inside and half
                // outside. Distances are scaled by the smaller radius, so the ring is thicker
                // along the longer one: the head's 0.016 outline is about 0.0176 at the top.
                if (outline > 0)
                    d = std::abs(d) - outline * 0.5f;
                Blend(x, y, color, Coverage(d));
            }
        }
    }
    // A thick arc of the circle (c, radius) between two angles in degrees (0 = right, ccw).
    void Arc(Vec2 c, float radius, float from, float to, float width, Rgba color) {
        const int x0 = std::max(0, int((c.x - radius - width) * kSize));
        const int x1 = std::min(kSize - 1, int((c.x + radius + width) * kSize));
        const int y0 = std::max(0, int((c.y - radius - width) * kSize));
        const int y1 = std::min(kSize - 1, int((c.y + radius + width) * kSize));
        const float a0 = glm::radians(from), a1 = glm::radians(to);
        const Vec2 e0 = c + radius * Vec2(std::cos(a0), std::sin(a0));
        const Vec2 e1 = c + radius * Vec2(std::cos(a1), std::sin(a1));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const Vec2 p((x + 0.5f) / kSize, (y + 0.5f) / kSize);
                // atan2 answers within -180..180 degrees, so whole turns are added until the angle
                // reaches the start. For an arc from 220 to 320, a point straight below has -90,
                // becomes 270 and lies on the arc; one to the right becomes 360 and falls to the
                // caps.
                float ang = std::atan2(p.y - c.y, p.x - c.x);
                while (ang < a0)
                    ang += 2 * glm::pi<float>();
                float d;
                if (ang <= a1)
                    d = std::abs(glm::length(p - c) - radius) - width * 0.5f;
                else  // round caps
                    d = std::min(glm::length(p - e0), glm::length(p - e1)) - width * 0.5f;
                Blend(x, y, color, Coverage(d));
            }
        }
    }
};

Rgba Darker(Rgba c, float f) {
    return Rgba(Vec3(c) * f, c.a);
}

// Gives the first match, or null. The kind counts only for placeItems steps. The pointer leads
// into level.steps, so it lasts no longer than they do.
const Step* FindStep(const Level& level, StepType type, PlaceableType kind = PlaceableType::eyes) {
    for (const Step& s : level.steps)
        if (s.type == type && (type != StepType::placeItems || s.placeAbleType == kind))
            return &s;
    return nullptr;
}

// The colour the level asks for: the paint step's target button in the catalogue.
Rgba TargetSkin(const Level& level, const PrefabsSO* prefabs) {
    const Rgba fallback(1.0f, 0.84f, 0.72f, 1);
    const Step* paint = FindStep(level, StepType::painting);
    // A level without a paint step gets near-white, even when there is no catalogue; a paint step
    // whose button can't be found gets the skin tone.
    if (paint == nullptr || prefabs == nullptr || paint->targetIndex < 0 ||
        paint->targetIndex >= int(prefabs->painColorButtonPrefabs.size()))
        return paint == nullptr ? Rgba(0.97f, 0.97f, 0.97f, 1) : fallback;
    const SceneObject* button = prefabs->painColorButtonPrefabs[size_t(paint->targetIndex)];
    if (button == nullptr)
        return fallback;
    // The button's own record wins; the first material's colour is used only when there is no such
    // component.
    if (const auto* record = button->GetComponent<PaintColorButton>())
        return record->curColor;
    if (const auto* rend = button->GetComponentInChildren<MeshRenderer>(true);
        rend != nullptr && rend->GetMaterialCount() > 0)
        return rend->GetMaterial(0).GetColor();
    return fallback;
}

}  // namespace

std::shared_ptr<Texture> Draw(const Level& level, const PrefabsSO* prefabs) {
    auto tex = std::make_shared<Texture>(kSize, kSize, Rgba(0, 0, 0, 0));
    Canvas2D c{*tex};
    const Rgba ink(0.25f, 0.2f, 0.28f, 1);
    const Rgba skin = TargetSkin(level, prefabs);
    const Rgba shade = Darker(skin, 0.82f);

    // A soft pastel disc behind the head.
    c.Ellipse({0.5f, 0.5f}, {0.49f, 0.49f}, Rgba(0.86f, 0.93f, 1.0f, 1));
    const Vec2 head(0.5f, 0.47f);
    const Vec2 headR(0.3f, 0.33f);
    // Ears come before the head, which then hides their inner halves: their centres, at x 0.2 and
    // 0.8, lie right on the head's sides.
    if (level.haveEars && FindStep(level, StepType::placeItems, PlaceableType::ears)) {
        for (float side : {-1.0f, 1.0f}) {
            c.Ellipse({head.x + side * 0.3f, head.y + 0.02f}, {0.07f, 0.095f}, skin);
            c.Ellipse({head.x + side * 0.3f, head.y + 0.02f}, {0.07f, 0.095f}, ink, 0.014f);
            c.Ellipse({head.x + side * 0.3f, head.y + 0.02f}, {0.035f, 0.055f}, shade);
        }
    }
    c.Ellipse(head, headR, skin);
    // Nothing clips a shape to the head, so this translucent shading is placed and sized to fit
    // within it.
    c.Ellipse({head.x + 0.08f, head.y - 0.1f}, {0.16f, 0.16f}, Rgba(Vec3(shade), 0.35f));
    c.Ellipse(head, headR, ink, 0.016f);

    // Eyes: the variant picks their size; every head gets a pair so the picture reads as a face.
    const Step* eyes = FindStep(level, StepType::placeItems, PlaceableType::eyes);
    // Negative indices count as 0 and larger ones wrap round: the radius is 0.05, 0.062 or 0.074,
    // and index 4 gives 0.062.
    const int eyeVariant = eyes != nullptr ? std::max(0, eyes->targetIndex) % 3 : 0;
    const float eyeR = 0.05f + 0.012f * float(eyeVariant);
    for (float side : {-1.0f, 1.0f}) {
        const Vec2 e(head.x + side * 0.11f, head.y + 0.07f);
        c.Ellipse(e, {eyeR, eyeR * 1.15f}, Rgba(1, 1, 1, 1));
        c.Ellipse(e, {eyeR, eyeR * 1.15f}, ink, 0.012f);
        // The offsets of pupil and highlight are not multiplied by side, so both eyes look the
        // same way.
        c.Ellipse({e.x + 0.008f, e.y - 0.005f}, Vec2(eyeR * 0.55f), ink);
        c.Ellipse({e.x + 0.02f, e.y + 0.015f}, Vec2(eyeR * 0.18f), Rgba(1, 1, 1, 1));
        if (level.emotionType == EmotionType::evil)  // slanted brows
            c.Arc({e.x - side * 0.02f, e.y + eyeR + 0.09f}, 0.08f, side > 0 ? 235 : 265,
                  side > 0 ? 275 : 305, 0.018f, ink);
    }

    if (level.haveNose && FindStep(level, StepType::placeItems, PlaceableType::nose))
        c.Ellipse({head.x, head.y - 0.03f}, {0.035f, 0.045f}, Darker(skin, 0.7f));

    const Step* mouth = FindStep(level, StepType::placeItems, PlaceableType::mouth);
    const Rgba lips(0.78f, 0.28f, 0.33f, 1);
    const Vec2 m(head.x, head.y - 0.13f);
    // Without a mouth step the emotion is not consulted: a thin ink smile stands in.
    if (mouth == nullptr) {
        c.Arc({m.x, m.y + 0.04f}, 0.06f, 220, 320, 0.014f, ink);
    } else if (level.emotionType == EmotionType::what) {
        c.Ellipse(m, {0.035f, 0.045f}, lips);
    } else if (level.emotionType == EmotionType::evil) {
        // The top of a circle centred below the mouth, so the ends turn down; the smiles use the
        // bottom of a circle centred above it.
        c.Arc({m.x, m.y - 0.06f}, 0.08f, 60, 120, 0.022f, lips);
    } else {
        // This is the arc's radius, not its stroke: 0.08, 0.09 or 0.10, so target index 5 gives
        // 0.10.
        const float width = 0.08f + 0.01f * float(std::max(0, mouth->targetIndex) % 3);
        c.Arc({m.x, m.y + 0.05f}, width, 215, 325, 0.026f, lips);
    }
    if (level.emotionType == EmotionType::cute || level.emotionType == EmotionType::happy)
        for (float side : {-1.0f, 1.0f})
            c.Ellipse({head.x + side * 0.19f, head.y - 0.06f}, {0.04f, 0.025f},
                      Rgba(1, 0.55f, 0.6f, 0.45f));
    return tex;
}

// Levels that share a picture name share the picture of whichever was asked for first. The level's
// data and prefabs matter only on that first call; later changes to them don't show. Nothing locks
// the map, so calls must not overlap between threads.
std::shared_ptr<Sprite> GetSprite(const Level& level, const PrefabsSO* prefabs) {
    static std::map<std::string, std::shared_ptr<Sprite>, std::less<>> cache;
    // Unnamed levels get a key from their id, such as LevelTask12, so they don't all share the
    // empty name.
    const std::string name = level.levelTaskSprite.empty() ? "LevelTask" + std::to_string(level.id)
                                                           : level.levelTaskSprite;
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    auto sprite = Sprite::MakeTexture(name, Draw(level, prefabs));
    cache.emplace(name, sprite);
    return sprite;
}

}  // namespace Kelvara::TaskPicture
