/*
 * Paints spheres onto the textures of meshes and keeps count of how much has been painted.
 * PaintSurface::Build turns a mesh's UV layout into texels with object-space positions, grouped
 * into small blocks within the cells of a grid. Paintable::Stamp then visits the cells a stroke
 * reaches, writes pixels, marks changed tiles and tells its counters which texels crossed the
 * clear colour. Counters therefore count from scratch only after a change of mesh, size or mask.
 * Enabled paintables and counters sit in two global lists, through which PaintService reaches
 * them, and PaintBrush feeds strokes to that service.
 */
#include "engine/geom/paint.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/log.h"
#include "engine/geom/material.h"

namespace Kelvara {

namespace {
// Plain pointers that own nothing. Components enter on enable and leave on disable, and again in
// their destructors, so no entry outlives its component.
std::vector<Paintable*> gPaintables;
std::vector<PaintCounter*> gCounters;

template <class T>
void Unregister(std::vector<T*>& list, T* item) {
    // Removing an item that is not listed does nothing, so disable and destructor may both call
    // this.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
template <class T>
void Register(std::vector<T*>& list, T* item) {
    // Registering twice keeps one entry; a second one would paint or count the same component
    // twice.
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// Texels whose centre lies up to this far outside a triangle still belong to it, so the rims of UV
// charts are painted as well.
constexpr float kSlack = 0.5f;  // texels

// Calls cover(texel, triangle start, barycentric) for each texel a triangle reaches first.
template <class Cover>
void Rasterise(const std::vector<Vec2>& uvs, const std::vector<uint32_t>& indices, int w, int h,
               std::vector<uint8_t>& owned, Cover&& cover) {
    // One flag per texel. The first triangle to reach a texel keeps it, so where UVs overlap the
    // order of the indices decides.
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
        // Twice the signed area in texels, with its sign telling the winding.
        float area = edge(a, b, c);
        if (!(std::abs(area) > 1e-8f))
            continue;  // no UV area (or NaN UVs)
        // Turned to positive winding, so that inside means positive for all three edges. The
        // indices swap along with the points, or the weights would go to the wrong vertices.
        if (area < 0) {
            std::swap(b, c);
            std::swap(ib, ic);
            area = -area;
        }
        float lab = glm::length(b - a), lbc = glm::length(c - b), lca = glm::length(a - c);
        // The box is clipped to the texture, so of a triangle with UVs outside 0..1 only the part
        // over the texture counts.
        int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}) - kSlack)));
        int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}) - kSlack)));
        int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}) + kSlack)));
        int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}) + kSlack)));
        uint32_t tri[3] = {ia, ib, ic};
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                Vec2 p(static_cast<float>(x), static_cast<float>(y));
                // Each value belongs to the corner opposite its edge, and the three add up to
                // `area`, so dividing by it gives the weights.
                float ea = edge(b, c, p), eb = edge(c, a, p), ec = edge(a, b, p);
                // Each edge function over the edge's length is the distance to that edge.
                if (ea < -kSlack * lbc || eb < -kSlack * lca || ec < -kSlack * lab)
                    continue;
                size_t texel = static_cast<size_t>(y) * w + x;
                if (owned[texel])
                    continue;
                owned[texel] = 1;
                // In the rim outside the triangle a weight is slightly negative, so the position
                // continues in the triangle's plane.
                cover(static_cast<uint32_t>(texel), tri, Vec3(ea, eb, ec) / area);
            }
    }
}

