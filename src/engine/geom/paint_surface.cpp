// The paint surface: which texels of the head's texture each triangle owns, and the grid
// of cells a stamp walks.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "engine/base/assert.h"
#include "engine/base/log.h"
#include "engine/geom/internal/paint_registry.h"
#include "engine/geom/material.h"
#include "engine/geom/paint.h"

namespace Kelvara {

namespace {

constexpr float kSlack = 0.5f;     // texels
constexpr size_t kPointsRun = 64;  // texels whose surface points are found in one go

// Calls cover(texel, triangle start, barycentric) for each texel triangle t reaches first.
template <class Cover>
void RasteriseTriangle(const std::vector<Vec2>& uvs, const std::vector<uint32_t>& indices, size_t t,
                       int w, int h, std::vector<uint8_t>& owned, Cover&& cover) {
    uint32_t ia = indices[3 * t], ib = indices[3 * t + 1], ic = indices[3 * t + 2];
    if (ia >= uvs.size() || ib >= uvs.size() || ic >= uvs.size())
        return;
    // Texel centres sit on whole numbers in this space.
    auto toTexels = [&](Vec2 uv) { return Vec2(uv.x * w - 0.5f, uv.y * h - 0.5f); };
    Vec2 a = toTexels(uvs[ia]), b = toTexels(uvs[ib]), c = toTexels(uvs[ic]);
    auto edge = [](Vec2 p0, Vec2 p1, Vec2 p) {
        return (p1.x - p0.x) * (p.y - p0.y) - (p1.y - p0.y) * (p.x - p0.x);
    };
    float area = edge(a, b, c);
    if (!(std::abs(area) > 1e-8f))
        return;  // no UV area (or NaN UVs)
    if (area < 0) {
        std::swap(b, c);
        std::swap(ib, ic);
        area = -area;
    }
    float lab = glm::length(b - a), lbc = glm::length(c - b), lca = glm::length(a - c);
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}) - kSlack)));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}) - kSlack)));
    int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}) + kSlack)));
    int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}) + kSlack)));
    uint32_t tri[3] = {ia, ib, ic};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            Vec2 p(static_cast<float>(x), static_cast<float>(y));
            float ea = edge(b, c, p), eb = edge(c, a, p), ec = edge(a, b, p);
            // Each edge function over the edge's length is the distance to that edge.
            if (ea < -kSlack * lbc || eb < -kSlack * lca || ec < -kSlack * lab)
                continue;
            size_t texel = static_cast<size_t>(y) * w + x;
            if (owned[texel])
                continue;
            owned[texel] = 1;
            cover(static_cast<uint32_t>(texel), tri, Vec3(ea, eb, ec) / area);
        }
}

// Runs body over [cursor, end) until the deadline passes, checking the clock every `chunk`
// steps; body returns where the loop goes next (most loops: one on). True once at the end.
template <class Body>
bool RunUntil(size_t& cursor, size_t end, PaintSurface::Clock::time_point deadline, size_t chunk,
              Body&& body) {
    while (cursor < end) {
        for (size_t n = 0; n < chunk && cursor < end; ++n)
            cursor = body(cursor);
        if (cursor < end && PaintSurface::Clock::now() >= deadline)
            return false;
    }
    return true;
}

