#pragma once
// The screen-space UI toolkit: canvases, rectangle transforms, canvas groups, images, buttons and
// text labels as components on SceneObjects, so UI trees are templates and clone like anything
// else. Pure CPU: layout, hit testing and a draw list that the renderer draws without knowing
// these classes. A scripted click works the same in headless, offscreen and windowed runs.
//
// Implemented: [x] anchors, pivots, size delta, Transform scale and z rotation  [x] canvas
//              scaling from 1080x1920  [x] canvas group alpha / interactable / blocksRaycasts
//              [x] filled images (horizontal, radial 360)  [x] buttons with (target, handler)
//              listeners  [x] SDF text with wrapping, alignment, kerning, rich-text colour
//
// Coordinates: screen pixels with the origin at the bottom left. A canvas's Transform sits at
// the screen centre with its scale set to the canvas scale factor, so the world position of
// any UI object is its pivot in screen pixels (the sliding hint hand and the flying coins move
// UI objects by world position). Local values below a canvas are in reference pixels.
//
// Canvas scale: scaleFactor = min(screenW / 1080, screenH / 1920). On phones as tall as 9:16
// or taller this matches the width (the extra height goes to the anchors); on wider screens it
// matches the height, so the whole reference layout always fits on screen.
//
// Draw order: canvases by sortOrder (ties in scene order), inside a canvas the hierarchy depth
// first (a parent before its children, siblings in order). Hit testing walks the same order
// backwards, so the topmost thing drawn is the thing hit.
//
// Performance: an idle frame never allocates: the draw list and the hit list reuse their
// vectors, and text layout caches its glyphs until the text, size or rect changes.
//
// Section index: sprites and icons, RectTransform, Canvas, CanvasGroup, Image, Button, Text,
// draw list, font atlas, input and queries.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/geom/texture.h"  // Required for: Texture
#include "engine/scene/scene.h"

namespace Kelvara {

// ---- Sprites and icons --------------------------------------------------------------------

// Icons the renderer draws procedurally. Content names them in JSON by UiIconName.
enum class UiIcon : uint8_t {
    None,
    SoundOn,
    Vibration,
    Cross,  // the "off" mark over a toggle, and a failed task
    Check,
    Hand,  // tutorial hand
    Coin,
    ResetArrow,
    Done,  // the round step-done button face
    Task,  // clipboard
    Star,
    Play,  // play / next arrow
    Restart,
    Back,
    Count
};

std::string_view UiIconName(UiIcon icon);  // "sound_on", "cross", ...
// Accepts the names UiIconName gives; nullopt for anything else.
std::optional<UiIcon> UiIconFromName(std::string_view name);

enum class SpriteShape : uint8_t { RoundedRect, Circle, Ring, Icon, Texture };

// A named picture the renderer draws: a procedural shape or icon, or a CPU texture.
// Shared between images (shared_ptr): changing a sprite changes every image showing it.
struct Sprite {
    std::string name;
    SpriteShape shape = SpriteShape::RoundedRect;
    float cornerRadius = 0;            // RoundedRect, reference pixels
    float ringThickness = 0;           // Ring, reference pixels
    UiIcon icon = UiIcon::None;        // Icon
    std::shared_ptr<Texture> texture;  // Texture
    // Soft drop shadow drawn under the shape (panels and buttons).
    bool shadow = false;
    Vec2 shadowOffset{0, -10};  // reference pixels
    float shadowSoftness = 24;  // blur width, reference pixels
    Rgba shadowColor{0, 0, 0, 0.22f};

    // Width over height of the picture, for preserveAspect (1 for shapes and icons).
    float GetAspect() const;

    static std::shared_ptr<Sprite> MakePanel(std::string name, float cornerRadius,
                                             bool shadow = true);
    static std::shared_ptr<Sprite> MakeCircle(std::string name, bool shadow = false);
    static std::shared_ptr<Sprite> MakeRing(std::string name, float thickness);
    static std::shared_ptr<Sprite> MakeIcon(UiIcon icon);
    static std::shared_ptr<Sprite> MakeTexture(std::string name, std::shared_ptr<Texture> texture);
};

// ---- RectTransform ------------------------------------------------------------------------

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;  // bottom-left corner and size, pixels
    Vec2 GetMin() const { return {x, y}; }
    Vec2 GetMax() const { return {x + width, y + height}; }
    Vec2 GetCenter() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
};

