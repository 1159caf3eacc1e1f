// The paint surface: which texels of the head's texture each triangle owns, and the grid
// of cells a stamp walks.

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

namespace {

constexpr float kSlack = 0.5f;  // texels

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

// The build's working state between frames: the mesh's data as it was at the start, the
// texels found so far and where each phase stands.
struct PaintSurface::Builder {
    enum class Phase {
        raster,
        bounds,
        rowCount,
        byRow,
        rows,
        runs,
        blocks,
        rects,
        spheres,
        order,
        finish,
    };
    Phase phase = Phase::raster;
    bool entered = false;  // the phase's set-up has run
    size_t cursor = 0;
    int width = 0, height = 0;
    std::vector<Vec3> positions;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;
    bool hasUvs = false;

    std::vector<Vec3> points;
    std::vector<uint32_t> texels;
    Vec3 lo{0}, hi{0};
    size_t cells = 0;
    std::vector<uint32_t> rowStart, fill, byRow, atX, sorted;
    std::vector<Vec3> orderedPoints;
    std::vector<uint32_t> orderedTexels;
    size_t next = 0;
    // Runs of the same aligned eight texels become one block, in the cell of their middle.
    struct Proto {
        uint32_t cell, begin, end;  // texels sorted[begin, end)
    };
    std::vector<Proto> protos;

