#pragma once
// A stroke as a paintable painted it, kept for a renderer that paints its own copy of the
// texture: from this it paints the same stroke with a soft edge, on the GPU, instead of being
// sent the texels the stroke changed. The CPU texture keeps the hard edge the counts are taken
// from.

#include <cstdint>

#include "engine/base/math.h"
#include "engine/geom/texture.h"

namespace Kelvara {

struct PaintStroke {
    // At most this many spheres in one stroke; longer strokes are kept in parts.
    static constexpr int kMaxSpheres = 32;
    // The edge fades out over this share of the radius, centred on it: a texel the brush counts
    // as painted (within the radius) gets at least half the colour from the stroke, and the fade
    // reaches a little beyond, where nothing is counted.
    static constexpr float kSoftEdge = 0.3f;
    static float OuterRadius(float radius) { return radius * (1.0f + 0.5f * kSoftEdge); }
    static float InnerRadius(float radius) { return radius * (1.0f - 0.5f * kSoftEdge); }

    uint64_t surfaceVersion = 0;  // the paintable's surface (its texel points) at the stamp
    // The texture's version before and after the stamp: a renderer that holds `before` and
    // paints every stroke up to the texture's version has the stamps' result, nothing else.
    uint64_t versionBefore = 0, versionAfter = 0;
    Vec3 scale{1};  // the object's at the stamp: distances are those of the points times it
    float radius = 0;
    uint32_t color = 0;  // packed as Texture::Pack
    // Spots along one line paint the segment they sweep (scaled object space); any other
    // stroke paints its spheres.
    bool isCapsule = false;
    Vec3 capsuleStart{0}, capsuleDirection{1, 0, 0};
    float capsuleLength = 0;
    int count = 0;
    Vec3 centres[kMaxSpheres];  // scaled object space
    // Whether the texels it changed were marked changed in the texture, as any other edit's:
    // so for every stroke painted while no renderer paints them again.
    bool marked = true;
    // Where the stroke may change texels, its fade included, as disjoint rectangles (a texel
    // painted twice would take the fade twice). An unmarked stroke whose rectangles did not
    // fit is not complete: the renderer cannot paint it and is sent the whole texture instead.
    static constexpr int kMaxRects = 128;
    Texture::Rect rects[kMaxRects];
    int rectCount = 0;
    bool complete = true;
};

}  // namespace Kelvara