// The rectangle of a UI object inside its parent's rectangle. The object's Transform local
// position is the truth (as for any object): anchoredPosition is the offset of the pivot from
// the anchor reference point, derived from it. When the parent's size changes (a new screen
// size, a new parent after instantiation), the anchored position is kept and the Transform
// moves. Local scale and z rotation of the Transform apply to the rectangle.
class RectTransform final : public ComponentT<RectTransform> {
public:
    Vec2 anchorMin{0.5f, 0.5f};  // in the parent's rect, 0..1
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};    // in this rect, 0..1
    Vec2 sizeDelta{100, 100};  // size minus the anchors' span, reference pixels

    Vec2 GetAnchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);
    void SetAnchoredPositionX(float x);
    void SetAnchoredPositionY(float y);

    // Size of the rectangle in local (reference) pixels.
    Vec2 GetRectSize() const;
    // Sets anchors, pivot and size in one go: a fixed-size box at an anchor point.
    void SetAnchored(Vec2 anchor, Vec2 pivot, Vec2 size, Vec2 anchoredPosition);
    // Stretches over the parent with margins (left, bottom, right, top).
    void SetStretched(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // The four corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vec2 out[4]) const;
    // The axis-aligned bounds of the corners, in screen pixels.
    ScreenRect GetScreenRect() const;

    // Keeps the anchored position when the parent's size changed; the layout pass runs it.
    void RefreshAnchors();

private:
    Vec2 AnchorReference() const;  // the anchor reference point in the parent's local space
    mutable bool haveReference_ = false;
    mutable Vec2 lastReference_{0, 0};
};

// ---- Canvas -------------------------------------------------------------------------------

// A screen-space root. Put it on a root object; the layout pass owns that object's Transform
// (position at the screen centre, scale = scale factor). Canvases below another canvas are
// treated as plain parts of the outer one.
class Canvas final : public ComponentT<Canvas> {
public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;

    int sortOrder = 0;

    float GetScaleFactor() const { return scaleFactor_; }
    Vec2 GetSize() const { return size_; }  // reference pixels

    // The scale factor and reference size for a screen.
    static float ScaleFactorFor(int screenW, int screenH);
    // Sets the Transform and size for the screen (the layout pass calls it).
    void ApplyScreen(int screenW, int screenH);

private:
    float scaleFactor_ = 1;
    Vec2 size_{kReferenceWidth, kReferenceHeight};
};

// ---- CanvasGroup --------------------------------------------------------------------------

// Alpha and input switches over a subtree. Effective values combine every group up the tree:
// alpha multiplies, interactable and blocksRaycasts are and-ed.
class CanvasGroup final : public ComponentT<CanvasGroup> {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Product of the alphas of every canvas group on the object and its parents.
float GetEffectiveAlpha(const SceneObject& obj);
bool IsInteractableInHierarchy(const SceneObject& obj);
bool BlocksRaycastsInHierarchy(const SceneObject& obj);

// ---- Image --------------------------------------------------------------------------------

enum class ImageType : uint8_t { Simple, Filled };
enum class FillMethod : uint8_t { Horizontal, Radial360 };
// Horizontal: Left (fills rightwards) or Right. Radial360: Top (the default here), Right,
// Bottom, Left: where the sweep starts.
enum class FillOrigin : uint8_t { Left, Right, Top, Bottom };

class Image final : public ComponentT<Image> {
public:
    std::shared_ptr<Sprite> sprite;  // none: a plain rectangle
    Rgba color{1, 1, 1, 1};
    bool enabled = true;  // drawn and hit-testable
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;  // Radial360
    bool raycastTarget = true;
    bool preserveAspect = false;

    float GetFillAmount() const { return fillAmount_; }
    void SetFillAmount(float f);  // clamped to 0..1; NaN counts as 0

private:
    float fillAmount_ = 1;
};

// ---- Button -------------------------------------------------------------------------------

// Click listeners. A listener added with (target, handler) is removed by the same pair; a
// callable is removed by the id it returned, or with every other listener of its target.
// A click runs over the list as it stood when the click began, so a handler may add or remove
// listeners (itself included). Listeners belong to whoever added them: a cloned button starts
// with none.
class ButtonClickedEvent {
public:
    ButtonClickedEvent() = default;
    ButtonClickedEvent(const ButtonClickedEvent&) {}
    ButtonClickedEvent& operator=(const ButtonClickedEvent&) { return *this; }

