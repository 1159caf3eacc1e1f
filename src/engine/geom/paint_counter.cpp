// The paint counter: the painted ratio of a paintable against its mask, kept up to date by
// the stamps.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/log.h"
#include "engine/geom/internal/paint_registry.h"
#include "engine/geom/material.h"
#include "engine/geom/paint.h"

namespace Kelvara {

// ---- PaintCounter -------------------------------------------------------------------------
PaintCounter::PaintCounter(const PaintCounter& other)
    : ComponentT(other),
      paintable_(other.explicitPaintable_ ? other.paintable_ : nullptr),
      explicitPaintable_(other.explicitPaintable_),
      maskUvs_(other.maskUvs_),
      maskIndices_(other.maskIndices_),
      hasMask_(other.hasMask_) {}

// Leaves both lists that hold raw pointers to this counter, so neither the service's total nor a
// later stamp on the paintable reaches a destroyed object.
PaintCounter::~PaintCounter() {
    PaintRegistry::Unregister(PaintRegistry::Counters(), this);
    if (paintable_)
        PaintRegistry::Unregister(paintable_->counters_, this);
}

void PaintCounter::RemapReferences(const CloneMap& map) {
    // A clone watches the clone of its paintable; one outside the cloned tree stays shared.
    if (explicitPaintable_)
        map.Remap(paintable_);
}

void PaintCounter::OnEnable() {
    PaintRegistry::Register(PaintRegistry::Counters(), this);
}
void PaintCounter::OnDisable() {
    PaintRegistry::Unregister(PaintRegistry::Counters(), this);
}

// Forgets the paintable without touching its counters_ list. explicitPaintable_ keeps its value,
// so a counter that was given its paintable explicitly then has none until SetPaintable, while one
// that found it by lookup searches its parents again.
void PaintCounter::Detach() {
    paintable_ = nullptr;
    counted_ = false;
    changed_ = watched_ = 0;
}

// Passing null returns the counter to the parent lookup in GetPaintable. The new paintable learns
// of this counter only at the next Sync, which registers it and recounts.
void PaintCounter::SetPaintable(Paintable* paintable) {
    if (paintable_ && paintable_ != paintable)
        PaintRegistry::Unregister(paintable_->counters_, this);
    paintable_ = paintable;
    explicitPaintable_ = paintable != nullptr;
    counted_ = false;
}

Paintable* PaintCounter::GetPaintable() {
    if (paintable_ == nullptr && !explicitPaintable_)
        paintable_ = GetGameObject().GetComponentInParent<Paintable>();
    return paintable_;
}

void PaintCounter::SetMaskMesh(const Mesh* mesh) {
    hasMask_ = mesh != nullptr;
    maskUvs_.clear();
    maskIndices_.clear();
    if (mesh) {
        if (mesh->GetUVs().size() != mesh->GetVertexCount())
            Log::Write("paint: mask mesh " + mesh->GetName() + " has " +
                       std::to_string(mesh->GetUVs().size()) + " UVs for " +
                       std::to_string(mesh->GetVertexCount()) + " vertices; it masks nothing");
        else
            maskUvs_ = mesh->GetUVs();
        maskIndices_ = mesh->GetAllIndices();
    }
    // Zeroing the mask size makes the size test in Sync fail for any built paintable of nonzero
    // size, which is what triggers the new raster.
    mask_.clear();
    maskWidth_ = maskHeight_ = 0;
    counted_ = false;
}

// Brings the counter up to date in a fixed order: find the paintable, join its counters_, have it
// built, fit the mask to its texture size, then recount if needed. Paintable::Stamp runs this on
// its counters before painting, so the flips it reports land on a valid count. False means there
// is nothing to count.
bool PaintCounter::Sync() {
    Paintable* p = GetPaintable();
    if (p == nullptr)
        return false;
    PaintRegistry::Register(p->counters_, this);
    if (!p->EnsureBuilt())
        return false;
    if (hasMask_ && (maskWidth_ != p->width_ || maskHeight_ != p->height_)) {
        // A mask of the paintable's own UVs and triangles is its coverage: no second raster.
        if (p->surface_.BuiltFrom(maskUvs_, maskIndices_))
            mask_ = p->surface_.GetCoverage();
        else
            mask_ = PaintSurface::RasteriseCoverage(maskUvs_, maskIndices_, p->width_, p->height_);
        maskWidth_ = p->width_;
        maskHeight_ = p->height_;
        counted_ = false;
    }
    if (!counted_)
        Recount();
    return true;
}

// Counts from scratch: a texel is watched when the surface covers it and the mask, if there is
// one, includes it, and changed when its pixel differs from the clear colour. Needs a built
// paintable and a mask of its texture size, both arranged by Sync.
void PaintCounter::Recount() {
    const std::vector<uint8_t>& cover = paintable_->surface_.GetCoverage();
    const std::vector<uint32_t>& pixels = paintable_->texture_->GetPixels();
    uint32_t clear = paintable_->clearPacked_;
    changed_ = watched_ = 0;
    for (size_t t = 0; t < cover.size(); ++t) {
        if (!cover[t] || (hasMask_ && !mask_[t]))
            continue;
        ++watched_;
        if (pixels[t] != clear)
            ++changed_;
    }
    const PaintSurface& s = paintable_->surface_;
    // Watched texels per cell let CountCellFlips adjust the count for a uniformly filled cell
    // without visiting its texels. Without a mask that is simply the cell's texel count.
    cellWatched_.assign(s.cellTexels_.begin(), s.cellTexels_.end());
    if (hasMask_) {
        constexpr int n = PaintSurface::kLanes;
        for (size_t c = 0; c < cellWatched_.size(); ++c) {
            uint32_t watched = 0;
            for (uint32_t b = s.cellStart_[c]; b < s.cellStart_[c + 1]; ++b)
                for (int k = 0; k < n; ++k)
                    if (s.blocks_[b].lanes >> k & 1u)
                        watched += mask_[s.blocks_[b].first + k];
            cellWatched_[c] = watched;
        }
    }
    counted_ = true;
}

void PaintCounter::CountCellFlips(size_t cell, bool nowChanged) {
    if (!counted_)
        return;  // counts from scratch when next read
    if (cell >= cellWatched_.size()) {
        counted_ = false;
        return;
    }
    // All flips of one stamp go the same way, as it paints a single colour: away from the clear
    // colour adds, back to it subtracts.
    if (nowChanged)
        changed_ += cellWatched_[cell];
    else
        changed_ -= cellWatched_[cell];
}

void PaintCounter::CountFlips(const uint32_t* flip, const PaintSurface::BlockTexels* blocks,
                              size_t count, size_t texels, bool nowChanged) {
    if (!counted_)
        return;  // counts from scratch when next read
    constexpr int n = PaintSurface::kLanes;
    // A mask of another size can't be indexed by these blocks, so the count is dropped and the
    // next Sync redoes it.
    if (hasMask_ && mask_.size() != texels) {
        counted_ = false;
        return;
    }
    size_t flips = 0;
    for (size_t b = 0; b < count; ++b, flip += n) {
        size_t first = blocks[b].first;
        if (!hasMask_) {
            for (int k = 0; k < n; ++k)
                flips += flip[k];
        } else if (first + n <= texels) {
            // The AND relies on flips and mask bytes being 0 or 1, so each lane adds at most one.
            for (int k = 0; k < n; ++k)
                flips += flip[k] & mask_[first + k];
        } else {
            // The last run may pass the end of the texture: with 10 texels and first at 8, only
            // lanes 0 and 1 are read.
            for (size_t k = 0; first + k < texels; ++k)
                flips += flip[k] & mask_[first + k];
        }
    }
    if (nowChanged)
        changed_ += flips;
    else
        changed_ -= flips;
}

// Never syncs or recounts: while the count is invalid it repeats the ratio GetRatio last stored.
float PaintCounter::GetLastRatio() const {
    if (!counted_)
        return lastRatio_;
    return watched_ == 0 ? 0.0f : static_cast<float>(static_cast<double>(changed_) / watched_);
}

float PaintCounter::GetRatio() {
    if (!Sync() || watched_ == 0)
        return lastRatio_ = 0.0f;
    return lastRatio_ = static_cast<float>(static_cast<double>(changed_) / watched_);
}

}  // namespace Kelvara
