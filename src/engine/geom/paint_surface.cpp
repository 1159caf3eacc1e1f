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

// Calls cover(texel, triangle start, barycentric) for each texel a triangle reaches first.
template <class Cover>
void Rasterise(const std::vector<Vec2>& uvs, const std::vector<uint32_t>& indices, int w, int h,
               std::vector<uint8_t>& owned, Cover&& cover) {
    owned.assign(static_cast<size_t>(w) * h, 0);
    if (uvs.empty())
        return;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t ia = indices[t], ib = indices[t + 1], ic = indices[t + 2];
        if (ia >= uvs.size() || ib >= uvs.size() || ic >= uvs.size())
            continue;
        // Texel centres sit on whole numbers in this space.
        auto toTexels = [&](Vec2 uv) { return Vec2(uv.x * w - 0.5f, uv.y * h - 0.5f); };
        Vec2 a = toTexels(uvs[ia]), b = toTexels(uvs[ib]), c = toTexels(uvs[ic]);
        auto edge = [](Vec2 p0, Vec2 p1, Vec2 p) {
            return (p1.x - p0.x) * (p.y - p0.y) - (p1.y - p0.y) * (p.x - p0.x);
        };
        float area = edge(a, b, c);
        if (!(std::abs(area) > 1e-8f))
            continue;  // no UV area (or NaN UVs)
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
    std::vector<uint8_t> owned;
    Rasterise(uvs, indices, width, height, owned, [](uint32_t, const uint32_t*, Vec3) {});
    return owned;
}