Texture::Rect Bound(const Texture::Rect& a, const Texture::Rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// Touching or overlapping: one rectangle around both wastes next to nothing.
bool Near(const Texture::Rect& a, const Texture::Rect& b) {
    // x1 and y1 are exclusive, so 0..4 and 4..8 touch and count as near.
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Clamps both sizes in place and returns false when it had to change one.
bool ValidSize(int& w, int& h, const std::string& who) {
    int cw = std::clamp(w, 1, Texture::kMaxSize), ch = std::clamp(h, 1, Texture::kMaxSize);
    if (cw == w && ch == h)
        return true;
    Log::Write("paint: " + who + ": resolution " + std::to_string(w) + "x" + std::to_string(h) +
               " is out of range 1.." + std::to_string(Texture::kMaxSize) + "; using " +
               std::to_string(cw) + "x" + std::to_string(ch));
    w = cw;
    h = ch;
    return false;
}
}  // namespace

// ---- PaintSurface -------------------------------------------------------------------------
std::vector<uint8_t> PaintSurface::RasteriseCoverage(const std::vector<Vec2>& uvs,
                                                     const std::vector<uint32_t>& indices,
                                                     int width, int height) {
    // Uses the same rule for ownership and rim as Build, so a mask and a surface of equal size
    // agree on which texels a triangle covers.
    std::vector<uint8_t> owned;
    Rasterise(uvs, indices, width, height, owned, [](uint32_t, const uint32_t*, Vec3) {});
    return owned;
}

// Runs in stages that rely on each other: rasterise, put texels in texture order, cut them into
// blocks, sort the blocks by cell, then derive boxes, rectangles, spheres and row lists.
// Everything after the sort reads cellStart_, where cell c owns the blocks from cellStart_[c] up
// to cellStart_[c + 1].
void PaintSurface::Build(const Mesh& mesh, int width, int height) {
    width_ = width;
    height_ = height;
    const std::vector<Vec3>& pos = mesh.GetPositions();
    std::vector<Vec3> points;
    std::vector<uint32_t> texels;
    // Without one UV per vertex the surface has no texels, and stamps on it change nothing.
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

    // A grid of about 32 cells along the longest side: a brush a quarter of the head wide
    // visits a few hundred non-empty cells.
    Vec3 lo(0), hi(0);
    if (!points.empty())
        lo = hi = points[0];
    for (Vec3 p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The floor keeps a flat or single-point mesh from giving a cell size of zero.
    Vec3 size = glm::max(hi - lo, Vec3(1e-6f));
    float cell = std::max({size.x, size.y, size.z}) / 32.0f;
    // A box of 3.2 x 1.6 x 0.8 has cells of 0.1 and gets 33 x 17 x 9 of them; the size is then
    // divided by these counts, so the grid ends exactly at the box.
    for (int a = 0; a < 3; ++a)
        dims_[a] = std::clamp(static_cast<int>(size[a] / cell) + 1, 1, 64);
    gridMin_ = lo;
    cellSize_ = size / Vec3(dims_[0], dims_[1], dims_[2]);
    cellSize_ = glm::max(cellSize_, Vec3(1e-6f));
    size_t cells = static_cast<size_t>(dims_[0]) * dims_[1] * dims_[2];
    auto cellOf = [&](Vec3 p) {
        Vec3 g = (p - gridMin_) / cellSize_;
        int c[3];
        // A point on the far face of the box lands one past the last cell, and the clamp brings it
        // back.
        for (int a = 0; a < 3; ++a)
            c[a] = std::clamp(static_cast<int>(g[a]), 0, dims_[a] - 1);
        // x runs fastest. The row lists and the walk in Stamp compute the same index.
        return static_cast<uint32_t>(c[0] + dims_[0] * (c[1] + dims_[1] * c[2]));
    };

    // Texels in texture order: rows by counting, then each row by x (each texel is there once).
    std::vector<uint32_t> sorted(points.size());
    {
        // Counts go one slot up, so that the running sum turns them into starts: rows with 2, 0
        // and 3 texels give 0, 2, 2, 5.
        std::vector<uint32_t> rowStart(static_cast<size_t>(height) + 1, 0);
        for (uint32_t t : texels)
            ++rowStart[t / width + 1];
        for (int y = 0; y < height; ++y)
            rowStart[y + 1] += rowStart[y];
        std::vector<uint32_t> fill(rowStart.begin(), rowStart.end() - 1), byRow(texels.size());
        for (uint32_t i = 0; i < texels.size(); ++i)
            byRow[fill[texels[i] / width]++] = i;
        // For one row, the point at each x. UINT32_MAX marks a gap, and each slot is reset as it
        // is read, so the next row starts empty.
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
        // Points and texels are now in order themselves, so this starts as the identity; only runs
        // that get split reorder their part of it.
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
    // A run no wider than the shortest side of a cell stays whole even if some points lie in a
    // neighbouring cell. reach_ makes up for that at the end.
    float compact = std::min({cellSize_.x, cellSize_.y, cellSize_.z});
    for (size_t r = 0; r < sorted.size();) {
        size_t e = r + 1;
        // With eight lanes, texels 6 and 7 share a run while 8 starts the next.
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
            // Each stretch in the same cell becomes its own block. Several blocks can then share
            // one aligned run of texels, each owning different lanes.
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
    // The same counting scheme as for the rows, now over cells.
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
        // An inside-out box, so that the first point sets both corners. Cells without texels keep
        // it and must be skipped by readers.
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
        // Rounds down to the start of the aligned run. With eight lanes, texel 21 has first 16 and
        // lane 5.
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
    // Each cell's texels as a few rectangles: a cell at a seam holds texels of charts far apart
    // in the atlas, and one rectangle around both would mark the texture between them changed.
    cellRectStart_.assign(cells + 1, 0);
    cellRects_.clear();
    for (size_t c = 0; c < cells; ++c) {
        Texture::Rect local[kCellRects];
        int n = 0;
        // Adds a rectangle, merging it with one it touches. The grown rectangle may touch others,
        // so it goes round again; each merge takes one out of the list, so this ends.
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
                    // The list is full and nothing touches: merge with the one whose common
                    // rectangle is smallest.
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
            // In a texture 10 wide, a run of eight from texel 8 covers x 8..9 of row 0 and x 0..5
            // of row 1, which gives two rectangles.
            for (uint32_t k = 0; k < kLanes; ++k) {
                if (!(blocks_[b].lanes >> k & 1u))
                    continue;
                uint32_t t = blocks_[b].first + k;
                int x = static_cast<int>(t % width), y = static_cast<int>(t / width);
                // Lanes missing between two texels of one row are bridged, so the rectangle may
                // hold a few texels of other blocks.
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

    // Middle in xyz and radius in w, in object space. PaintCell uses it to accept or reject a
    // whole block with one distance.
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
    // Block and lane packed into one number: with eight lanes, block 3 lane 5 is 29.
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
            // x is stored in rising order, which lets a stamp stop at the first cell past its
            // range.
            if (cellStart_[c] != cellStart_[c + 1])
                rowX_.push_back(static_cast<uint16_t>(x));
        }
        rowStart_[row + 1] = static_cast<uint32_t>(rowX_.size());
    }

    size_t total = static_cast<size_t>(width) * height;
    cellTail_.assign(cells, 0);
    maxCellBlocks_ = 0;
    // A tail cell has a block whose aligned run goes past the end of the texture. With 100 texels
    // and eight lanes, the run from 96 would end at 104. Only these cells need the slower
    // bounds-checked loops.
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
                // If a cell ends at x = 0.2 and one of its points lies at 0.23, the reach along x
                // is at least 0.03.
                Vec3 gmin = gridMin_ + Vec3(x, y, z) * cellSize_;
                reach_ =
                    glm::max(reach_, glm::max(gmin - cellLo_[c], cellHi_[c] - (gmin + cellSize_)));
            }
}

// ---- Paintable ----------------------------------------------------------------------------
Paintable::Paintable(const Paintable& other)
    : ComponentT(other),
      width_(other.width_),
      height_(other.height_),
      clearColor_(other.clearColor_),
      clearPacked_(other.clearPacked_),
      texture_(other.texture_ ? std::make_shared<Texture>(*other.texture_) : nullptr) {}

// The counters hold a plain pointer to this object, so each must drop it before the object is
// gone.
Paintable::~Paintable() {
    Unregister(gPaintables, this);
    for (PaintCounter* c : counters_)
        c->Detach();
}

// Creates the texture right away, so the renderer shows the clear colour before the first stamp.
void Paintable::OnEnable() {
    Register(gPaintables, this);
    EnsureTexture();
}
// Only leaves the service's list; the texture and the counters stay as they are.
void Paintable::OnDisable() {
    Unregister(gPaintables, this);
}

// The painted texture is dropped, and a new one is made in the clear colour at next use. Resetting
// builtMesh_ forces the surface to be built again, since its texel numbers depend on the size.
void Paintable::SetResolution(int width, int height) {
    ValidSize(width, height, "paintable");
    width_ = width;
    height_ = height;
    texture_.reset();
    builtMesh_ = nullptr;
    for (PaintCounter* c : counters_)
        c->counted_ = false;
}

void Paintable::EnsureTexture() {
    if (texture_ && texture_->GetWidth() == width_ && texture_->GetHeight() == height_)
        return;
    texture_ = std::make_shared<Texture>(width_, height_, clearColor_);
    // The material has to be given the new texture, or it would go on using the old one.
    AttachToRenderer();
}

void Paintable::AttachToRenderer() {
    if (auto* r = GetComponent<MeshRenderer>())
        r->GetMaterial().SetTexture(texture_);
}

const std::shared_ptr<Texture>& Paintable::GetTexture() {
    EnsureTexture();
    return texture_;
}

// Must succeed before surface_ or the cell arrays are used. It rebuilds when the mesh pointer or
// its version differs from the last build and otherwise returns at once, so each stamp can call
// it.
bool Paintable::EnsureBuilt() {
    EnsureTexture();
    auto* filter = GetComponent<MeshFilter>();
    const Mesh* mesh = filter ? filter->GetMesh() : nullptr;
    if (mesh == nullptr) {
        // Logged the first time only, because a brush can ask again every frame.
        if (!loggedNoMesh_)
            Log::Write("paint: " + GetGameObject().GetName() + " has no mesh to paint");
        loggedNoMesh_ = true;
        return false;
    }
    if (mesh == builtMesh_ && mesh->GetVersion() == builtVersion_ && surface_.IsBuilt())
        return true;
    surface_.Build(*mesh, width_, height_);
    // Room for the flips of the largest cell, as cells are painted one at a time into the same
    // buffer.
    flipScratch_.assign(surface_.maxCellBlocks_ * PaintSurface::kLanes, 0);
    cellUniform_.resize(surface_.cellStart_.size() - 1);
    cellColor_.resize(cellUniform_.size());
    // One bit per tile and 64 tiles per word, rounded up: a width of 65 tiles takes two words.
    tileWords_ = (width_ + kTile * 64 - 1) / (kTile * 64);
    tileBits_.assign(static_cast<size_t>(tileWords_) * ((height_ + kTile - 1) / kTile), 0);
    // The cells have new numbers and contents, so what was known about their colour no longer
    // holds.
    ForgetUniformCells();
    builtMesh_ = mesh;
    builtVersion_ = mesh->GetVersion();
    // The counters hold sums per cell of the old surface and must count again.
    for (PaintCounter* c : counters_)
        c->counted_ = false;
    return true;
}

// Expects a rectangle that is not empty. Its far edges are exclusive, so the last tile comes from
// x1 - 1 and y1 - 1. The row range limits what FlushTiles has to scan.
void Paintable::MarkTiles(const Texture::Rect& r) {
    const int tx0 = r.x0 / kTile, tx1 = (r.x1 - 1) / kTile;
    const int ty0 = r.y0 / kTile, ty1 = (r.y1 - 1) / kTile;
    tileRowLo_ = std::min(tileRowLo_, ty0);
    tileRowHi_ = std::max(tileRowHi_, ty1);
    for (int ty = ty0; ty <= ty1; ++ty) {
        uint64_t* row = &tileBits_[static_cast<size_t>(ty) * tileWords_];
        for (int tx = tx0; tx <= tx1; ++tx)
            row[tx >> 6] |= 1ull << (tx & 63);
    }
}

void Paintable::FlushTiles() {
    // Runs of marked tiles, row by row; a run under one of the same span grows it downwards.
    constexpr int kOpen = 64;
    struct Run {
        int x0, x1, y0;
    };
    Run open[kOpen], next[kOpen];
    int openCount = 0;
    auto emit = [&](const Run& run, int y1) {
        texture_->MarkChanged({run.x0 * kTile, run.y0 * kTile, run.x1 * kTile, y1 * kTile});
    };
    // Goes one row past the last marked one, where nothing is added and the runs still open are
    // sent out. With no tiles marked the range is inside out and the loop does not run.
    for (int ty = tileRowLo_; ty <= tileRowHi_ + 1; ++ty) {
        int nextCount = 0;
        if (ty <= tileRowHi_) {
            uint64_t* row = &tileBits_[static_cast<size_t>(ty) * tileWords_];
            for (int tx = 0; tx < tileWords_ * 64;) {
                // Shifts away the tiles already handled, so the lowest set bit is the next marked
                // tile.
                const uint64_t word = row[tx >> 6] >> (tx & 63);
                if (word == 0) {
                    // Jumps to the start of the next word: from 70 to 128.
                    tx = (tx | 63) + 1;
                    continue;
                }
                tx += std::countr_zero(word);
                int end = tx;
                while (end < tileWords_ * 64 && (row[end >> 6] >> (end & 63) & 1u))
                    ++end;
                Run run{tx, end, ty};
                // If rows 2 and 3 both have tiles 4..6 marked and row 4 only 4..5, rows 2 and 3
                // become one rectangle and row 4 gets its own. An open run that was continued is
                // given zero width, so it is not sent out twice.
                for (int i = 0; i < openCount; ++i)
                    if (open[i].x0 == tx && open[i].x1 == end) {
                        run.y0 = open[i].y0;
                        open[i].x1 = open[i].x0;  // taken
                        break;
                    }
                // With the list full the run goes out now. It already holds the first row it took
                // over, so nothing above it is lost.
                if (nextCount < kOpen)
                    next[nextCount++] = run;
                else
                    emit(run, ty + 1);
                tx = end;
            }
            std::fill(row, row + tileWords_, 0);
        }
        for (int i = 0; i < openCount; ++i)
            if (open[i].x1 > open[i].x0)
                emit(open[i], ty);
        std::copy(next, next + nextCount, open);
        openCount = nextCount;
    }
    tileRowLo_ = INT32_MAX;
    tileRowHi_ = -1;
}

// A uniform flag says that all texels of a cell hold cellColor_, and stamps skip or fill such
// cells without reading them. The flags hold only while the texture's version equals ownVersion_,
// so both are reset together.
void Paintable::ForgetUniformCells() {
    std::fill(cellUniform_.begin(), cellUniform_.end(), 0);
    ownVersion_ = texture_ ? texture_->GetVersion() : 0;
}

// The colour also becomes the new reference for what counts as changed. The whole texture then
// holds it, so each cell is uniform and each counter's changed count is 0, with no recount needed.
void Paintable::Clear(Rgba color) {
    EnsureTexture();
    clearColor_ = color;
    clearPacked_ = Texture::Pack(color);
    texture_->Fill(color);
    cellUniform_.assign(cellUniform_.size(), 1);
    cellColor_.assign(cellColor_.size(), clearPacked_);
    ownVersion_ = texture_->GetVersion();
    for (PaintCounter* c : counters_)
        c->changed_ = 0;
}

namespace {
// `changed` counts texels that got a different colour; `flips` counts those that went from the
// clear colour to another or back. Painting red over blue changes a texel but does not flip it.
struct CellPaint {
    uint32_t changed = 0, flips = 0;
};

// At most this many spheres go through the cells together; longer strokes go in parts.
constexpr size_t kStrokeSpheres = 32;

// Centres are in object space, but radii are world lengths: each difference is multiplied by
// `scale` before it is compared. maxScale turns a block's radius into a world length that is never
// too short.
struct StampBrush {
    Vec3 centres[kStrokeSpheres];  // object space
    Vec3 scale;
    float radius, r2, maxScale;
    uint32_t paint, clear;
    bool paintIsChange;
    uint32_t flipOnClear;  // 1: a texel flips when it held the clear colour
};

// The spheres of a stroke that reach a cell or a block.
struct SphereList {
    uint8_t at[kStrokeSpheres];
    int count = 0;
};

// Paints one block: the texels of its lanes (inside one of the listed spheres, when Test) take
// the paint. The block writes back its whole aligned run (lanes of other blocks get what they
// hold), so the loops stay branch-free and the compiler vectorises them; Tail guards the last
// run of a texture whose size is not a multiple of the block size. flip gets, per lane, 1 where
// the texel crossed between the clear colour and a change; the counts add up into the sums.
template <bool Test, bool Tail>
inline void PaintBlock(PaintSurface::BlockTexels block, const PaintSurface::BlockPoints& pt,
                       uint32_t* pixels, size_t total, const StampBrush& br,
                       const SphereList& spheres, uint32_t* flip, uint32_t* changed,
                       uint32_t* flipped) {
    constexpr int n = PaintSurface::kLanes;
    static constexpr auto kBit = [] {
        std::array<uint32_t, n> bits{};
        for (int k = 0; k < n; ++k)
            bits[k] = 1u << k;
        return bits;
    }();
    const size_t first = block.first;
    uint32_t* p = pixels + first;
    uint32_t old[n], in[n], out[n];
    if constexpr (Tail) {
        for (int k = 0; k < n; ++k)
            old[k] = first + k < total ? p[k] : 0;
    } else {
        std::memcpy(old, p, sizeof(old));
    }
#pragma GCC unroll 16
    for (int k = 0; k < n; ++k)
        in[k] = (block.lanes & kBit[k]) ? ~0u : 0u;
    if constexpr (Test) {
        // A lane is hit when at least one listed sphere holds its point, so overlapping spheres
        // paint a texel once.
        uint32_t hit[n] = {};
        for (int s = 0; s < spheres.count; ++s) {
            const Vec3 c = br.centres[spheres.at[s]];
#pragma GCC unroll 16
            for (int k = 0; k < n; ++k) {
                float dx = (pt.x[k] - c.x) * br.scale.x;
                float dy = (pt.y[k] - c.y) * br.scale.y;
                float dz = (pt.z[k] - c.z) * br.scale.z;
                hit[k] |= dx * dx + dy * dy + dz * dz > br.r2 ? 0u : ~0u;
            }
        }
#pragma GCC unroll 16
        for (int k = 0; k < n; ++k)
            in[k] &= hit[k];
    }
#pragma GCC unroll 16
    for (int k = 0; k < n; ++k) {
        // Takes the paint where the mask is all ones and the old value where it is zero.
        out[k] = (old[k] & ~in[k]) | (br.paint & in[k]);
        changed[k] += in[k] & (old[k] != br.paint ? 1u : 0u);
        // When painting a colour, flipOnClear is 1 and the two ones cancel, so texels that were
        // clear flip. When painting the clear colour it is 0, and those that were not clear flip.
        flip[k] = in[k] & ((old[k] == br.clear ? 1u : 0u) ^ br.flipOnClear ^ 1u);
        flipped[k] += flip[k];
    }
    if constexpr (Tail) {
        for (int k = 0; k < n; ++k)
            if (first + k < total)
                p[k] = out[k];
    } else {
        std::memcpy(p, out, sizeof(out));
    }
}

// Paints the blocks [begin, end) of a cell. In a cell the brush's surface cuts (Test), each
// block's sphere says which of the cell's spheres reach it, and whether one holds it wholly.
// flip holds kLanes entries per block of the cell.
template <bool Test, bool Tail>
CellPaint PaintCell(const PaintSurface& s, uint32_t begin, uint32_t end, uint32_t* pixels,
                    size_t total, const StampBrush& br, const SphereList& cellSpheres,
                    uint32_t* flip) {
    constexpr int n = PaintSurface::kLanes;
    const PaintSurface::BlockTexels* blocks = s.GetBlocks();
    const PaintSurface::BlockPoints* points = s.GetBlockPoints();
    const glm::vec4* spheres = s.GetBlockSpheres();
    // Kept per lane and added up at the end, so that the block loops need no sum across lanes.
    uint32_t changed[n] = {}, flipped[n] = {};
    SphereList reach;
    for (uint32_t i = begin; i < end; ++i, flip += n) {
        if constexpr (Test) {
            reach.count = 0;
            bool whole = false;
            // Uses the largest scale, so under uneven scaling the sphere is too big rather than
            // too small. Such a block may be tested texel by texel without need, but is not
            // wrongly skipped or taken as whole.
            const float r = spheres[i].w * br.maxScale;
            // With radius 1 and a block of radius 0.25, a distance of 0.5 is wholly inside (up to
            // 0.75), 1.0 needs the test per texel, and 1.3 is out of reach (over 1.25).
            const float outer = br.radius + r, inner = br.radius - r;
            for (int k = 0; k < cellSpheres.count && !whole; ++k) {
                Vec3 d = (Vec3(spheres[i]) - br.centres[cellSpheres.at[k]]) * br.scale;
                float d2 = glm::dot(d, d);
                if (d2 > outer * outer * 1.00001f)
                    continue;
                // A block larger than the sphere has a negative `inner`, whose square would look
                // like a valid limit, hence the sign check. The factors here and above leave room
                // for rounding on the careful side.
                whole = inner > 0 && d2 <= inner * inner * 0.99999f;
                reach.at[reach.count++] = cellSpheres.at[k];
            }
            if (whole) {
                PaintBlock<false, Tail>(blocks[i], points[i], pixels, total, br, reach, flip,
                                        changed, flipped);
                continue;
            }
            if (reach.count == 0) {
                // The scratch still holds the flips of an earlier cell, and CountFlips reads every
                // block of this one.
                std::memset(flip, 0, n * sizeof(uint32_t));
                continue;
            }
        }
        PaintBlock<Test, Tail>(blocks[i], points[i], pixels, total, br, reach, flip, changed,
                               flipped);
    }
    CellPaint r;
    for (int k = 0; k < n; ++k) {
        r.changed += changed[k];
        r.flips += flipped[k];
    }
    return r;
}
// Paints every texel of the cell's blocks, which all hold one other colour: nothing to test or
// count per texel. Runs the block holds whole are stored without being read.
template <bool Tail>
void FillCell(const PaintSurface& s, uint32_t begin, uint32_t end, uint32_t* pixels, size_t total,
              uint32_t paint) {
    constexpr int n = PaintSurface::kLanes;
    constexpr uint32_t kAll = (1u << n) - 1;
    const PaintSurface::BlockTexels* blocks = s.GetBlocks();
    uint32_t fill[n];
    for (int k = 0; k < n; ++k)
        fill[k] = paint;
    for (uint32_t i = begin; i < end; ++i) {
        uint32_t* p = pixels + blocks[i].first;
        if (!Tail && blocks[i].lanes == kAll) {
            std::memcpy(p, fill, sizeof(fill));
            continue;
        }
        // Lanes outside the block may belong to another cell, so a partly filled block is written
        // texel by texel.
        for (int k = 0; k < n; ++k)
            if ((!Tail || blocks[i].first + k < total) && (blocks[i].lanes >> k & 1u))
                p[k] = paint;
    }
}
}  // namespace

size_t Paintable::Stamp(Vec3 worldCentre, float radius, Rgba color) {
    return Stamp(&worldCentre, 1, radius, color);
}

// Returns how many texels got a different colour. Counters are synced first, then the spheres are
// moved to object space, their cells are painted, and the changed tiles are reported last.
size_t Paintable::Stamp(const Vec3* worldCentres, size_t count, float radius, Rgba color) {
    // Negated so that a NaN radius is refused too.
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return 0;
    // 70 spheres go as 32, 32 and 6. A texel painted by one part already holds the colour in the
    // next, so it is not counted twice.
    if (count > kStrokeSpheres) {
        size_t n = 0;
        for (size_t i = 0; i < count; i += kStrokeSpheres)
            n += Stamp(worldCentres + i, std::min(kStrokeSpheres, count - i), radius, color);
        return n;
    }
    if (!EnsureBuilt())
        return 0;
    // Has to come before any pixel is written: flips are added to a count that must match the
    // texture as it is now.
    for (PaintCounter* c : counters_)
        c->Sync();
    const Transform& tr = GetTransform();
    // A mirrored object has negative scale, but distances need only the size.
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
    br.flipOnClear = br.paintIsChange ? 1u : 0u;
    // The cells each sphere may reach; spheres off the surface's grid paint nothing.
    int lo[kStrokeSpheres][3], hi[kStrokeSpheres][3];
    size_t spheres = 0;
    // Half the box around the sphere in object space: radius 1 at scale (2, 1, 1) reaches 0.5
    // along x. reach_ widens it for points that stick out of their cells.
    const Vec3 half = Vec3(radius) / scale + s.reach_;
    for (size_t i = 0; i < count; ++i) {
        const Vec3 w = worldCentres[i];
        // Skips just this sphere; the rest of the stroke is still painted.
        if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z))
            continue;
        const Vec3 centre = tr.InverseTransformPoint(w);
        bool onGrid = true;
        for (int a = 0; a < 3 && onGrid; ++a) {
            float g0 = (centre[a] - half[a] - s.gridMin_[a]) / s.cellSize_[a];
            float g1 = (centre[a] + half[a] - s.gridMin_[a]) / s.cellSize_[a];
            // `lo` and `hi` are written to the next free slot, which is kept only if the sphere is
            // on the grid; otherwise the next sphere overwrites it.
            onGrid = !(g1 < 0 || g0 >= s.dims_[a]);
            lo[spheres][a] = std::max(0, static_cast<int>(g0));
            hi[spheres][a] = std::min(s.dims_[a] - 1, static_cast<int>(g1));
        }
        if (onGrid)
            br.centres[spheres++] = centre;
    }
    if (spheres == 0)
        return 0;
    if (texture_->GetVersion() != ownVersion_)
        ForgetUniformCells();  // edited elsewhere
    // Pixels are written directly from here on, and FlushTiles reports the changed areas once at
    // the end.
    uint32_t* pixels = texture_->EditPixelsInPlace();
    const size_t total = texture_->GetPixels().size();
    size_t changed = 0;
    // One cell of the stroke: returns the texels changed and marks the tiles of the cell's
    // rectangles when it changed any.
    auto paintCell = [&](size_t cell, const SphereList& cellSpheres, bool inside) -> size_t {
        const uint32_t begin = s.cellStart_[cell], end = s.cellStart_[cell + 1];
        // The spray sits still for many frames: an inside cell already wholly this colour is done.
        if (inside && cellUniform_[cell] && cellColor_[cell] == br.paint)
            return 0;
        CellPaint r;
        uint32_t* flip = flipScratch_.data();
        if (inside && cellUniform_[cell]) {
            // The cell holds one other colour: fill it, its counts are known.
            if (s.cellTail_[cell])
                FillCell<true>(s, begin, end, pixels, total, br.paint);
            else
                FillCell<false>(s, begin, end, pixels, total, br.paint);
            r.changed = s.cellTexels_[cell];
            // The whole cell crosses at once if exactly one of the old and the new colour is the
            // clear colour. r.flips stays 0 on this path, so the scratch buffer is not read for
            // this cell.
            if ((cellColor_[cell] != br.clear) != br.paintIsChange)
                for (PaintCounter* c : counters_)
                    c->CountCellFlips(cell, br.paintIsChange);
        } else if (s.cellTail_[cell]) {
            r = inside ? PaintCell<false, true>(s, begin, end, pixels, total, br, cellSpheres, flip)
                       : PaintCell<true, true>(s, begin, end, pixels, total, br, cellSpheres, flip);
        } else {
            r = inside
                    ? PaintCell<false, false>(s, begin, end, pixels, total, br, cellSpheres, flip)
                    : PaintCell<true, false>(s, begin, end, pixels, total, br, cellSpheres, flip);
        }
        if (r.flips)
            for (PaintCounter* c : counters_)
                c->CountFlips(flip, s.GetBlocks() + begin, end - begin, total, br.paintIsChange);
        // A cell inside a sphere now holds one colour. One that was cut by a sphere may be mixed
        // after a change, and if nothing changed its flag is still true.
        if (inside) {
            cellUniform_[cell] = 1;
            cellColor_[cell] = br.paint;
        } else if (r.changed != 0) {
            cellUniform_[cell] = 0;
        }
        if (r.changed != 0)
            for (uint32_t i = s.cellRectStart_[cell]; i < s.cellRectStart_[cell + 1]; ++i)
                MarkTiles(s.cellRects_[i]);
        return r.changed;
    };
    // Spheres of one stroke overlap: the cells of all their ranges are walked once, each
    // painted against every sphere that reaches it.
    int ulo[3], uhi[3];
    // One range around all spheres; the checks on rows and cells below leave out the space between
    // them.
    for (int a = 0; a < 3; ++a) {
        ulo[a] = lo[0][a];
        uhi[a] = hi[0][a];
        for (size_t k = 1; k < spheres; ++k) {
            ulo[a] = std::min(ulo[a], lo[k][a]);
            uhi[a] = std::max(uhi[a], hi[k][a]);
        }
    }
    SphereList rowSpheres, cellSpheres;
    for (int z = ulo[2]; z <= uhi[2]; ++z)
        for (int y = ulo[1]; y <= uhi[1]; ++y) {
            // Picks the spheres whose range includes this row and their common x range, so the
            // cells of the row have fewer to check.
            rowSpheres.count = 0;
            int xlo = INT32_MAX, xhi = -1;
            for (size_t k = 0; k < spheres; ++k)
                if (lo[k][1] <= y && y <= hi[k][1] && lo[k][2] <= z && z <= hi[k][2]) {
                    rowSpheres.at[rowSpheres.count++] = static_cast<uint8_t>(k);
                    xlo = std::min(xlo, lo[k][0]);
                    xhi = std::max(xhi, hi[k][0]);
                }
            if (rowSpheres.count == 0)
                continue;
            const size_t row = y + static_cast<size_t>(s.dims_[1]) * z;
            for (uint32_t j = s.rowStart_[row]; j < s.rowStart_[row + 1]; ++j) {
                const int x = s.rowX_[j];
                if (x < xlo)
                    continue;
                if (x > xhi)
                    break;
                // Must match the numbering that Build used.
                const size_t cell = x + s.dims_[0] * row;
                // The spheres whose (object-space) ellipsoid reaches the cell's points; a cell
                // wholly inside one needs no distance test per texel.
                const Vec3 cmin = s.cellLo_[cell], cmax = s.cellHi_[cell];
                bool inside = false;
                cellSpheres.count = 0;
                for (int i = 0; i < rowSpheres.count && !inside; ++i) {
                    const uint8_t k = rowSpheres.at[i];
                    if (x < lo[k][0] || x > hi[k][0])
                        continue;
                    const Vec3 c = br.centres[k];
                    // Measures from the centre to the nearest point of the box around the cell's
                    // points. Along one axis, a box from 2 to 3 and a centre at 0 give 2 as
                    // nearest and 3 as farthest: radius 1.5 misses, 2.5 cuts the cell and 3 holds
                    // it.
                    Vec3 d = (glm::clamp(c, cmin, cmax) - c) * scale;
                    if (glm::dot(d, d) > br.r2)
                        continue;
                    Vec3 far = glm::max(glm::abs(cmin - c), glm::abs(cmax - c)) * scale;
                    // One sphere that holds the whole cell is enough, so the loop stops and the
                    // others are not listed.
                    inside = glm::dot(far, far) <= br.r2;
                    cellSpheres.at[cellSpheres.count++] = k;
                }
                if (cellSpheres.count != 0)
                    changed += paintCell(cell, cellSpheres, inside);
            }
        }
    FlushTiles();
    // Read after the flush, so the next stamp does not take this stroke's own changes for an edit
    // made elsewhere.
    ownVersion_ = texture_->GetVersion();
    return changed;
}

// ---- PaintCounter -------------------------------------------------------------------------
PaintCounter::PaintCounter(const PaintCounter& other)
    : ComponentT(other),
      paintable_(other.explicitPaintable_ ? other.paintable_ : nullptr),
      explicitPaintable_(other.explicitPaintable_),
      maskUvs_(other.maskUvs_),
      maskIndices_(other.maskIndices_),
      hasMask_(other.hasMask_) {}

// Leaves both the service's list and the paintable's, as each holds a plain pointer to this
// counter.
PaintCounter::~PaintCounter() {
    Unregister(gCounters, this);
    if (paintable_)
        Unregister(paintable_->counters_, this);
}

void PaintCounter::RemapReferences(const CloneMap& map) {
    // A clone watches the clone of its paintable; one outside the cloned tree stays shared.
    if (explicitPaintable_)
        map.Remap(paintable_);
}

void PaintCounter::OnEnable() {
    Register(gCounters, this);
}
// A disabled counter drops out of the service's total but stays with its paintable, so its own
// ratio can still be read.
void PaintCounter::OnDisable() {
    Unregister(gCounters, this);
}

// Called while the paintable is being destroyed. explicitPaintable_ is kept: a counter that was
// given its paintable then has none, while one that found it among its parents searches again at
// next use.
void PaintCounter::Detach() {
    paintable_ = nullptr;
    counted_ = false;
    changed_ = watched_ = 0;
}

// Null goes back to searching the parents. The counter joins the new paintable's list in Sync, not
// here.
void PaintCounter::SetPaintable(Paintable* paintable) {
    if (paintable_ && paintable_ != paintable)
        Unregister(paintable_->counters_, this);
    paintable_ = paintable;
    explicitPaintable_ = paintable != nullptr;
    counted_ = false;
}

Paintable* PaintCounter::GetPaintable() {
    if (paintable_ == nullptr && !explicitPaintable_)
        paintable_ = GetGameObject().GetComponentInParent<Paintable>();
    return paintable_;
}

// Copies the UVs and triangles, so the mesh is not needed afterwards; null removes the mask. When
// UVs do not match the vertices none are kept, which gives a mask of zeros and nothing to watch.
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
    mask_.clear();
    // A size of zero makes the next Sync draw the mask again.
    maskWidth_ = maskHeight_ = 0;
    counted_ = false;
}

