// A stamp: the surface texels inside a world-space brush stroke take its colour, cell by cell,
// with the counters and the texture's changed region kept up to date.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/geom/paint.h"

namespace Kelvara {

namespace {
struct CellPaint {
    uint32_t changed = 0, flips = 0;
};

// At most this many spheres go through the cells together; longer strokes go in parts.
constexpr size_t kStrokeSpheres = PaintStroke::kMaxSpheres;

// A stroke whose spheres sit along one line, each within a radius of the next (the can's way
// from one frame's spot to the next), paints what the brush sweeps moving along the segment
// between the end spheres: a capsule, whose edge runs straight rather than in scallops. A
// texel's distance to it is its distance to the segment, a few vector steps whatever the number
// of spheres. Whole blocks and cells are sorted the same way by their balls: missed when out of
// the capsule, wholly painted when inside it. Scaled object space, where the brush is round.
struct Capsule {
    Vec3 a{0}, u{1, 0, 0};  // the first centre and the unit direction
    float len = 0;          // to the last centre
    float radius = 0;

    enum class Meet { kMisses, kHolds, kCuts };
    // The squared distance of a point from the segment.
    float Distance2(Vec3 m) const {
        const Vec3 d = m - a;
        const float t = std::clamp(glm::dot(d, u), 0.0f, len);
        const Vec3 e = d - u * t;
        return glm::dot(e, e);
    }
    // Where a ball of radius r, its centre seg2 from the segment, meets the capsule: out of it,
    // wholly inside, or across its edge.
    Meet MeetBall(float seg2, float r) const {
        const float out = radius + r, in = radius - r;
        if (seg2 > out * out * 1.00001f)
            return Meet::kMisses;
        return in >= 0 && seg2 <= in * in * 0.99999f ? Meet::kHolds : Meet::kCuts;
    }
};

typedef float F4 __attribute__((vector_size(16)));
typedef uint32_t U4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

// The brush's numbers in every lane, made once a stamp and copied into each cell's loop: read
// from the brush itself, they would be loaded and spread over the lanes again after each store
// of texels (which, for all the compiler knows, may have changed them).
struct BrushLanes {
    F4 ax, ay, az, ux, uy, uz, len;  // the capsule's segment: first centre, direction, length
    F4 capRadius;
    F4 sx, sy, sz, maxScale;  // the object's scale
    F4 r2;                    // the brush's squared radius
    U4 paint, clear;
    U4 flipUnlessClear;  // all ones: a texel flips unless it held the clear colour
};

// Squared distances of four points (scaled) from the capsule's segment.
inline F4 SegmentD2(const BrushLanes& c, F4 mx, F4 my, F4 mz) {
    const F4 dx = mx - c.ax, dy = my - c.ay, dz = mz - c.az;
    F4 t = dx * c.ux + dy * c.uy + dz * c.uz;
    t = t > 0.0f ? t : 0.0f;  // max and min instructions
    t = t < c.len ? t : c.len;
    const F4 ex = dx - c.ux * t, ey = dy - c.uy * t, ez = dz - c.uz * t;
    return ex * ex + ey * ey + ez * ez;
}

// Bit k set where lane k is all ones, bit k + 4 where lane k of the second mask is.
inline uint32_t LaneBits(I4 low, I4 high) {
    const I4 bits = (low & I4{1, 2, 4, 8}) | (high & I4{16, 32, 64, 128});
    const I4 half = bits | __builtin_shufflevector(bits, bits, 2, 3, 0, 1);
    return static_cast<uint32_t>((half | __builtin_shufflevector(half, half, 1, 0, 3, 2))[0]);
}

// MeetBall for four balls at once (scaled centres mx, my, mz and radii), the same sums in the
// same order in each lane: bit k of misses or holds says how ball k meets the union.
struct Meets {
    uint32_t misses, holds;
};
inline Meets MeetBalls(const BrushLanes& c, F4 mx, F4 my, F4 mz, F4 radius) {
    const F4 seg2 = SegmentD2(c, mx, my, mz);
    const F4 out = c.capRadius + radius, in = c.capRadius - radius;
    // A hair of room both ways, so rounding never holds or misses a ball a texel test would cut.
    const I4 miss = seg2 > out * out * 1.00001f;
    const I4 hold = ~miss & (in >= 0.0f) & (seg2 <= in * in * 0.99999f);
    const uint32_t bits = LaneBits(miss, hold);
    return {bits & 15u, bits >> 4};
}

struct StampBrush {
    Vec3 centres[kStrokeSpheres];  // object space
    Vec3 scaled[kStrokeSpheres];   // and scaled
    int count = 0;
    Vec3 scale;
    float radius, r2, maxScale;
    uint32_t paint, clear;
    bool paintIsChange;
    uint32_t flipUnlessClear;  // all ones: a texel flips unless it held the clear colour
    bool isCapsule = false;
    Capsule cap;