Texture::Rect Bound(const Texture::Rect& a, const Texture::Rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// Touching or overlapping: one rectangle around both wastes next to nothing.
bool Near(const Texture::Rect& a, const Texture::Rect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

}  // namespace

// ---- PaintSurface -------------------------------------------------------------------------
std::vector<uint8_t> PaintSurface::RasteriseCoverage(const std::vector<Vec2>& uvs,
                                                     const std::vector<uint32_t>& indices,
                                                     int width, int height) {
    std::vector<uint8_t> owned(static_cast<size_t>(width) * height, 0);
    if (uvs.empty())
        return owned;
    for (size_t t = 0; t < indices.size() / 3; ++t)
        RasteriseTriangle(uvs, indices, t, width, height, owned,
                          [](uint32_t, const uint32_t*, Vec3) {});
    return owned;
}

// The surface point of every covered texel, by texel: kept between builds, since a fresh
// buffer of this size costs the build thousands of page faults. A build takes it for its
// time and gives it back, so two builds at once never share it.
namespace {
struct TexelPoints {
    std::unique_ptr<Vec3[]> points;  // not cleared: only covered texels are read
    size_t size = 0;
};
TexelPoints& SpareTexelPoints() {
    static TexelPoints spare;
    return spare;
}

// The big arrays of the last surface that went away (the head of the level before): the
// next build fills them instead of faulting in fresh pages.
struct SpareArrays {
    std::vector<PaintSurface::BlockTexels> blocks;
    std::vector<PaintSurface::BlockPoints> blockPoints;
    std::vector<PaintSurface::BlockBalls> blockBalls;
    std::vector<uint32_t> order;
    std::vector<uint8_t> coverage;
};
SpareArrays& Spares() {
    static SpareArrays spares;
    return spares;
}
template <class T>
void KeepLarger(std::vector<T>& from, std::vector<T>& into) {
    if (from.capacity() > into.capacity())
        into.swap(from);
}
}  // namespace

// The part of a build that depends on the UVs alone: which triangle owns each texel, and where
// in it. Every head of the game shares one layout, so the last one is kept and a build from
// the same UVs only places its points.
struct PaintSurface::UvLayout {
    int width = 0, height = 0;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;
    std::vector<uint8_t> coverage;
    std::vector<uint32_t> triangle;  // of each covered texel: its first index in `indices`
    std::vector<Vec3> weights;       // and its barycentric weights

    bool Matches(const std::vector<Vec2>& u, const std::vector<uint32_t>& i, int w, int h) const {
        return width == w && height == h && uvs == u && indices == i;
    }
    void Start(std::vector<Vec2> u, std::vector<uint32_t> i, int w, int h) {
        width = w;
        height = h;
        uvs = std::move(u);
        indices = std::move(i);
        const size_t total = static_cast<size_t>(w) * h;
        coverage.assign(total, 0);
        triangle.resize(total);
        weights.resize(total);
    }
    void Rasterise(size_t t) {
        RasteriseTriangle(uvs, indices, t, width, height, coverage,
                          [&](uint32_t texel, const uint32_t*, Vec3 w) {
                              triangle[texel] = static_cast<uint32_t>(3 * t);
                              weights[texel] = w;
                          });
    }
};

namespace {
std::shared_ptr<const PaintSurface::UvLayout>& KeptLayout() {
    static std::shared_ptr<const PaintSurface::UvLayout> kept;
    return kept;
}
}  // namespace

// The build's working state between frames: the mesh's data as it was at the start, the
// surface points found so far and where each phase stands.
struct PaintSurface::Builder {
    enum class Phase { layout, points, groups, blocks, rects, finish };
    Phase phase = Phase::layout;
    bool entered = false;  // the phase's set-up has run
    bool worked = false;   // something was done in this slice
    size_t cursor = 0;
    int width = 0, height = 0;
    std::vector<Vec3> positions;
    std::shared_ptr<const UvLayout> layout;  // known already, or
    std::shared_ptr<UvLayout> newLayout;     // rasterised by this build

    TexelPoints texelPoints;
    Vec3* at = nullptr;  // the surface point of texel t, where covered
    Vec3 lo{INFINITY}, hi{-INFINITY};
    size_t covered = 0;
    size_t cells = 0;
    // The covered lanes of one aligned group of eight texels that sit in one cell.
    struct Proto {
        uint32_t cell, first, lanes;
    };
    std::vector<Proto> protos;
    std::vector<uint32_t> byCell;  // protos in cell order
    size_t ordered = 0;            // texels written to the surface's order so far

    Builder() : texelPoints(std::exchange(SpareTexelPoints(), TexelPoints{})) {}
    ~Builder() {
        if (texelPoints.size > SpareTexelPoints().size)
            SpareTexelPoints() = std::move(texelPoints);
    }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Vec3 perCell{1};  // cells per unit along each axis
    uint32_t CellOf(const PaintSurface& s, Vec3 p) const {
        Vec3 g = (p - s.gridMin_) * perCell;
        int c[3];
        for (int a = 0; a < 3; ++a)
            c[a] = std::clamp(static_cast<int>(g[a]), 0, s.dims_[a] - 1);
        return static_cast<uint32_t>(c[0] + s.dims_[0] * (c[1] + s.dims_[1] * c[2]));
    }
    // Runs the set-up of the phase once, then its loop until the deadline; false when the
    // deadline came first. `end` is read before the set-up runs.
    template <class Setup, class Body>
    bool Step(Phase p, Setup&& setup, size_t end, Clock::time_point deadline, size_t chunk,
              Body&& body) {
        if (phase != p)
            return true;
        if (!entered && worked && Clock::now() >= deadline)
            return false;  // the set-up waits for the next slice
        if (!entered) {
            setup();
            entered = true;
            cursor = 0;
        }
        worked = true;
        if (!RunUntil(cursor, end, deadline, chunk, body))
            return false;
        phase = static_cast<Phase>(static_cast<int>(p) + 1);
        entered = false;
        return true;
    }
    bool Advance(PaintSurface& s, Clock::time_point deadline);
};

PaintSurface::PaintSurface() = default;
PaintSurface::PaintSurface(PaintSurface&&) noexcept = default;
PaintSurface& PaintSurface::operator=(PaintSurface&&) noexcept = default;
PaintSurface::~PaintSurface() {
    SpareArrays& spare = Spares();
    KeepLarger(blocks_, spare.blocks);
    KeepLarger(blockPoints_, spare.blockPoints);
    KeepLarger(blockBalls_, spare.blockBalls);
    KeepLarger(order_, spare.order);
    KeepLarger(coverage_, spare.coverage);
}

void PaintSurface::Build(const Mesh& mesh, int width, int height) {
    BeginBuild(mesh, width, height);
    AdvanceBuild(Clock::time_point::max());
}

namespace {
std::vector<Vec2> UvsOf(const Mesh& mesh) {
    if (mesh.GetUVs().size() == mesh.GetPositions().size())
        return mesh.GetUVs();
    return {};  // nothing is covered
}
}  // namespace

void PaintSurface::PrepareLayout(const Mesh& mesh, int width, int height) {
    std::vector<uint32_t> indices = mesh.GetAllIndices();
    std::vector<Vec2> uvs = UvsOf(mesh);
    std::shared_ptr<const UvLayout>& kept = KeptLayout();
    if (kept == nullptr || !kept->Matches(uvs, indices, width, height)) {
        auto layout = std::make_shared<UvLayout>();
        layout->Start(std::move(uvs), std::move(indices), width, height);
        for (size_t t = 0; t < layout->indices.size() / 3; ++t)
            layout->Rasterise(t);
        kept = std::move(layout);
    }
    // The points' buffer and the surface's arrays too, their pages touched now rather than by
    // the first build: as many blocks as aligned eights with a covered texel, and a few more
    // for those split between cells.
    const size_t total = static_cast<size_t>(width) * height;
    if (SpareTexelPoints().size < total)
        SpareTexelPoints() = {std::make_unique<Vec3[]>(total), total};
    const std::vector<uint8_t>& cover = kept->coverage;
    size_t groups = 0, covered = 0;
    for (size_t first = 0; first < cover.size(); first += kLanes) {
        size_t lanes = 0;
        for (size_t k = first; k < std::min(cover.size(), first + kLanes); ++k)
            lanes += cover[k];
        groups += lanes != 0;
        covered += lanes;
    }
    const size_t blocks = groups + groups / 4;
    SpareArrays& spare = Spares();
    const auto touch = [](auto& v, size_t n) {
        if (v.capacity() >= n)
            return;
        v.resize(n);
        v.clear();
    };
    touch(spare.blocks, blocks);
    touch(spare.blockPoints, blocks);
    touch(spare.blockBalls, blocks / 4 + 1);
    touch(spare.order, covered);
    touch(spare.coverage, total);
}

void PaintSurface::BeginBuild(const Mesh& mesh, int width, int height) {
    builder_ = std::make_unique<Builder>();
    Builder& b = *builder_;
    b.width = width;
    b.height = height;
    b.positions = mesh.GetPositions();
    std::vector<uint32_t> indices = mesh.GetAllIndices();
    std::vector<Vec2> uvs = UvsOf(mesh);
    const std::shared_ptr<const UvLayout>& kept = KeptLayout();
    if (kept != nullptr && kept->Matches(uvs, indices, width, height)) {
        b.layout = kept;
    } else {
        b.newLayout = std::make_shared<UvLayout>();
        b.newLayout->Start(std::move(uvs), std::move(indices), width, height);
        b.layout = b.newLayout;
    }
    width_ = height_ = 0;  // not built until the last phase
    SpareArrays& spare = Spares();
    KeepLarger(spare.blocks, blocks_);
    KeepLarger(spare.blockPoints, blockPoints_);
    KeepLarger(spare.blockBalls, blockBalls_);
    KeepLarger(spare.order, order_);
    KeepLarger(spare.coverage, coverage_);
}

bool PaintSurface::BuiltFrom(const std::vector<Vec2>& uvs,
                             const std::vector<uint32_t>& indices) const {
    return layout_ != nullptr && IsBuilt() && layout_->uvs == uvs && layout_->indices == indices;
}

bool PaintSurface::AdvanceBuild(Clock::time_point deadline) {
    if (builder_ == nullptr)
        return IsBuilt();
    if (!builder_->Advance(*this, deadline))
        return false;
    width_ = builder_->width;
    height_ = builder_->height;
    layout_ = std::move(builder_->layout);
    builder_.reset();
    return true;
}

bool PaintSurface::Builder::Advance(PaintSurface& s, Clock::time_point deadline) {
    worked = false;
    const int w = width, h = height;
    const size_t total = static_cast<size_t>(w) * h;
    const auto none = [] {};
    // The texels each triangle owns (unless the layout is known), then their surface points.
    if (!Step(Phase::layout, none, newLayout ? newLayout->indices.size() / 3 : 0, deadline, 16,
              [&](size_t t) {
                  newLayout->Rasterise(t);
                  return t + 1;
              }))
        return false;
    if (newLayout != nullptr) {
        KeptLayout() = newLayout;
        newLayout = nullptr;
    }
    const UvLayout& uv = *layout;
    if (!Step(
            Phase::points,
            [&] {
                s.coverage_ = uv.coverage;
                // Left uninitialised, so its pages are first touched by the slices that
                // write them, not all at once here.
                if (texelPoints.size < total)
                    texelPoints = {std::unique_ptr<Vec3[]>(new Vec3[total]), total};
                at = texelPoints.points.get();
            },
            total, deadline, 4096 / kPointsRun,
            [&](size_t first) {
                // A run of texels with the bounds in locals: held in the builder, they were
                // loaded and stored again around every texel's point, which may alias them.
                const size_t last = std::min(total, first + kPointsRun);
                const Vec3* pos = positions.data();
                Vec3* points = at;
                Vec3 runLo = lo, runHi = hi;
                size_t runCovered = 0;
                for (size_t t = first; t < last; ++t) {
                    if (!uv.coverage[t])
                        continue;
                    const uint32_t* tri = &uv.indices[uv.triangle[t]];
                    const Vec3 bw = uv.weights[t];
                    const Vec3 p = pos[tri[0]] * bw.x + pos[tri[1]] * bw.y + pos[tri[2]] * bw.z;
                    points[t] = p;
                    ++runCovered;
                    runLo = glm::min(runLo, p);
                    runHi = glm::max(runHi, p);
                }
                lo = runLo;
                hi = runHi;
                covered += runCovered;
                return last;
            }))
        return false;

    // A grid of about 16 cells along the longest side: a cell holds a few hundred texels of
    // the game's 512 x 512 head, so the per-cell work (the walk, the counts, the changed
    // tiles) stays small next to painting its texels, and a brush a third of the head wide
    // is mostly cells wholly inside it. The covered texels of each aligned eight become one
    // block, in the cell of their middle; eight whose points lie apart (two charts side by
    // side in the atlas) are split by cell.
    if (!Step(
            Phase::groups,
            [&] {
                if (!(lo.x <= hi.x))
                    lo = hi = Vec3(0);  // nothing covered
                Vec3 size = glm::max(hi - lo, Vec3(1e-6f));
                float cell = std::max({size.x, size.y, size.z}) / 16.0f;
                for (int a = 0; a < 3; ++a)
                    s.dims_[a] = std::clamp(static_cast<int>(size[a] / cell) + 1, 1, 64);
                s.gridMin_ = lo;
                s.cellSize_ = size / Vec3(s.dims_[0], s.dims_[1], s.dims_[2]);
                s.cellSize_ = glm::max(s.cellSize_, Vec3(1e-6f));
                perCell = Vec3(1) / s.cellSize_;
                cells = static_cast<size_t>(s.dims_[0]) * s.dims_[1] * s.dims_[2];
            },
            (total + kLanes - 1) / kLanes, deadline, 1024,
            [&](size_t g) {
                const uint32_t first = static_cast<uint32_t>(g * kLanes);
                const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kLanes, total - first));
                uint32_t lanes = 0;
                Vec3 blo(INFINITY), bhi(-INFINITY);
                for (uint32_t k = 0; k < n; ++k)
                    if (s.coverage_[first + k]) {
                        lanes |= 1u << k;
                        blo = glm::min(blo, at[first + k]);
                        bhi = glm::max(bhi, at[first + k]);
                    }
                if (lanes == 0)
                    return g + 1;
                const Vec3 extent = bhi - blo;
                const float compact = std::min({s.cellSize_.x, s.cellSize_.y, s.cellSize_.z});
                if (std::max({extent.x, extent.y, extent.z}) <= compact) {
                    protos.push_back({CellOf(s, (blo + bhi) * 0.5f), first, lanes});
                    return g + 1;
                }
                // At most eight texels: one block per cell they fall in, rising by cell.
                uint32_t cellOf[kLanes];
                for (uint32_t k = 0; k < n; ++k)
                    if (lanes >> k & 1u)
                        cellOf[k] = CellOf(s, at[first + k]);
                while (lanes != 0) {
                    uint32_t low = UINT32_MAX;
                    for (uint32_t k = 0; k < n; ++k)
                        if (lanes >> k & 1u)
                            low = std::min(low, cellOf[k]);
                    uint32_t mine = 0;
                    for (uint32_t k = 0; k < n; ++k)
                        if ((lanes >> k & 1u) && cellOf[k] == low)
                            mine |= 1u << k;
                    protos.push_back({low, first, mine});
                    lanes &= ~mine;
                }
                return g + 1;
            }))
        return false;

    // Blocks in cell order, each with the sphere around its points. The arrays are sized in the
    // set-up and written by index: growing them block by block reloaded and checked their ends
    // at every texel, which cost the browser build most of this phase. Their storage is the
    // last build's, touched already.
    if (!Step(
            Phase::blocks,
            [&] {
                s.cellStart_.assign(cells + 1, 0);
                for (const Proto& p : protos)
                    ++s.cellStart_[p.cell + 1];
                for (size_t c = 0; c < cells; ++c)
                    s.cellStart_[c + 1] += s.cellStart_[c];
                std::vector<uint32_t> fill(s.cellStart_.begin(), s.cellStart_.end() - 1);
                byCell.resize(protos.size());
                for (uint32_t i = 0; i < protos.size(); ++i)
                    byCell[fill[protos[i].cell]++] = i;
                s.blocks_.resize(protos.size());
                s.blockPoints_.clear();
                s.blockPoints_.reserve(protos.size());
                s.blockBalls_.assign((protos.size() + 3) / 4, BlockBalls{});
                s.order_.resize(covered);  // each covered texel is in one block
                ordered = 0;
                s.cellLo_.assign(cells, Vec3(INFINITY));
                s.cellHi_.assign(cells, Vec3(-INFINITY));
                s.cellTexels_.assign(cells, 0);
            },
            protos.size(), deadline, 512,
            [&](size_t i) {
                // Cell order jumps about the texture: ask for the points a few blocks ahead
                // while this one is written.
                if (i + 8 < byCell.size()) {
                    const Vec3* ahead = &at[protos[byCell[i + 8]].first];
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(ahead + 5);
                }
                const Proto& p = protos[byCell[i]];
                const uint32_t block = static_cast<uint32_t>(i);
                s.blocks_[block] = {p.first, p.lanes};
                BlockPoints& b = s.blockPoints_.emplace_back(BlockPoints{});
                Vec3 blo(INFINITY), bhi(-INFINITY);
                uint32_t* order = s.order_.data() + ordered;
                uint32_t n = 0;
                for (uint32_t k = 0; k < kLanes; ++k) {
                    if (!(p.lanes >> k & 1u))
                        continue;
                    const Vec3 pt = at[p.first + k];
                    b.x[k] = pt.x;
                    b.y[k] = pt.y;
                    b.z[k] = pt.z;
                    blo = glm::min(blo, pt);
                    bhi = glm::max(bhi, pt);
                    order[n++] = block * kLanes + k;
                }
                ordered += n;
                s.cellTexels_[p.cell] += n;
                s.cellLo_[p.cell] = glm::min(s.cellLo_[p.cell], blo);
                s.cellHi_[p.cell] = glm::max(s.cellHi_[p.cell], bhi);
                const Vec3 mid = (blo + bhi) * 0.5f;
                // The farthest point's squared distance, then one root: a root keeps the order
                // of what it is taken of, so this is the largest of the distances.
                float far2 = 0;
                for (uint32_t k = 0; k < kLanes; ++k)
                    if (p.lanes >> k & 1u) {
                        const Vec3 d = Vec3(b.x[k], b.y[k], b.z[k]) - mid;
                        far2 = std::max(far2, glm::dot(d, d));
                    }
                const float reach = std::sqrt(far2);
                BlockBalls& ball = s.blockBalls_[block / 4];
                ball.x[block % 4] = mid.x;
                ball.y[block % 4] = mid.y;
                ball.z[block % 4] = mid.z;
                ball.r[block % 4] = reach;
                return i + 1;
            }))
        return false;

    // Each cell's texels as a few rectangles: a cell at a seam holds texels of charts far apart
    // in the atlas, and one rectangle around both would mark the texture between them changed.
    if (!Step(
            Phase::rects,
            [&] {
                KELVARA_ASSERT(ordered == s.order_.size(), "a covered texel outside the blocks");
                protos = {};
                byCell = {};
                s.cellBall_.assign(cells, glm::vec4(0));
                for (size_t c = 0; c < cells; ++c)
                    if (s.cellTexels_[c] != 0)
                        s.cellBall_[c] = glm::vec4((s.cellLo_[c] + s.cellHi_[c]) * 0.5f,
                                                   0.5f * glm::length(s.cellHi_[c] - s.cellLo_[c]));
                s.cellRectStart_.assign(cells + 1, 0);
                s.cellRects_.clear();
            },
            cells, deadline, 256,
            [&](size_t c) {
                Texture::Rect local[kCellRects];
                int n = 0;
                auto add = [&](Texture::Rect r) {
                    for (;;) {
                        int hit = -1;
                        for (int i = 0; i < n && hit < 0; ++i)
                            if (Near(local[i], r))
                                hit = i;
                        if (hit < 0 && n < kCellRects) {
                            local[n++] = r;
                            return;
                        }
                        if (hit < 0) {
                            size_t best = SIZE_MAX;
                            for (int i = 0; i < n; ++i)
                                if (size_t waste = Bound(local[i], r).Area(); waste < best) {
                                    best = waste;
                                    hit = i;
                                }
                        }
                        r = Bound(local[hit], r);
                        local[hit] = local[--n];
                    }
                };
                for (uint32_t b = s.cellStart_[c]; b < s.cellStart_[c + 1]; ++b) {
                    // A block is one aligned run of texels; it may wrap into the next row.
                    Texture::Rect run{};
                    for (uint32_t k = 0; k < kLanes; ++k) {
                        if (!(s.blocks_[b].lanes >> k & 1u))
                            continue;
                        uint32_t t = s.blocks_[b].first + k;
                        int x = static_cast<int>(t % w), y = static_cast<int>(t / w);
                        if (!run.IsEmpty() && run.y0 == y) {
                            run.x1 = x + 1;
                            continue;
                        }
                        if (!run.IsEmpty())
                            add(run);
                        run = {x, y, x + 1, y + 1};
                    }
                    if (!run.IsEmpty())
                        add(run);
                }
                s.cellRects_.insert(s.cellRects_.end(), local, local + n);
                s.cellRectStart_[c + 1] = static_cast<uint32_t>(s.cellRects_.size());
                return c + 1;
            }))
        return false;

    // The cells that hold texels, row by row: a stamp walks only those, not the empty space
    // inside and around the head.
    const size_t rows = static_cast<size_t>(s.dims_[1]) * s.dims_[2];
    s.rowStart_.assign(rows + 1, 0);
    s.rowX_.clear();
    for (size_t row = 0; row < rows; ++row) {
        for (int x = 0; x < s.dims_[0]; ++x) {
            size_t c = x + s.dims_[0] * row;
            if (s.cellStart_[c] != s.cellStart_[c + 1])
                s.rowX_.push_back(static_cast<uint16_t>(x));
        }
        s.rowStart_[row + 1] = static_cast<uint32_t>(s.rowX_.size());
    }

    s.cellTail_.assign(cells, 0);
    s.maxCellBlocks_ = 0;
    for (size_t c = 0; c < cells; ++c) {
        s.maxCellBlocks_ =
            std::max<size_t>(s.maxCellBlocks_, s.cellStart_[c + 1] - s.cellStart_[c]);
        for (uint32_t b = s.cellStart_[c]; b < s.cellStart_[c + 1]; ++b)
            if (s.blocks_[b].first + kLanes > total)
                s.cellTail_[c] = 1;
    }

    // How far a cell's points stick out of its grid cell, so a stamp looks that much wider.
    s.reach_ = Vec3(0);
    for (int z = 0; z < s.dims_[2]; ++z)
        for (int y = 0; y < s.dims_[1]; ++y)
            for (int x = 0; x < s.dims_[0]; ++x) {
                size_t c = x + s.dims_[0] * (y + static_cast<size_t>(s.dims_[1]) * z);
                if (s.cellStart_[c] == s.cellStart_[c + 1])
                    continue;
                Vec3 gmin = s.gridMin_ + Vec3(x, y, z) * s.cellSize_;
                s.reach_ = glm::max(
                    s.reach_, glm::max(gmin - s.cellLo_[c], s.cellHi_[c] - (gmin + s.cellSize_)));
            }
    phase = Phase::finish;
    return true;
}

}  // namespace Kelvara