// Brings the counts up to date and returns false when there is nothing to count on. Recount needs
// a built surface and a mask of the texture's size, so it comes last.
bool PaintCounter::Sync() {
    Paintable* p = GetPaintable();
    if (p == nullptr)
        return false;
    // Registered before the build, so that a rebuild clears counted_ on this counter too.
    Register(p->counters_, this);
    if (!p->EnsureBuilt())
        return false;
    if (hasMask_ && (maskWidth_ != p->width_ || maskHeight_ != p->height_)) {
        mask_ = PaintSurface::RasteriseCoverage(maskUvs_, maskIndices_, p->width_, p->height_);
        maskWidth_ = p->width_;
        maskHeight_ = p->height_;
        counted_ = false;
    }
    if (!counted_)
        Recount();
    return true;
}

// Looks at every texel: watched ones are covered by the mesh and, with a mask, by the mask as
// well. It also stores the watched texels per cell, so that a whole cell can be counted in one
// step later.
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
    // Without a mask, all texels of a cell are watched.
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

// For a cell whose texels all crossed the clear colour together; the caller has checked that they
// shared one colour.
void PaintCounter::CountCellFlips(size_t cell, bool nowChanged) {
    if (!counted_)
        return;  // counts from scratch when next read
    // The stored sums do not fit this surface, so count again instead of reading past the end.
    if (cell >= cellWatched_.size()) {
        counted_ = false;
        return;
    }
    if (nowChanged)
        changed_ += cellWatched_[cell];
    else
        changed_ -= cellWatched_[cell];
}