    template <class T>
    void AddListener(T* target, void (T::*handler)()) {
        entries_.push_back({nextId_++, target, HandlerKey::Of(handler),
                            [target, handler] { (target->*handler)(); }});
    }
    template <class T>
    void RemoveListener(T* target, void (T::*handler)()) {
        RemoveByKey(target, HandlerKey::Of(handler));
    }
    // A callable, optionally owned by a target for RemoveListeners(target).
    int AddListener(std::function<void()> fn, const void* target = nullptr);
    void RemoveListener(int id);
    void RemoveListeners(const void* target);
    void RemoveAllListeners() { entries_.clear(); }
    size_t GetListenerCount() const { return entries_.size(); }

    void Invoke() const;

private:
    struct HandlerKey {
        unsigned char bytes[2 * sizeof(void*)] = {};
        bool valid = false;
        template <class F>
        static HandlerKey Of(F handler) {
            static_assert(sizeof(F) <= sizeof(bytes), "member pointer too large");
            HandlerKey k;
            std::memcpy(k.bytes, &handler, sizeof(F));
            k.valid = true;
            return k;
        }
        bool operator==(const HandlerKey& o) const;
    };
    struct Entry {
        int id;
        const void* target;
        HandlerKey key;
        std::function<void()> fn;
    };
    void RemoveByKey(const void* target, const HandlerKey& key);

    std::vector<Entry> entries_;
    int nextId_ = 1;
};

// Fires onClick when the pointer goes up over the button it went down on. The button is hit
// through any raycast target on its object or below it (its icon, its label). While pressed,
// its own Image is drawn darker.
class Button final : public ComponentT<Button> {
public:
    ButtonClickedEvent onClick;
    bool interactable = true;   // a non-interactable button swallows the press without firing
    float pressedTint = 0.85f;  // colour multiplier of the own Image while pressed

