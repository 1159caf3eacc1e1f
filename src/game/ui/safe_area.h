#pragma once
// Keeps the panels and buttons that hang from the screen's edges clear of a phone's notch, its
// home bar and its rounded corners: each kept rectangle moves in from the edges it is anchored
// to by the screen's safe insets. The rest of the UI (what is placed against the head from the
// screen's centre) stays where the scene is. Insets can change while the game runs (a phone
// turned, a page resized); the move follows them. With no insets nothing moves.

#include <array>

#include "engine/base/screen.h"
#include "engine/scene/scene.h"

namespace Kelvara {

class RectTransform;

class SafeAreaLayout : public ComponentT<SafeAreaLayout, Behaviour> {
public:
    static constexpr int kMaxKept = 24;

    // Anchored to a corner or an edge's middle; a rect anchored to the centre has no edge to keep
    // clear of and is left alone.
    void Keep(RectTransform& rect);
    // A rect placed from the centre that must stay at least `clearOfTop` reference pixels below
    // the top edge's safe line (under the top row): pushed down only when the top inset would
    // bring the row onto it, by as much as that.
    void KeepBelowTop(RectTransform& rect, float clearOfTop);
    // Moves the kept rects for insets in screen pixels on a canvas of this scale factor and
    // height (reference pixels).
    void Apply(Screen::SafeInsets insets, float canvasScale, float canvasHeight);

    void Update() override;
    void VisitRefs(RefVisitor& v) override;

private:
    std::array<RectTransform*, kMaxKept> kept_{};
    int keptCount_ = 0;
    Screen::SafeInsets applied_;  // reference pixels, what the kept rects are moved by now

    struct Pushed {
        RectTransform* rect = nullptr;
        float clearOfTop = 0;
        float push = 0;  // how far it is moved down now, reference pixels
    };
    static constexpr int kMaxPushed = 4;
    std::array<Pushed, kMaxPushed> pushed_{};
    int pushedCount_ = 0;
};

}  // namespace Kelvara