// `flip` holds one 0 or 1 per lane for each block. All flips of a call go the same way, since one
// stroke paints one colour, so a single sum is added or taken off.
void PaintCounter::CountFlips(const uint32_t* flip, const PaintSurface::BlockTexels* blocks,
                              size_t count, size_t texels, bool nowChanged) {
    if (!counted_)
        return;  // counts from scratch when next read
    constexpr int n = PaintSurface::kLanes;
    if (hasMask_ && mask_.size() != texels) {
        counted_ = false;
        return;
    }
    size_t flips = 0;
    for (size_t b = 0; b < count; ++b, flip += n) {
        size_t first = blocks[b].first;
        // Flips are set only for lanes the block owns, and those are covered texels, so without a
        // mask each of them counts.
        if (!hasMask_) {
            for (int k = 0; k < n; ++k)
                flips += flip[k];
        } else if (first + n <= texels) {
            for (int k = 0; k < n; ++k)
                flips += flip[k] & mask_[first + k];
        } else {
            for (size_t k = 0; first + k < texels; ++k)
                flips += flip[k] & mask_[first + k];
        }
    }
    if (nowChanged)
        changed_ += flips;
    else
        changed_ -= flips;
}

// Nothing to watch gives 0 rather than a division by zero.
float PaintCounter::GetRatio() {
    if (!Sync() || watched_ == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(changed_) / watched_);
}