    // interactable, and every canvas group up the tree interactable.
    bool IsInteractableNow() const;
    void OnDestroy() override;
};

// ---- Text ---------------------------------------------------------------------------------

enum class TextAnchor : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// Laid-out text in the label's rect, reference pixels from the rect's bottom-left corner.
struct TextGlyphQuad {
    Vec2 min, max;        // quad
    Vec2 uvMin, uvMax;    // in the font atlas
    bool tagged = false;  // inside a <color> tag: `color` replaces the label's colour
    Rgba color{1, 1, 1, 1};
};
struct TextLine {
    size_t begin = 0, end = 0;  // into TextLayout::plain, end excluded
    float width = 0;
};
struct TextLayout {
    std::u32string plain;  // the text with rich-text tags removed
    std::vector<TextGlyphQuad> glyphs;
    std::vector<TextLine> lines;
    Vec2 size{0, 0};  // extent of the block of lines
};

// A label. Rich-text tags <color=name|#rrggbb[aa]>, <b>, <i>, <size=n> and their closing tags
// are honoured (colour) or stripped (the rest); other text in angle brackets shows as typed.
class Text final : public ComponentT<Text> {
public:
    std::string text;
    float fontSize = 48;  // reference pixels (the em height)
    Rgba color{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = true;  // the UI font is bold; false draws a little thinner
    bool wrap = true;  // wrap at word boundaries inside the rect; false: one line per '\n'
    float lineSpacing = 1;
    bool enabled = true;
    bool raycastTarget = true;

    // The layout for the current text, size and rect; recomputed only when one changed.
    // nullptr when the font cannot be loaded (headless runs need no font).
    const TextLayout* GetLayout() const;

private:
    struct Cache {
        bool valid = false;
        std::string text;
        float fontSize = 0, lineSpacing = 0;
        Vec2 rectSize{0, 0};
        TextAnchor alignment = TextAnchor::MiddleCenter;
        bool wrap = true;
        TextLayout layout;
    };
    mutable Cache cache_;
};

// ---- Draw list ----------------------------------------------------------------------------

enum class UiDrawKind : uint8_t {
    Rect,     // rounded rectangle filling the quad, corner radius `radius`
    Circle,   // ellipse inscribed in the quad
    Ring,     // ellipse outline `thickness` pixels wide
    Shadow,   // soft rounded rectangle: the quad inset by `softness` on each side is the
              // shape (corner radius `radius`); alpha falls to 0 across `softness` around it
    Icon,     // procedural icon `icon` drawn inside the quad
    Texture,  // `texture` sampled at uvMin..uvMax
    Glyph     // font atlas (UiDrawList::fontAtlas) sampled at uvMin..uvMax; its alpha is the
              // signed distance (0.5 on the edge); draw with edge 0.5 - `boldness`
};

enum class UiFill : uint8_t { None, Horizontal, Radial360 };

// One quad. Corners in screen pixels (origin bottom left): bottom-left, top-left, top-right,
// bottom-right of the unrotated shape; local uv (0,0) at corners[0], (1,1) at corners[2]. For
// Texture and Glyph, texture uv = mix(uvMin, uvMax, local uv) (v = 0 is texture row 0, the
// bottom row).
// Sizes (radius, thickness, softness) are in screen pixels. Fills cut the shape in its local
// uv: Horizontal keeps u <= amount (origin Left) or u >= 1 - amount (Right); Radial360 keeps
// the sweep of amount * 360 degrees from the origin's direction (Top: +v), clockwise or not.
struct UiDrawItem {
    UiDrawKind kind = UiDrawKind::Rect;
    UiIcon icon = UiIcon::None;
    UiFill fill = UiFill::None;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;
    float fillAmount = 1;
    Vec2 corners[4];
    Rgba color{1, 1, 1, 1};  // alpha already multiplied by the canvas groups
    float radius = 0;
    float thickness = 0;
    float softness = 0;
    float boldness = 0;  // Glyph
    const Texture* texture = nullptr;
    uint64_t textureVersion = 0;
    Vec2 uvMin{0, 0}, uvMax{1, 1};
};

struct UiDrawList {
    std::vector<UiDrawItem> items;       // in draw order
    const Texture* fontAtlas = nullptr;  // set when any text was drawn; null without a font
    int screenWidth = 0, screenHeight = 0;
    void Clear() {
        items.clear();
        fontAtlas = nullptr;
    }
};

// Lays out every canvas of the scene for the screen and fills the list (cleared first).
void BuildUiDrawList(Scene& scene, int screenW, int screenH, UiDrawList& out);

// ---- Input and queries ---------------------------------------------------------------------

// The screen size the layout uses outside BuildUiDrawList (set by the app; 1080x1920 until
// then).
namespace UiScreen {
void SetSize(int width, int height);
int GetWidth();
int GetHeight();
}  // namespace UiScreen

class UiInput {
public:
    // Frame step 3: lays out the canvases, then handles this frame's pointer down and up
    // (Input). A press goes to the topmost raycast target under the pointer; the nearest button
    // on it or above it is pressed. The click fires on the up over the same button, if that
    // button is still interactable.
    static void ProcessClicks(Scene& scene);
    static void ProcessClicks();  // on Scene::Current()
    // Whether the pointer is over a raycast target of an active canvas now.
    static bool IsPointerOverUi();
    static bool IsPointerOverUi(Scene& scene, Vec2 screenPoint);
    static const Button* GetPressedButton() { return pressed_; }
    static void Reset() { pressed_ = nullptr; }

private:
    friend class Button;
    static inline Button* pressed_ = nullptr;
};

namespace UiQuery {
// The screen centre of the topmost button with that object name that a player could see:
// active in hierarchy, under an active canvas, effective alpha above zero, blocksRaycasts up
// the tree, and on screen. nullopt otherwise.
std::optional<Vec2> FindButtonScreenCentre(Scene& scene, std::string_view name);
std::optional<Vec2> FindButtonScreenCentre(std::string_view name);  // Scene::Current()
}  // namespace UiQuery

// Runs the layout pass (canvas transforms, anchors) without drawing.
void LayoutUi(Scene& scene, int screenW, int screenH);

}  // namespace Kelvara