void PaintSurface::Build(const Mesh& mesh, int width, int height) {
    width_ = width;
    height_ = height;
    const std::vector<Vec3>& pos = mesh.GetPositions();
    std::vector<Vec3> points;
    std::vector<uint32_t> texels;
    if (mesh.GetUVs().size() == pos.size()) {
        Rasterise(mesh.GetUVs(), mesh.GetAllIndices(), width, height, coverage_,
                  [&](uint32_t texel, const uint32_t* tri, Vec3 w) {
                      Vec3 p = pos[tri[0]] * w.x + pos[tri[1]] * w.y + pos[tri[2]] * w.z;
                      points.push_back(p);
                      texels.push_back(texel);
                  });
    } else {
        coverage_.assign(static_cast<size_t>(width) * height, 0);
    }

    // A grid of about 16 cells along the longest side: a cell holds a few hundred texels of
    // the game's 512 x 512 head, so the per-cell work (the walk, the counts, the changed
    // tiles) stays small next to painting its texels, and a brush a third of the head wide
    // is mostly cells wholly inside it.
    Vec3 lo(0), hi(0);
    if (!points.empty())
        lo = hi = points[0];
    for (Vec3 p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    Vec3 size = glm::max(hi - lo, Vec3(1e-6f));
    float cell = std::max({size.x, size.y, size.z}) / 16.0f;
    for (int a = 0; a < 3; ++a)
        dims_[a] = std::clamp(static_cast<int>(size[a] / cell) + 1, 1, 64);
    gridMin_ = lo;
    cellSize_ = size / Vec3(dims_[0], dims_[1], dims_[2]);
    cellSize_ = glm::max(cellSize_, Vec3(1e-6f));
    size_t cells = static_cast<size_t>(dims_[0]) * dims_[1] * dims_[2];
    auto cellOf = [&](Vec3 p) {
        Vec3 g = (p - gridMin_) / cellSize_;
        int c[3];
        for (int a = 0; a < 3; ++a)
            c[a] = std::clamp(static_cast<int>(g[a]), 0, dims_[a] - 1);
        return static_cast<uint32_t>(c[0] + dims_[0] * (c[1] + dims_[1] * c[2]));
    };

    // Texels in texture order: rows by counting, then each row by x (each texel is there once).
    std::vector<uint32_t> sorted(points.size());
    {
        std::vector<uint32_t> rowStart(static_cast<size_t>(height) + 1, 0);
        for (uint32_t t : texels)
            ++rowStart[t / width + 1];
        for (int y = 0; y < height; ++y)
            rowStart[y + 1] += rowStart[y];
        std::vector<uint32_t> fill(rowStart.begin(), rowStart.end() - 1), byRow(texels.size());
        for (uint32_t i = 0; i < texels.size(); ++i)
            byRow[fill[texels[i] / width]++] = i;
        std::vector<uint32_t> atX(static_cast<size_t>(width), UINT32_MAX);
        std::vector<Vec3> orderedPoints(points.size());
        std::vector<uint32_t> orderedTexels(texels.size());
        size_t next = 0;
        for (int y = 0; y < height; ++y) {
            for (uint32_t j = rowStart[y]; j < rowStart[y + 1]; ++j)
                atX[texels[byRow[j]] % width] = byRow[j];
            if (rowStart[y] == rowStart[y + 1])
                continue;
            for (int x = 0; x < width; ++x)
                if (atX[x] != UINT32_MAX) {
                    orderedPoints[next] = points[atX[x]];
                    orderedTexels[next++] = texels[atX[x]];
                    atX[x] = UINT32_MAX;
                }
        }
        points = std::move(orderedPoints);
        texels = std::move(orderedTexels);
        for (uint32_t i = 0; i < sorted.size(); ++i)
            sorted[i] = i;
    }

    // Runs of the same aligned eight texels become one block, in the cell of their middle. A
    // run whose points lie apart (two charts side by side in the atlas) is split by cell.
    struct Proto {
        uint32_t cell, begin, end;  // texels sorted[begin, end)
    };
    std::vector<Proto> protos;
    std::vector<uint32_t> split;  // sorted positions regrouped by cell, for split runs
    split.reserve(points.size());
    float compact = std::min({cellSize_.x, cellSize_.y, cellSize_.z});
    for (size_t r = 0; r < sorted.size();) {
        size_t e = r + 1;
        while (e < sorted.size() && texels[sorted[e]] / kLanes == texels[sorted[r]] / kLanes)
            ++e;
        Vec3 blo = points[sorted[r]], bhi = blo;
        for (size_t k = r + 1; k < e; ++k) {
            blo = glm::min(blo, points[sorted[k]]);
            bhi = glm::max(bhi, points[sorted[k]]);
        }
        Vec3 extent = bhi - blo;
        if (std::max({extent.x, extent.y, extent.z}) <= compact) {
            protos.push_back(
                {cellOf((blo + bhi) * 0.5f), static_cast<uint32_t>(r), static_cast<uint32_t>(e)});
        } else {
            // At most eight texels: regroup by cell in place.
            std::stable_sort(sorted.begin() + r, sorted.begin() + e, [&](uint32_t i, uint32_t j) {
                return cellOf(points[i]) < cellOf(points[j]);
            });
            for (size_t k = r; k < e;) {
                size_t m = k + 1;
                uint32_t c = cellOf(points[sorted[k]]);
                while (m < e && cellOf(points[sorted[m]]) == c)
                    ++m;
                protos.push_back({c, static_cast<uint32_t>(k), static_cast<uint32_t>(m)});
                k = m;
            }
        }
        r = e;
    }

    // Blocks in cell order.
    cellStart_.assign(cells + 1, 0);
    for (const Proto& p : protos)
        ++cellStart_[p.cell + 1];
    for (size_t c = 0; c < cells; ++c)
        cellStart_[c + 1] += cellStart_[c];
    std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    blocks_.assign(protos.size(), BlockTexels{0, 0});
    blockPoints_.assign(protos.size(), BlockPoints{});
    order_.clear();
    order_.reserve(points.size());
    cellLo_.assign(cells, Vec3(0));
    cellHi_.assign(cells, Vec3(0));
    for (size_t c = 0; c < cells; ++c) {
        cellLo_[c] = Vec3(INFINITY);
        cellHi_[c] = Vec3(-INFINITY);
    }
    cellTexels_.assign(cells, 0);
    for (const Proto& p : protos)
        cellTexels_[p.cell] += p.end - p.begin;
    for (size_t i = 0; i < protos.size(); ++i) {
        const Proto& p = protos[i];
        uint32_t at = fill[p.cell]++;
        BlockPoints& b = blockPoints_[at];
        uint32_t first = texels[sorted[p.begin]] / kLanes * kLanes;
        blocks_[at].first = first;
        for (uint32_t k = p.begin; k < p.end; ++k) {
            uint32_t t = texels[sorted[k]];
            Vec3 pt = points[sorted[k]];
            size_t lane = t - first;
            b.x[lane] = pt.x;
            b.y[lane] = pt.y;
            b.z[lane] = pt.z;
            blocks_[at].lanes |= 1u << lane;
            cellLo_[p.cell] = glm::min(cellLo_[p.cell], pt);
            cellHi_[p.cell] = glm::max(cellHi_[p.cell], pt);
        }
    }
    cellBall_.assign(cells, glm::vec4(0));
    for (size_t c = 0; c < cells; ++c)
        if (cellTexels_[c] != 0)
            cellBall_[c] = glm::vec4((cellLo_[c] + cellHi_[c]) * 0.5f,
                                     0.5f * glm::length(cellHi_[c] - cellLo_[c]));
    // Each cell's texels as a few rectangles: a cell at a seam holds texels of charts far apart
    // in the atlas, and one rectangle around both would mark the texture between them changed.
    cellRectStart_.assign(cells + 1, 0);
    cellRects_.clear();
    for (size_t c = 0; c < cells; ++c) {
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
        for (uint32_t b = cellStart_[c]; b < cellStart_[c + 1]; ++b) {
            // A block is one aligned run of texels; it may wrap into the next row.
            Texture::Rect run{};
            for (uint32_t k = 0; k < kLanes; ++k) {
                if (!(blocks_[b].lanes >> k & 1u))
                    continue;
                uint32_t t = blocks_[b].first + k;
                int x = static_cast<int>(t % width), y = static_cast<int>(t / width);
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
        cellRects_.insert(cellRects_.end(), local, local + n);
        cellRectStart_[c + 1] = static_cast<uint32_t>(cellRects_.size());
    }

    blockSphere_.assign(blocks_.size(), glm::vec4(0));
    for (size_t at = 0; at < blocks_.size(); ++at) {
        Vec3 blo(INFINITY), bhi(-INFINITY);
        const BlockPoints& b = blockPoints_[at];
        for (int k = 0; k < kLanes; ++k)
            if (blocks_[at].lanes >> k & 1u) {
                blo = glm::min(blo, Vec3(b.x[k], b.y[k], b.z[k]));
                bhi = glm::max(bhi, Vec3(b.x[k], b.y[k], b.z[k]));
            }
        Vec3 mid = (blo + bhi) * 0.5f;
        float reach = 0;
        for (int k = 0; k < kLanes; ++k)
            if (blocks_[at].lanes >> k & 1u)
                reach = std::max(reach, glm::distance(mid, Vec3(b.x[k], b.y[k], b.z[k])));
        blockSphere_[at] = glm::vec4(mid, reach);
    }
    for (uint32_t at = 0; at < blocks_.size(); ++at)
        for (uint32_t k = 0; k < kLanes; ++k)
            if (blocks_[at].lanes >> k & 1u)
                order_.push_back(at * kLanes + k);

    // The cells that hold texels, row by row: a stamp walks only those, not the empty space
    // inside and around the head.
    const size_t rows = static_cast<size_t>(dims_[1]) * dims_[2];
    rowStart_.assign(rows + 1, 0);
    rowX_.clear();
    for (size_t row = 0; row < rows; ++row) {
        for (int x = 0; x < dims_[0]; ++x) {
            size_t c = x + dims_[0] * row;
            if (cellStart_[c] != cellStart_[c + 1])
                rowX_.push_back(static_cast<uint16_t>(x));
        }
        rowStart_[row + 1] = static_cast<uint32_t>(rowX_.size());
    }

    size_t total = static_cast<size_t>(width) * height;
    cellTail_.assign(cells, 0);
    maxCellBlocks_ = 0;
    for (size_t c = 0; c < cells; ++c) {
        maxCellBlocks_ = std::max<size_t>(maxCellBlocks_, cellStart_[c + 1] - cellStart_[c]);
        for (uint32_t b = cellStart_[c]; b < cellStart_[c + 1]; ++b)
            if (blocks_[b].first + kLanes > total)
                cellTail_[c] = 1;
    }

    // How far a cell's points stick out of its grid cell, so a stamp looks that much wider.
    reach_ = Vec3(0);
    for (int z = 0; z < dims_[2]; ++z)
        for (int y = 0; y < dims_[1]; ++y)
            for (int x = 0; x < dims_[0]; ++x) {
                size_t c = x + dims_[0] * (y + static_cast<size_t>(dims_[1]) * z);
                if (cellStart_[c] == cellStart_[c + 1])
                    continue;
                Vec3 gmin = gridMin_ + Vec3(x, y, z) * cellSize_;
                reach_ =
                    glm::max(reach_, glm::max(gmin - cellLo_[c], cellHi_[c] - (gmin + cellSize_)));
            }
}

}  // namespace Kelvara
