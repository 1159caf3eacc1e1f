// The paintable: the texture a head is painted on, its stamps and its clear.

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

// ---- Paintable ----------------------------------------------------------------------------
Paintable::Paintable(const Paintable& other)
    : ComponentT(other),
      width_(other.width_),
      height_(other.height_),
      clearColor_(other.clearColor_),
      clearPacked_(other.clearPacked_),
      texture_(other.texture_ ? std::make_shared<Texture>(*other.texture_) : nullptr) {}

Paintable::~Paintable() {
    PaintRegistry::Unregister(PaintRegistry::Paintables(), this);
    for (PaintCounter* c : counters_)
        c->Detach();
}

void Paintable::OnEnable() {
    PaintRegistry::Register(PaintRegistry::Paintables(), this);
    EnsureTexture();
}
void Paintable::OnDisable() {
    PaintRegistry::Unregister(PaintRegistry::Paintables(), this);
}

void Paintable::SetResolution(int width, int height) {
    ValidSize(width, height, "paintable");
    width_ = width;
    height_ = height;
    texture_.reset();
    builtMesh_ = nullptr;
    buildingMesh_ = nullptr;  // a build under way is for the old size
    for (PaintCounter* c : counters_)
        c->counted_ = false;
}

void Paintable::EnsureTexture() {
    if (texture_ && texture_->GetWidth() == width_ && texture_->GetHeight() == height_)
        return;
    texture_ = std::make_shared<Texture>(width_, height_, clearColor_);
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

const Mesh* Paintable::CurrentMesh() {
    auto* filter = GetComponent<MeshFilter>();
    const Mesh* mesh = filter ? filter->GetMesh() : nullptr;
    if (mesh == nullptr) {
        if (!loggedNoMesh_)
            Log::Write("paint: " + GetGameObject().GetName() + " has no mesh to paint");
        loggedNoMesh_ = true;
    }
    return mesh;
}

bool Paintable::IsFresh(const Mesh* mesh) const {
    return mesh == builtMesh_ && mesh->GetVersion() == builtVersion_ && surface_.IsBuilt();
}

bool Paintable::EnsureBuilt() {
    EnsureTexture();
    const Mesh* mesh = CurrentMesh();
    if (mesh == nullptr)
        return false;
    if (IsFresh(mesh))
        return true;
    // A build under way from this very mesh is finished; one from older data starts again.
    if (!surface_.IsBuilding() || buildingMesh_ != mesh || buildingVersion_ != mesh->GetVersion())
        surface_.BeginBuild(*mesh, width_, height_);
    surface_.AdvanceBuild(PaintSurface::Clock::time_point::max());
    AfterBuild(mesh);
    return true;
}

void Paintable::BuildAhead(double seconds) {
    auto* filter = GetComponent<MeshFilter>();
    const Mesh* mesh = filter ? filter->GetMesh() : nullptr;
    if (mesh == nullptr)
        return;
    if (IsFresh(mesh)) {
        // Then the counters' first count, one a frame, so the first stamp finds them ready.
        for (PaintCounter* c : counters_)
            if (!c->counted_) {
                c->Sync();
                break;
            }
        return;
    }
    const auto deadline =
        PaintSurface::Clock::now() + std::chrono::duration_cast<PaintSurface::Clock::duration>(
                                         std::chrono::duration<double>(seconds));
    if (!surface_.IsBuilding() || buildingMesh_ != mesh || buildingVersion_ != mesh->GetVersion()) {
        EnsureTexture();
        surface_.BeginBuild(*mesh, width_, height_);
        buildingMesh_ = mesh;
        buildingVersion_ = mesh->GetVersion();
    }
    if (surface_.AdvanceBuild(deadline))
        AfterBuild(mesh);
}

void Paintable::PrepareLayout() {
    if (const Mesh* mesh = CurrentMesh())
        PaintSurface::PrepareLayout(*mesh, width_, height_);
}

void Paintable::Update() {
    BuildAhead(kBuildAheadSeconds);
}

void Paintable::AfterBuild(const Mesh* mesh) {
    flipScratch_.assign(surface_.maxCellBlocks_ * PaintSurface::kLanes, 0);
    cellUniform_.resize(surface_.cellStart_.size() - 1);
    cellColor_.resize(cellUniform_.size());
    tileWords_ = (width_ + kTile * 64 - 1) / (kTile * 64);
    tileBits_.assign(static_cast<size_t>(tileWords_) * ((height_ + kTile - 1) / kTile), 0);
    ForgetUniformCells();
    builtMesh_ = mesh;
    builtVersion_ = mesh->GetVersion();
    buildingMesh_ = nullptr;
    for (PaintCounter* c : counters_)
        c->counted_ = false;
}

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
    for (int ty = tileRowLo_; ty <= tileRowHi_ + 1; ++ty) {
        int nextCount = 0;
        if (ty <= tileRowHi_) {
            uint64_t* row = &tileBits_[static_cast<size_t>(ty) * tileWords_];
            for (int tx = 0; tx < tileWords_ * 64;) {
                const uint64_t word = row[tx >> 6] >> (tx & 63);
                if (word == 0) {
                    tx = (tx | 63) + 1;
                    continue;
                }
                tx += std::countr_zero(word);
                int end = tx;
                while (end < tileWords_ * 64 && (row[end >> 6] >> (end & 63) & 1u))
                    ++end;
                Run run{tx, end, ty};
                for (int i = 0; i < openCount; ++i)
                    if (open[i].x0 == tx && open[i].x1 == end) {
                        run.y0 = open[i].y0;
                        open[i].x1 = open[i].x0;  // taken
                        break;
                    }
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

void Paintable::ForgetUniformCells() {
    std::fill(cellUniform_.begin(), cellUniform_.end(), 0);
    ownVersion_ = texture_ ? texture_->GetVersion() : 0;
}

void Paintable::Clear(Rgba color) {
    EnsureTexture();
    clearColor_ = color;
    clearPacked_ = Texture::Pack(color);
    texture_->Fill(color);
    cellUniform_.assign(cellUniform_.size(), 1);
    cellColor_.assign(cellColor_.size(), clearPacked_);
    ownVersion_ = texture_->GetVersion();
    for (PaintCounter* c : counters_) {
        c->changed_ = 0;
        c->lastRatio_ = 0;
    }
}

namespace {
struct CellPaint {
    uint32_t changed = 0, flips = 0;
};

// At most this many spheres go through the cells together; longer strokes go in parts.
constexpr size_t kStrokeSpheres = 32;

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
        out[k] = (old[k] & ~in[k]) | (br.paint & in[k]);
        changed[k] += in[k] & (old[k] != br.paint ? 1u : 0u);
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
    uint32_t changed[n] = {}, flipped[n] = {};
    SphereList reach;
    for (uint32_t i = begin; i < end; ++i, flip += n) {
        if constexpr (Test) {
            reach.count = 0;
            bool whole = false;
            const float r = spheres[i].w * br.maxScale;
            const float outer = br.radius + r, inner = br.radius - r;
            for (int k = 0; k < cellSpheres.count && !whole; ++k) {
                Vec3 d = (Vec3(spheres[i]) - br.centres[cellSpheres.at[k]]) * br.scale;
                float d2 = glm::dot(d, d);
                if (d2 > outer * outer * 1.00001f)
                    continue;
                whole = inner > 0 && d2 <= inner * inner * 0.99999f;
                reach.at[reach.count++] = cellSpheres.at[k];
            }
            if (whole) {
                PaintBlock<false, Tail>(blocks[i], points[i], pixels, total, br, reach, flip,
                                        changed, flipped);
                continue;
            }
            if (reach.count == 0) {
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
        for (int k = 0; k < n; ++k)
            if ((!Tail || blocks[i].first + k < total) && (blocks[i].lanes >> k & 1u))
                p[k] = paint;
    }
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
    br.flipOnClear = br.paintIsChange ? 1u : 0u;
    // The cells each sphere may reach; spheres off the surface's grid paint nothing.
    int lo[kStrokeSpheres][3], hi[kStrokeSpheres][3];
    size_t spheres = 0;
    const Vec3 half = Vec3(radius) / scale + s.reach_;
    for (size_t i = 0; i < count; ++i) {
        const Vec3 w = worldCentres[i];
        if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z))
            continue;
        const Vec3 centre = tr.InverseTransformPoint(w);
        bool onGrid = true;
        for (int a = 0; a < 3 && onGrid; ++a) {
            float g0 = (centre[a] - half[a] - s.gridMin_[a]) / s.cellSize_[a];
            float g1 = (centre[a] + half[a] - s.gridMin_[a]) / s.cellSize_[a];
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
                    Vec3 d = (glm::clamp(c, cmin, cmax) - c) * scale;
                    if (glm::dot(d, d) > br.r2)
                        continue;
                    Vec3 far = glm::max(glm::abs(cmin - c), glm::abs(cmax - c)) * scale;
                    inside = glm::dot(far, far) <= br.r2;
                    cellSpheres.at[cellSpheres.count++] = k;
                }
                if (cellSpheres.count != 0)
                    changed += paintCell(cell, cellSpheres, inside);
            }
        }
    FlushTiles();
    ownVersion_ = texture_->GetVersion();
    return changed;
}

}  // namespace Kelvara