// ---- PaintBrush ---------------------------------------------------------------------------
void PaintBrush::QueueStamp(Vec3 world) {
    // When the queue is full, further points are dropped.
    if (queuedCount_ < kMaxQueued)
        queued_[queuedCount_++] = world;
}

size_t PaintBrush::StampNow() {
    // The current position goes in behind the queued points. With a full queue this is index
    // kMaxQueued, so the array needs one entry more than that.
    queued_[queuedCount_] = GetTransform().GetPosition();
    const size_t count = static_cast<size_t>(queuedCount_) + 1;
    queuedCount_ = 0;
    return PaintService::Stamp(queued_, count, radius, color);
}

// An inactive brush still paints the points queued for it, but not its own position.
void PaintBrush::LateUpdate() {
    if (active) {
        StampNow();
    } else if (queuedCount_ > 0) {
        PaintService::Stamp(queued_, static_cast<size_t>(queuedCount_), radius, color);
        queuedCount_ = 0;
    }
}

// ---- PaintService -------------------------------------------------------------------------
float PaintService::GetPaintedRatio() {
    // Adds up texels before dividing, so large counters weigh more: 50 of 100 and 0 of 300 give
    // 0.125, not the mean of 0.25. Texels watched by two counters count twice.
    size_t changed = 0, watched = 0;
    for (PaintCounter* c : gCounters) {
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
    for (Paintable* p : gPaintables)
        p->Clear(color);
}

Paintable* PaintService::GetFirstPaintable() {
    // The one enabled longest ago among those still enabled; disabling and enabling again moves a
    // paintable to the back.
    return gPaintables.empty() ? nullptr : gPaintables.front();
}
const std::vector<Paintable*>& PaintService::GetPaintables() {
    return gPaintables;
}
const std::vector<PaintCounter*>& PaintService::GetCounters() {
    return gCounters;
}

size_t PaintService::Stamp(Vec3 worldCentre, float radius, Rgba color) {
    size_t n = 0;
    for (Paintable* p : gPaintables)
        n += p->Stamp(worldCentre, radius, color);
    return n;
}

// Hands the points on as one stroke, so each paintable walks the cells of overlapping spheres
// together instead of once per point.
size_t PaintService::Stamp(const Vec3* worldCentres, size_t count, float radius, Rgba color) {
    size_t n = 0;
    for (Paintable* p : gPaintables)
        n += p->Stamp(worldCentres, count, radius, color);
    return n;
}

}  // namespace Kelvara
