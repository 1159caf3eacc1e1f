// The paint brush and the painting service: the registered paintables and counters, and what
// the game asks of them.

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

// The list is created on first use, so it exists whenever another static object's constructor asks
// for it.
std::vector<Paintable*>& PaintRegistry::Paintables() {
    static std::vector<Paintable*> list;
    return list;
}

std::vector<PaintCounter*>& PaintRegistry::Counters() {
    static std::vector<PaintCounter*> list;
    return list;
}

// ---- PaintBrush ---------------------------------------------------------------------------
void PaintBrush::QueueStamp(Vec3 world) {
    // Once kMaxQueued positions wait, further ones are dropped until a stamp empties the queue.
    if (queuedCount_ < kMaxQueued)
        queued_[queuedCount_++] = world;
}

size_t PaintBrush::StampNow() {
    // The brush's own position goes after the queued ones. With a full queue it lands at index
    // kMaxQueued, so queued_ needs one slot more than that.
    queued_[queuedCount_] = GetTransform().GetPosition();
    const size_t count = static_cast<size_t>(queuedCount_) + 1;
    queuedCount_ = 0;
    return PaintService::Stamp(queued_, count, radius, color);
}

void PaintBrush::LateUpdate() {
    if (active) {
        StampNow();
    } else if (queuedCount_ > 0) {
        // An inactive brush still paints what was queued, but without adding its own position.
        PaintService::Stamp(queued_, static_cast<size_t>(queuedCount_), radius, color);
        queuedCount_ = 0;
    }
}

// ---- PaintService -------------------------------------------------------------------------
float PaintService::GetPaintedRatio() {
    // Sums texels before dividing, so large counters weigh more: 50 of 100 and 0 of 900 give 0.05,
    // not the 0.25 average of the two ratios.
    size_t changed = 0, watched = 0;
    for (PaintCounter* c : PaintRegistry::Counters()) {
        watched += c->GetWatchedCount();
        changed += c->GetChangedCount();
    }
    return watched == 0 ? 0.0f : static_cast<float>(static_cast<double>(changed) / watched);
}

void PaintService::ClearPaintable(Rgba color) {
    if (Paintable* p = GetFirstPaintable())
        p->Clear(color);
}

void PaintService::ClearAllPaintables(Rgba color) {
    for (Paintable* p : PaintRegistry::Paintables())
        p->Clear(color);
}

Paintable* PaintService::GetFirstPaintable() {
    // First means first in registry order; null when no paintable is registered.
    return PaintRegistry::Paintables().empty() ? nullptr : PaintRegistry::Paintables().front();
}
const std::vector<Paintable*>& PaintService::GetPaintables() {
    return PaintRegistry::Paintables();
}
const std::vector<PaintCounter*>& PaintService::GetCounters() {
    return PaintRegistry::Counters();
}

size_t PaintService::Stamp(Vec3 worldCentre, float radius, Rgba color) {
    size_t n = 0;
    for (Paintable* p : PaintRegistry::Paintables())
        n += p->Stamp(worldCentre, radius, color);
    return n;
}

// Each paintable gets the whole stroke in one call, so centres lying along a line can be painted
// as one capsule. The result adds up the texels that took a new colour; those already holding it
// don't count.
size_t PaintService::Stamp(const Vec3* worldCentres, size_t count, float radius, Rgba color) {
    size_t n = 0;
    for (Paintable* p : PaintRegistry::Paintables())
        n += p->Stamp(worldCentres, count, radius, color);
    return n;
}

}  // namespace Kelvara