    BrushLanes Lanes() const {
        BrushLanes v;
        v.ax = F4{} + cap.a.x;
        v.ay = F4{} + cap.a.y;
        v.az = F4{} + cap.a.z;
        v.ux = F4{} + cap.u.x;
        v.uy = F4{} + cap.u.y;
        v.uz = F4{} + cap.u.z;
        v.len = F4{} + cap.len;
        v.capRadius = F4{} + cap.radius;
        v.sx = F4{} + scale.x;
        v.sy = F4{} + scale.y;
        v.sz = F4{} + scale.z;
        v.maxScale = F4{} + maxScale;
        v.r2 = F4{} + r2;
        v.paint = U4{} + paint;
        v.clear = U4{} + clear;
        v.flipUnlessClear = U4{} + flipUnlessClear;
        return v;
    }
};

// The segment of a stroke whose spheres lie along one line, off it by at most a hundredth of
// the radius, each within a radius of the next along it; false for any other stroke.
bool FitCapsule(StampBrush& br) {
    const float r = br.radius;
    if (br.count < 1)
        return false;
    const Vec3* q = br.scaled;
    const Vec3 a = q[0];
    int far = 0;
    for (int i = 1; i < br.count; ++i)
        if (glm::dot(q[i] - a, q[i] - a) > glm::dot(q[far] - a, q[far] - a))
            far = i;
    const float span = glm::length(q[far] - a);
    const Vec3 u = span > 1e-6f * r ? (q[far] - a) / span : Vec3(1, 0, 0);
    float t[kStrokeSpheres]{}, off = 0;
    for (int i = 0; i < br.count; ++i) {
        t[i] = glm::dot(q[i] - a, u);
        off = std::max(off, glm::length(q[i] - a - u * t[i]));
    }
    std::sort(t, t + br.count);
    float gap = 0;
    for (int i = 1; i < br.count; ++i)
        gap = std::max(gap, t[i] - t[i - 1]);
    if (off > 0.01f * r || gap > r * 1.001f)  // a hair over, for rounding
        return false;
    Capsule& c = br.cap;
    c.a = a + u * t[0];
    c.u = u;
    c.len = t[br.count - 1] - t[0];
    c.radius = r;
    return true;
}

// The spheres of a stroke that reach a cell or a block.
struct SphereList {
    uint8_t at[kStrokeSpheres];
    int count = 0;
};

// How a block's texels are tested: not at all (the block is wholly inside), against the
// listed spheres, or against the stroke's capsule (and its spheres in the capsule's band).
enum class Test { kNone, kSpheres, kCapsule };

// A block's lanes go four at a time (one SSE2 or NEON register, F4 and its kin above), so its
// tests and writes stay in vector registers on every target, whatever the optimiser's mood.
constexpr int kHalves = PaintSurface::kLanes / 4;
static_assert(kHalves * 4 == PaintSurface::kLanes);

template <class V, class E>
inline V Load(const E* p) {
    V v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
// Lanes [4h, 4h + 4) of a block's lane bits, as all-ones or zero: one load from a table of
// the sixteen masks four bits make.
constexpr struct LaneMasks {
    uint32_t lane[16][4];
    constexpr LaneMasks() : lane{} {
        for (int m = 0; m < 16; ++m)
            for (int k = 0; k < 4; ++k)
                lane[m][k] = (m >> k & 1) ? ~0u : 0u;
    }
} kLaneMasks;
inline U4 LaneMask(uint32_t lanes, int h) {
    return Load<U4>(kLaneMasks.lane[lanes >> (4 * h) & 15u]);
}

// Lanes [4h, 4h + 4) inside the sphere around c (scaled): the same sums, in the same order, as
// a stroke of that sphere alone (a segment of no length), so a stroke of spheres paints what its
// spheres paint one by one.
inline U4 SphereHits(const PaintSurface::BlockPoints& pt, int h, Vec3 c, const BrushLanes& v) {
    const F4 dx = Load<F4>(pt.x + 4 * h) * v.sx - c.x;
    const F4 dy = Load<F4>(pt.y + 4 * h) * v.sy - c.y;
    const F4 dz = Load<F4>(pt.z + 4 * h) * v.sz - c.z;
    return ~reinterpret_cast<U4>(dx * dx + dy * dy + dz * dz > v.r2);
}

// How many blocks ahead a cell's walk fetches texels.
constexpr uint32_t kAhead = 8;

// Per-lane sums of a cell's blocks. A lane's mask (all ones, minus one) is taken off to count
// it: one step fewer than turning it into a one first.
struct LaneCounts {
    U4 changed = {}, flipped = {};
};

// Paints one block: the texels of its lanes (inside the stroke, when tested) take the paint.
// The block writes back its whole aligned run (lanes of other blocks get what they hold), so
// it is a few vector steps without branches; Tail guards the last run of a texture whose size
// is not a multiple of the block size. flip gets, per lane, 1 where the texel crossed between
// the clear colour and a change; the counts add up into sums.
template <Test T, bool Tail>
inline void PaintBlock(PaintSurface::BlockTexels block, const PaintSurface::BlockPoints& pt,
                       uint32_t* pixels, size_t total, const StampBrush& br, const BrushLanes& v,
                       const SphereList& spheres, uint32_t* flip, LaneCounts& sums) {
    const size_t first = block.first;
    uint32_t* p = pixels + first;
    U4 in[kHalves];
    for (int h = 0; h < kHalves; ++h)
        in[h] = LaneMask(block.lanes, h);
    if constexpr (T == Test::kSpheres) {
        for (int h = 0; h < kHalves; ++h) {
            U4 hit = {};
            for (int s = 0; s < spheres.count; ++s)
                hit |= SphereHits(pt, h, br.scaled[spheres.at[s]], v);
            in[h] &= hit;
        }
    } else if constexpr (T == Test::kCapsule) {
        for (int h = 0; h < kHalves; ++h) {
            const F4 d2 = SegmentD2(v, Load<F4>(pt.x + 4 * h) * v.sx, Load<F4>(pt.y + 4 * h) * v.sy,
                                    Load<F4>(pt.z + 4 * h) * v.sz);
            in[h] &= reinterpret_cast<U4>(d2 <= v.r2);
        }
    }
    for (int h = 0; h < kHalves; ++h) {
        U4 old = {};
        uint32_t* q = p + 4 * h;
        if constexpr (Tail) {
            for (int k = 0; k < 4; ++k)
                old[k] = first + 4 * h + k < total ? q[k] : 0;
        } else {
            old = Load<U4>(q);
        }
        const U4 out = (old & ~in[h]) | (v.paint & in[h]);
        sums.changed -= in[h] & ~reinterpret_cast<U4>(old == v.paint);
        const U4 flips = in[h] & (reinterpret_cast<U4>(old == v.clear) ^ v.flipUnlessClear);
        sums.flipped -= flips;
        const U4 flipped = flips & 1u;
        std::memcpy(flip + 4 * h, &flipped, sizeof(flipped));
        if constexpr (Tail) {
            for (int k = 0; k < 4; ++k)
                if (first + 4 * h + k < total)
                    q[k] = out[k];
        } else {
            std::memcpy(q, &out, sizeof(out));
        }
    }
}

// Paints the blocks [begin, end) of a cell. In a cell the stroke's surface cuts (T is not
// kNone), each block's bound says whether the stroke misses it, holds it wholly or needs its
// texels tested (against the cell's spheres that reach it, or the capsule). flip holds kLanes
// entries per block of the cell.
template <Test T, bool Tail>
CellPaint PaintCell(const PaintSurface& s, uint32_t begin, uint32_t end, uint32_t* pixels,
                    size_t total, const StampBrush& br, const BrushLanes& lanes,
                    const SphereList& cellSpheres, uint32_t* flip) {
    constexpr int n = PaintSurface::kLanes;
    const BrushLanes v = lanes;  // a copy of our own, that no store of texels can touch
    const PaintSurface::BlockTexels* blocks = s.GetBlocks();
    const PaintSurface::BlockPoints* points = s.GetBlockPoints();
    const PaintSurface::BlockBalls* balls = s.GetBlockBalls();
    LaneCounts sums;
    SphereList reach;
    Meets meets{0, 0};
    for (uint32_t i = begin; i < end; ++i, flip += n) {
        // A cell's blocks lie sparsely through the texture: their texels are fetched ahead.
        if (i + kAhead < end)
            __builtin_prefetch(pixels + blocks[i + kAhead].first, 1);
        const PaintSurface::BlockBalls& ball = balls[i / 4];
        const uint32_t lane = i % 4;
        if constexpr (T == Test::kCapsule) {
            // The balls of a group of four blocks are sorted together, as they are stored.
            if (lane == 0 || i == begin)
                meets = MeetBalls(v, Load<F4>(ball.x) * v.sx, Load<F4>(ball.y) * v.sy,
                                  Load<F4>(ball.z) * v.sz, Load<F4>(ball.r) * v.maxScale);
        }
        if constexpr (T == Test::kSpheres) {
            reach.count = 0;
            bool whole = false;
            const float r = ball.r[lane] * br.maxScale;
            const float outer = br.radius + r, inner = br.radius - r;
            const Vec3 mid(ball.x[lane], ball.y[lane], ball.z[lane]);
            for (int k = 0; k < cellSpheres.count && !whole; ++k) {
                Vec3 d = (mid - br.centres[cellSpheres.at[k]]) * br.scale;
                float d2 = glm::dot(d, d);
                if (d2 > outer * outer * 1.00001f)
                    continue;
                whole = inner > 0 && d2 <= inner * inner * 0.99999f;
                reach.at[reach.count++] = cellSpheres.at[k];
            }
            if (whole) {
                PaintBlock<Test::kNone, Tail>(blocks[i], points[i], pixels, total, br, v, reach,
                                              flip, sums);
                continue;
            }
            if (reach.count == 0) {
                std::memset(flip, 0, n * sizeof(uint32_t));
                continue;
            }
        } else if constexpr (T == Test::kCapsule) {
            // Squared distances throughout, as a root per block costs more than its test.
            const uint32_t bit = 1u << lane;
            if (meets.misses & bit) {
                std::memset(flip, 0, n * sizeof(uint32_t));
                continue;
            }
            if (meets.holds & bit) {
                PaintBlock<Test::kNone, Tail>(blocks[i], points[i], pixels, total, br, v, reach,
                                              flip, sums);
                continue;
            }
        }
        PaintBlock<T, Tail>(blocks[i], points[i], pixels, total, br, v, reach, flip, sums);
    }
    CellPaint r;
    for (int k = 0; k < 4; ++k) {
        r.changed += sums.changed[k];
        r.flips += sums.flipped[k];
    }
    return r;
}

template <Test T>
CellPaint PaintCellOf(const PaintSurface& s, uint32_t begin, uint32_t end, bool tail,
                      uint32_t* pixels, size_t total, const StampBrush& br, const BrushLanes& lanes,
                      const SphereList& cellSpheres, uint32_t* flip) {
    return tail ? PaintCell<T, true>(s, begin, end, pixels, total, br, lanes, cellSpheres, flip)
                : PaintCell<T, false>(s, begin, end, pixels, total, br, lanes, cellSpheres, flip);
}

// Paints every texel of the cell's blocks, which all hold one other colour: nothing to test or
// count per texel. Runs the block holds whole are stored without being read.
template <bool Tail>
void FillCell(const PaintSurface& s, uint32_t begin, uint32_t end, uint32_t* pixels, size_t total,
              uint32_t paint) {
    constexpr int n = PaintSurface::kLanes;
    constexpr uint32_t kAll = (1u << n) - 1;
    const PaintSurface::BlockTexels* blocks = s.GetBlocks();
    const U4 fill = U4{} + paint;
    const auto fillBlock = [&](PaintSurface::BlockTexels block) {
        uint32_t* p = pixels + block.first;
        if (!Tail && block.lanes == kAll) {
            for (int h = 0; h < kHalves; ++h)
                std::memcpy(p + 4 * h, &fill, sizeof(fill));
            return;
        }
        if constexpr (Tail) {
            for (int k = 0; k < n; ++k)
                if (block.first + k < total && (block.lanes >> k & 1u))
                    p[k] = paint;
        } else {
            // The whole run is read and written back, the other blocks' lanes unchanged.
            for (int h = 0; h < kHalves; ++h) {
                const U4 in = LaneMask(block.lanes, h);
                const U4 run = (Load<U4>(p + 4 * h) & ~in) | (fill & in);
                std::memcpy(p + 4 * h, &run, sizeof(run));
            }
        }
    };
    // The texels of blocks further on are fetched while these are stored; the last few blocks
    // have none to fetch.
    const PaintSurface::BlockTexels* b = blocks + begin;
    const PaintSurface::BlockTexels* const last = blocks + end;
    for (; end - begin > kAhead && b < last - kAhead; ++b) {
        __builtin_prefetch(pixels + b[kAhead].first, 1);
        fillBlock(*b);
    }
    for (; b < last; ++b)
        fillBlock(*b);
}

// What a renderer needs to paint the stroke again.
void DescribeStroke(const StampBrush& br, PaintStroke& stroke) {
    stroke.scale = br.scale;
    stroke.radius = br.radius;
    stroke.color = br.paint;
    stroke.isCapsule = br.isCapsule;
    stroke.capsuleStart = br.cap.a;
    stroke.capsuleDirection = br.cap.u;
    stroke.capsuleLength = br.cap.len;
    stroke.count = br.count;
    std::copy(br.scaled, br.scaled + br.count, stroke.centres);
}
}  // namespace

size_t Paintable::Stamp(Vec3 worldCentre, float radius, Rgba color) {
    return Stamp(&worldCentre, 1, radius, color);
}

size_t Paintable::Stamp(const Vec3* worldCentres, size_t count, float radius, Rgba color) {
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return 0;
    if (count > kStrokeSpheres) {
        size_t n = 0;
        for (size_t i = 0; i < count; i += kStrokeSpheres)
            n += Stamp(worldCentres + i, std::min(kStrokeSpheres, count - i), radius, color);
        return n;
    }
    if (!EnsureBuilt())
        return 0;
    for (PaintCounter* c : counters_)
        c->Sync();
    const Transform& tr = GetTransform();
    Vec3 scale = glm::abs(tr.GetLossyScale());
    if (!(std::min({scale.x, scale.y, scale.z}) > 1e-12f))
        return 0;  // collapsed object
    const PaintSurface& s = surface_;
    StampBrush br;
    br.scale = scale;
    br.radius = radius;
    br.r2 = radius * radius;
    br.maxScale = std::max({scale.x, scale.y, scale.z});
    br.paint = Texture::Pack(color);
    br.clear = clearPacked_;
    br.paintIsChange = br.paint != clearPacked_;
    br.flipUnlessClear = br.paintIsChange ? 0u : ~0u;
    // The cells each sphere may reach; spheres off the surface's grid paint nothing. A stroke a
    // renderer paints again reaches a little further: its soft edge fades out beyond the radius.
    const bool repainted = strokesRepainted_;
    const float outer = repainted ? PaintStroke::OuterRadius(radius) : radius;
    int lo[kStrokeSpheres][3], hi[kStrokeSpheres][3];
    size_t spheres = 0;
    const Vec3 half = Vec3(outer) / scale + s.reach_;
    const Mat4 toLocal = tr.GetWorldToLocalMatrix();
    for (size_t i = 0; i < count; ++i) {
        const Vec3 w = worldCentres[i];
        if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z))
            continue;
        const Vec3 centre = Vec3(toLocal * glm::vec4(w, 1.0f));
        bool onGrid = true;
        for (int a = 0; a < 3 && onGrid; ++a) {
            float g0 = (centre[a] - half[a] - s.gridMin_[a]) / s.cellSize_[a];
            float g1 = (centre[a] + half[a] - s.gridMin_[a]) / s.cellSize_[a];
            onGrid = !(g1 < 0 || g0 >= s.dims_[a]);
            lo[spheres][a] = std::max(0, static_cast<int>(g0));
            hi[spheres][a] = std::min(s.dims_[a] - 1, static_cast<int>(g1));
        }
        if (onGrid) {
            br.scaled[spheres] = centre * scale;
            br.centres[spheres++] = centre;
        }
    }
    if (spheres == 0)
        return 0;
    br.count = static_cast<int>(spheres);
    br.isCapsule = FitCapsule(br);
    const BrushLanes lanes = br.Lanes();
    if (texture_->GetVersion() != ownVersion_)
        ForgetUniformCells();  // edited elsewhere
    PaintStroke& stroke = strokes_[(strokeCount_ + 1) % kKeptStrokes];
    stroke.versionBefore = texture_->GetVersion();
    stroke.rectCount = 0;
    stroke.marked = !repainted;
    stroke.complete = repainted;
    uint32_t* pixels = texture_->EditPixelsInPlace();
    const size_t total = texture_->GetPixels().size();
    size_t changed = 0;
    // One cell of the stroke: returns the texels changed and marks the tiles of the cell's
    // rectangles when it changed any (or reached it, when the stroke is painted again).
    auto paintCell = [&](size_t cell, const SphereList& cellSpheres, bool inside) -> size_t {
        const uint32_t begin = s.cellStart_[cell], end = s.cellStart_[cell + 1];
        // The spray sits still for many frames: an inside cell already wholly this colour is done.
        if (inside && cellUniform_[cell] && cellColor_[cell] == br.paint) {
            if (repainted)
                MarkCellTiles(cell);
            return 0;
        }
        CellPaint r;
        uint32_t* flip = flipScratch_.data();
        const bool tail = s.cellTail_[cell] != 0;
        if (inside && cellUniform_[cell]) {
            // The cell holds one other colour: fill it, its counts are known.
            if (tail)
                FillCell<true>(s, begin, end, pixels, total, br.paint);
            else
                FillCell<false>(s, begin, end, pixels, total, br.paint);
            r.changed = s.cellTexels_[cell];
            if ((cellColor_[cell] != br.clear) != br.paintIsChange)
                for (PaintCounter* c : counters_)
                    c->CountCellFlips(cell, br.paintIsChange);
        } else if (inside) {
            r = PaintCellOf<Test::kNone>(s, begin, end, tail, pixels, total, br, lanes, cellSpheres,
                                         flip);
        } else if (br.isCapsule) {
            r = PaintCellOf<Test::kCapsule>(s, begin, end, tail, pixels, total, br, lanes,
                                            cellSpheres, flip);
        } else {
            r = PaintCellOf<Test::kSpheres>(s, begin, end, tail, pixels, total, br, lanes,
                                            cellSpheres, flip);
        }
        if (r.flips)
            for (PaintCounter* c : counters_)
                c->CountFlips(flip, s.GetBlocks() + begin, end - begin, total, br.paintIsChange);
        if (inside) {
            cellUniform_[cell] = 1;
            cellColor_[cell] = br.paint;
        } else if (r.changed != 0) {
            cellUniform_[cell] = 0;
        }
        if (r.changed != 0 || repainted)
            MarkCellTiles(cell);
        return r.changed;
    };
    // Spheres of one stroke overlap: the cells of all their ranges are walked once, each
    // painted against every sphere that reaches it (or against the capsule they make).
    int ulo[3], uhi[3];
    for (int a = 0; a < 3; ++a) {
        ulo[a] = lo[0][a];
        uhi[a] = hi[0][a];
        for (size_t k = 1; k < spheres; ++k) {
            ulo[a] = std::min(ulo[a], lo[k][a]);
            uhi[a] = std::max(uhi[a], hi[k][a]);
        }
    }
    // A capsule's segment in object space, and how far from it a cell's points may matter.
    const Vec3 segA = br.cap.a / scale, segD = br.cap.u * br.cap.len / scale;
    const Vec3 segReach = (Vec3(outer) / scale + s.reach_) * 1.0001f;
    Capsule fringe = br.cap;
    fringe.radius = outer;
    // Narrows [t0, t1] (along the segment) to where its axis coordinate is in [g0, g1].
    const Vec3 perD = Vec3(1.0f) / segD;
    auto clip = [&](int axis, float g0, float g1, float& t0, float& t1) {
        const float a = segA[axis], d = segD[axis];
        if (std::abs(d) < 1e-12f) {
            if (a < g0 || a > g1)
                t1 = -1;
            return;
        }
        float e0 = (g0 - a) * perD[axis], e1 = (g1 - a) * perD[axis];
        if (e0 > e1)
            std::swap(e0, e1);
        t0 = std::max(t0, e0);
        t1 = std::min(t1, e1);
    };
    auto slab = [&](int axis, int i, float& t0, float& t1) {
        const float g0 = s.gridMin_[axis] + static_cast<float>(i) * s.cellSize_[axis];
        clip(axis, g0 - segReach[axis], g0 + s.cellSize_[axis] + segReach[axis], t0, t1);
    };
    SphereList rowSpheres, cellSpheres;
    for (int z = ulo[2]; z <= uhi[2]; ++z) {
        // Where along the segment it is near the slab of z.
        float zt0 = 0, zt1 = 1;
        if (br.isCapsule) {
            slab(2, z, zt0, zt1);
            if (zt0 > zt1)
                continue;
        }
        for (int y = ulo[1]; y <= uhi[1]; ++y) {
            rowSpheres.count = 0;
            int xlo = INT32_MAX, xhi = -1;
            if (br.isCapsule) {
                // The cells of the row the segment passes near: where it is near the row's y
                // and z, its x range, widened.
                float t0 = zt0, t1 = zt1;
                slab(1, y, t0, t1);
                if (t0 > t1)
                    continue;
                const float x0 = segA.x + segD.x * t0, x1 = segA.x + segD.x * t1;
                const float g0 = (std::min(x0, x1) - segReach.x - s.gridMin_.x) / s.cellSize_.x;
                const float g1 = (std::max(x0, x1) + segReach.x - s.gridMin_.x) / s.cellSize_.x;
                // Truncation: at worst one cell more at the grid's low edge, no library call.
                const float top = static_cast<float>(s.dims_[0]);
                xlo = std::max(ulo[0], static_cast<int>(std::clamp(g0, -1.0f, top)));
                xhi = std::min(uhi[0], static_cast<int>(std::clamp(g1, -1.0f, top)));
            } else {
                for (size_t k = 0; k < spheres; ++k)
                    if (lo[k][1] <= y && y <= hi[k][1] && lo[k][2] <= z && z <= hi[k][2]) {
                        rowSpheres.at[rowSpheres.count++] = static_cast<uint8_t>(k);
                        xlo = std::min(xlo, lo[k][0]);
                        xhi = std::max(xhi, hi[k][0]);
                    }
                if (rowSpheres.count == 0)
                    continue;
            }
            const size_t row = y + static_cast<size_t>(s.dims_[1]) * z;
            for (uint32_t j = s.rowStart_[row]; j < s.rowStart_[row + 1]; ++j) {
                const int x = s.rowX_[j];
                if (x < xlo)
                    continue;
                if (x > xhi)
                    break;
                const size_t cell = x + s.dims_[0] * row;
                if (br.isCapsule) {
                    // The ball around the cell's box against the capsule.
                    const glm::vec4 ball = s.cellBall_[cell];
                    const float seg2 = br.cap.Distance2(Vec3(ball) * scale);
                    const Capsule::Meet meet = br.cap.MeetBall(seg2, ball.w * br.maxScale);
                    if (meet != Capsule::Meet::kMisses)
                        changed += paintCell(cell, cellSpheres, meet == Capsule::Meet::kHolds);
                    else if (repainted &&
                             fringe.MeetBall(seg2, ball.w * br.maxScale) != Capsule::Meet::kMisses)
                        MarkCellTiles(cell);
                    continue;
                }
                // The spheres whose (object-space) ellipsoid reaches the cell's points; a cell
                // wholly inside one needs no distance test per texel.
                const Vec3 cmin = s.cellLo_[cell], cmax = s.cellHi_[cell];
                bool inside = false, inFringe = false;
                cellSpheres.count = 0;
                for (int i = 0; i < rowSpheres.count && !inside; ++i) {
                    const uint8_t k = rowSpheres.at[i];
                    if (x < lo[k][0] || x > hi[k][0])
                        continue;
                    const Vec3 c = br.centres[k];
                    Vec3 d = (glm::clamp(c, cmin, cmax) - c) * scale;
                    if (glm::dot(d, d) > br.r2) {
                        inFringe = inFringe || (repainted && glm::dot(d, d) <= outer * outer);
                        continue;
                    }
                    Vec3 far = glm::max(glm::abs(cmin - c), glm::abs(cmax - c)) * scale;
                    inside = glm::dot(far, far) <= br.r2;
                    cellSpheres.at[cellSpheres.count++] = k;
                }
                if (cellSpheres.count != 0)
                    changed += paintCell(cell, cellSpheres, inside);
                else if (inFringe)
                    MarkCellTiles(cell);
            }
        }
    }
    if (repainted) {
        FlushTiles(&stroke);
        if (changed != 0)
            texture_->MarkRepainted();
    } else {
        FlushTiles(nullptr);
    }
    ownVersion_ = texture_->GetVersion();
    DescribeStroke(br, stroke);
    stroke.surfaceVersion = surfaceVersion_;
    stroke.versionAfter = ownVersion_;
    ++strokeCount_;
    return changed;
}

}  // namespace Kelvara