    uint32_t CellOf(const PaintSurface& s, Vec3 p) const {
        Vec3 g = (p - s.gridMin_) / s.cellSize_;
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
        if (!entered) {
            setup();
            entered = true;
            cursor = 0;
        }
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
PaintSurface::~PaintSurface() = default;

void PaintSurface::Build(const Mesh& mesh, int width, int height) {
    BeginBuild(mesh, width, height);
    AdvanceBuild(Clock::time_point::max());
}

void PaintSurface::BeginBuild(const Mesh& mesh, int width, int height) {
    builder_ = std::make_unique<Builder>();
    Builder& b = *builder_;
    b.width = width;
    b.height = height;
    b.positions = mesh.GetPositions();
    b.indices = mesh.GetAllIndices();
    b.hasUvs = mesh.GetUVs().size() == b.positions.size();
    if (b.hasUvs)
        b.uvs = mesh.GetUVs();
    width_ = height_ = 0;  // not built until the last phase
}

bool PaintSurface::AdvanceBuild(Clock::time_point deadline) {
    if (builder_ == nullptr)
        return IsBuilt();
    if (!builder_->Advance(*this, deadline))
        return false;
    width_ = builder_->width;
    height_ = builder_->height;
    uvs_ = std::move(builder_->uvs);
    indices_ = std::move(builder_->indices);
    builder_.reset();
    return true;
}

bool PaintSurface::Builder::Advance(PaintSurface& s, Clock::time_point deadline) {
    const int w = width, h = height;
    const auto one = [](auto&&...) {};
    // The texels each triangle owns, with their surface points.
    if (!Step(
            Phase::raster,
            [&] {
                s.coverage_.assign(static_cast<size_t>(w) * h, 0);
                points.reserve(static_cast<size_t>(w) * h);
                texels.reserve(static_cast<size_t>(w) * h);
            },
            hasUvs ? indices.size() / 3 : 0, deadline, 16,
            [&](size_t t) {
                RasteriseTriangle(uvs, indices, t, w, h, s.coverage_,
                                  [&](uint32_t texel, const uint32_t* tri, Vec3 bw) {
                                      const Vec3 p = positions[tri[0]] * bw.x +
                                                     positions[tri[1]] * bw.y +
                                                     positions[tri[2]] * bw.z;
                                      points.push_back(p);
                                      texels.push_back(texel);
                                  });
                return t + 1;
            }))
        return false;

    // A grid of about 32 cells along the longest side: a brush a quarter of the head wide
    // visits a few hundred non-empty cells.
    if (!Step(
            Phase::bounds,
            [&] {
                if (!points.empty())
                    lo = hi = points[0];
            },
            points.size(), deadline, 4096,
            [&](size_t i) {
                lo = glm::min(lo, points[i]);
                hi = glm::max(hi, points[i]);
                return i + 1;
            }))
        return false;

    // Texels in texture order: rows by counting, then each row by x (each texel is there once).
    if (!Step(
            Phase::rowCount,
            [&] {
                Vec3 size = glm::max(hi - lo, Vec3(1e-6f));
                float cell = std::max({size.x, size.y, size.z}) / 32.0f;
                for (int a = 0; a < 3; ++a)
                    s.dims_[a] = std::clamp(static_cast<int>(size[a] / cell) + 1, 1, 64);
                s.gridMin_ = lo;
                s.cellSize_ = size / Vec3(s.dims_[0], s.dims_[1], s.dims_[2]);
                s.cellSize_ = glm::max(s.cellSize_, Vec3(1e-6f));
                cells = static_cast<size_t>(s.dims_[0]) * s.dims_[1] * s.dims_[2];
                rowStart.assign(static_cast<size_t>(h) + 1, 0);
            },
            texels.size(), deadline, 4096,
            [&](size_t i) {
                ++rowStart[texels[i] / w + 1];
                return i + 1;
            }))
        return false;
    if (!Step(
            Phase::byRow,
            [&] {
                for (int y = 0; y < h; ++y)
                    rowStart[y + 1] += rowStart[y];
                fill.assign(rowStart.begin(), rowStart.end() - 1);
                byRow.resize(texels.size());
            },
            texels.size(), deadline, 4096,
            [&](size_t i) {
                byRow[fill[texels[i] / w]++] = static_cast<uint32_t>(i);
                return i + 1;
            }))
        return false;
    if (!Step(
            Phase::rows,
            [&] {
                atX.assign(static_cast<size_t>(w), UINT32_MAX);
                orderedPoints.resize(points.size());
                orderedTexels.resize(texels.size());
                next = 0;
            },
            static_cast<size_t>(h), deadline, 8,
            [&](size_t y) {
                for (uint32_t j = rowStart[y]; j < rowStart[y + 1]; ++j)
                    atX[texels[byRow[j]] % w] = byRow[j];
                if (rowStart[y] == rowStart[y + 1])
                    return y + 1;
                for (int x = 0; x < w; ++x)
                    if (atX[x] != UINT32_MAX) {
                        orderedPoints[next] = points[atX[x]];
                        orderedTexels[next++] = texels[atX[x]];
                        atX[x] = UINT32_MAX;
                    }
                return y + 1;
            }))
        return false;

    // Runs of the same aligned eight texels become one block, in the cell of their middle. A
    // run whose points lie apart (two charts side by side in the atlas) is split by cell.
    if (!Step(
            Phase::runs,
            [&] {
                points = std::move(orderedPoints);
                texels = std::move(orderedTexels);
                sorted.resize(points.size());
                for (uint32_t i = 0; i < sorted.size(); ++i)
                    sorted[i] = i;
                rowStart = {};
                fill = {};
                byRow = {};
                atX = {};
            },
            texels.size(), deadline, 1024,  // as many as sorted will hold
            [&](size_t r) {
                const float compact = std::min({s.cellSize_.x, s.cellSize_.y, s.cellSize_.z});
                size_t e = r + 1;
                while (e < sorted.size() &&
                       texels[sorted[e]] / kLanes == texels[sorted[r]] / kLanes)
                    ++e;
                Vec3 blo = points[sorted[r]], bhi = blo;
                for (size_t k = r + 1; k < e; ++k) {
                    blo = glm::min(blo, points[sorted[k]]);
                    bhi = glm::max(bhi, points[sorted[k]]);
                }
                Vec3 extent = bhi - blo;
                if (std::max({extent.x, extent.y, extent.z}) <= compact) {
                    protos.push_back({CellOf(s, (blo + bhi) * 0.5f), static_cast<uint32_t>(r),
                                      static_cast<uint32_t>(e)});
                } else {
                    // At most eight texels: regroup by cell in place.
                    std::stable_sort(sorted.begin() + r, sorted.begin() + e,
                                     [&](uint32_t i, uint32_t j) {
                                         return CellOf(s, points[i]) < CellOf(s, points[j]);
                                     });
                    for (size_t k = r; k < e;) {
                        size_t m = k + 1;
                        uint32_t c = CellOf(s, points[sorted[k]]);
                        while (m < e && CellOf(s, points[sorted[m]]) == c)
                            ++m;
                        protos.push_back({c, static_cast<uint32_t>(k), static_cast<uint32_t>(m)});
                        k = m;
                    }
                }
                return e;
            }))
        return false;

    // Blocks in cell order.
    if (!Step(
            Phase::blocks,
            [&] {
                s.cellStart_.assign(cells + 1, 0);
                for (const Proto& p : protos)
                    ++s.cellStart_[p.cell + 1];
                for (size_t c = 0; c < cells; ++c)
                    s.cellStart_[c + 1] += s.cellStart_[c];
                fill.assign(s.cellStart_.begin(), s.cellStart_.end() - 1);
                s.blocks_.assign(protos.size(), BlockTexels{0, 0});
                s.blockPoints_.assign(protos.size(), BlockPoints{});
                s.order_.clear();
                s.order_.reserve(points.size());
                s.cellLo_.assign(cells, Vec3(INFINITY));
                s.cellHi_.assign(cells, Vec3(-INFINITY));
                s.cellTexels_.assign(cells, 0);
                for (const Proto& p : protos)
                    s.cellTexels_[p.cell] += p.end - p.begin;
            },
            protos.size(), deadline, 512,
            [&](size_t i) {
                const Proto& p = protos[i];
                uint32_t at = fill[p.cell]++;
                BlockPoints& b = s.blockPoints_[at];
                uint32_t first = texels[sorted[p.begin]] / kLanes * kLanes;
                s.blocks_[at].first = first;
                for (uint32_t k = p.begin; k < p.end; ++k) {
                    uint32_t t = texels[sorted[k]];
                    Vec3 pt = points[sorted[k]];
                    size_t lane = t - first;
                    b.x[lane] = pt.x;
                    b.y[lane] = pt.y;
                    b.z[lane] = pt.z;
                    s.blocks_[at].lanes |= 1u << lane;
                    s.cellLo_[p.cell] = glm::min(s.cellLo_[p.cell], pt);
                    s.cellHi_[p.cell] = glm::max(s.cellHi_[p.cell], pt);
                }
                return i + 1;
            }))
        return false;

    // Each cell's texels as a few rectangles: a cell at a seam holds texels of charts far apart
    // in the atlas, and one rectangle around both would mark the texture between them changed.
    if (!Step(
            Phase::rects,
            [&] {
                points = {};
                texels = {};
                sorted = {};
                protos = {};
                fill = {};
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

    if (!Step(
            Phase::spheres, [&] { s.blockSphere_.assign(s.blocks_.size(), glm::vec4(0)); },
            s.blocks_.size(), deadline, 1024,
            [&](size_t at) {
                Vec3 blo(INFINITY), bhi(-INFINITY);
                const BlockPoints& b = s.blockPoints_[at];
                for (int k = 0; k < kLanes; ++k)
                    if (s.blocks_[at].lanes >> k & 1u) {
                        blo = glm::min(blo, Vec3(b.x[k], b.y[k], b.z[k]));
                        bhi = glm::max(bhi, Vec3(b.x[k], b.y[k], b.z[k]));
                    }
                Vec3 mid = (blo + bhi) * 0.5f;
                float reach = 0;
                for (int k = 0; k < kLanes; ++k)
                    if (s.blocks_[at].lanes >> k & 1u)
                        reach = std::max(reach, glm::distance(mid, Vec3(b.x[k], b.y[k], b.z[k])));
                s.blockSphere_[at] = glm::vec4(mid, reach);
                return at + 1;
            }))
        return false;
    if (!Step(Phase::order, one, s.blocks_.size(), deadline, 4096, [&](size_t at) {
            for (uint32_t k = 0; k < kLanes; ++k)
                if (s.blocks_[at].lanes >> k & 1u)
                    s.order_.push_back(static_cast<uint32_t>(at) * kLanes + k);
            return at + 1;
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

    size_t total = static_cast<size_t>(w) * h;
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
