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
// Clamps both sides in place, so the caller goes on with a usable size: 0x9000 becomes 1x8192 and
// is logged. True means nothing had to change.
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

// Paint does not survive this call, even at an unchanged size: the next EnsureTexture makes a new
// texture filled with clearColor_. With builtMesh_ null no mesh counts as fresh, so the surface is
// rebuilt as well.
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

// The comparison relies on SetResolution using the same limits as the Texture constructor. A size
// the texture had to clamp would never match, and each call would replace the painted texture with
// a blank one.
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

// Logs a missing mesh once per paintable. BuildAhead, which Update runs again and again, looks the
// mesh up itself and stays silent.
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

// The mesh must not be null: before the first build builtMesh_ may be null too, and the version is
// read next. The version catches a mesh edited in place under the same pointer.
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
    StartBuildUnlessUnderWay(mesh);
    // A deadline that never arrives makes the build run to its end within this call.
    surface_.AdvanceBuild(PaintSurface::Clock::time_point::max());
    AfterBuild(mesh);
    return true;
}

// Spends about the given time on the build and leaves the rest to later calls; surface_ keeps the
// progress. EnsureBuilt finishes whatever remains when the surface is needed at once.
void Paintable::BuildAhead(double seconds) {
    auto* filter = GetComponent<MeshFilter>();
    const Mesh* mesh = filter ? filter->GetMesh() : nullptr;
    if (mesh == nullptr)
        return;
    if (IsFresh(mesh)) {
        // Then the first count of the counters watching it, one a frame, so the first stamp
        // finds them ready (a counter joins counters_ only at its first count).
        for (PaintCounter* c : PaintRegistry::Counters())
            if (!c->counted_ && c->GetPaintable() == this) {
                c->Sync();
                break;
            }
        return;
    }
    // Taken before EnsureTexture, so creating the texture counts against the time allowed.
    const auto deadline =
        PaintSurface::Clock::now() + std::chrono::duration_cast<PaintSurface::Clock::duration>(
                                         std::chrono::duration<double>(seconds));
    EnsureTexture();
    StartBuildUnlessUnderWay(mesh);
    if (surface_.AdvanceBuild(deadline))
        AfterBuild(mesh);
}

// A mesh edited halfway through a build has a new version, so the build restarts rather than
// mixing old and new geometry.
void Paintable::StartBuildUnlessUnderWay(const Mesh* mesh) {
    if (surface_.IsBuilding() && buildingMesh_ == mesh && buildingVersion_ == mesh->GetVersion())
        return;
    surface_.BeginBuild(*mesh, width_, height_);
    buildingMesh_ = mesh;
    buildingVersion_ = mesh->GetVersion();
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
    // cellStart_ has one entry more than there are cells. The resize keeps old flags, which
    // describe the former cells until ForgetUniformCells zeroes them below.
    cellUniform_.resize(surface_.cellStart_.size() - 1);
    cellColor_.resize(cellUniform_.size());
    // One bit per tile, 64 tiles to a word, rounded up. If kTile were 8, a width of 1000 would
    // need (1000 + 511) / 512 = 2 words a row. FindCellTiles builds its word indices from this, so
    // it has to run afterwards.
    tileWords_ = (width_ + kTile * 64 - 1) / (kTile * 64);
    tileBits_.assign(static_cast<size_t>(tileWords_) * ((height_ + kTile - 1) / kTile), 0);
    FindCellTiles();
    surfaceVersion_ = NextGeomVersion();
    ForgetUniformCells();
    builtMesh_ = mesh;
    builtVersion_ = mesh->GetVersion();
    buildingMesh_ = nullptr;
    for (PaintCounter* c : counters_)
        c->counted_ = false;
}

// Lists for each cell the words of tileBits_ it touches and the bits to set there. The entries of
// cell c run from cellTileStart_[c] up to cellTileStart_[c + 1], so marking a cell later takes a
// few ORs and no rectangle arithmetic.
void Paintable::FindCellTiles() {
    const size_t cells = surface_.cellStart_.size() - 1;
    cellTileStart_.assign(cells + 1, 0);
    cellTileRows_.assign(2 * cells, 0);
    cellTiles_.clear();
    for (size_t c = 0; c < cells; ++c) {
        const size_t from = cellTiles_.size();
        // A cell without rectangles keeps this inverted range, which leaves the row range
        // unchanged when MarkCellTiles merges it.
        int lo = INT32_MAX, hi = -1;
        for (uint32_t i = surface_.cellRectStart_[c]; i < surface_.cellRectStart_[c + 1]; ++i) {
            const Texture::Rect& r = surface_.cellRects_[i];
            const int tx0 = r.x0 / kTile, tx1 = (r.x1 - 1) / kTile;
            const int ty0 = r.y0 / kTile, ty1 = (r.y1 - 1) / kTile;
            lo = std::min(lo, ty0);
            hi = std::max(hi, ty1);
            // The bits tx0..tx1 of each row, a word at a time; rectangles of a cell that share
            // a word share its entry.
            for (int w = tx0 >> 6; w <= tx1 >> 6; ++w) {
                // Tiles 60..70 give bits 60..63 in word 0 and bits 0..6 in word 1. Both shifts
                // below stay within 0..63, as a shift by 64 would be undefined.
                const int b0 = std::max(tx0, w * 64) - w * 64;
                const int b1 = std::min(tx1, w * 64 + 63) - w * 64;
                const uint64_t bits = (~0ull >> (63 - b1)) & (~0ull << b0);
                for (int ty = ty0; ty <= ty1; ++ty) {
                    const uint32_t word = static_cast<uint32_t>(ty * tileWords_ + w);
                    auto it = std::find_if(cellTiles_.begin() + static_cast<ptrdiff_t>(from),
                                           cellTiles_.end(),
                                           [&](const CellTiles& t) { return t.word == word; });
                    if (it != cellTiles_.end())
                        it->bits |= bits;
                    else
                        cellTiles_.push_back({word, bits});
                }
            }
        }
        cellTileRows_[2 * c] = lo;
        cellTileRows_[2 * c + 1] = hi;
        cellTileStart_[c + 1] = static_cast<uint32_t>(cellTiles_.size());
    }
}

// Only gathers marks; cells sharing a tile set the same bit. Nothing reaches the texture or a
// stroke until FlushTiles turns the marks into rectangles.
void Paintable::MarkCellTiles(size_t cell) {
    tileRowLo_ = std::min(tileRowLo_, cellTileRows_[2 * cell]);
    tileRowHi_ = std::max(tileRowHi_, cellTileRows_[2 * cell + 1]);
    for (uint32_t i = cellTileStart_[cell]; i < cellTileStart_[cell + 1]; ++i)
        tileBits_[cellTiles_[i].word] |= cellTiles_[i].bits;
}

// Without a stroke the rectangles go to the texture's changed region. With one they go into its
// fixed list, and complete turns false when one no longer fits. Either way the marks are used up.
void Paintable::FlushTiles(PaintStroke* stroke) {
    // Runs of marked tiles, row by row. A run joins an open rectangle it touches from the row
    // above when the joined rectangle stays at least seven eighths marked: a few rectangles per
    // painted patch of a chart rather than one per row, for at most a seventh more texels
    // sent. Far fewer rectangles also keep the texture's merging cheap.
    constexpr int kOpen = 64;
    // In tiles, with x1 and y1 exclusive; marked counts the marked tiles inside.
    struct Open {
        int x0, x1, y0, y1, marked;
    };
    Open open[kOpen];
    int openCount = 0;
    auto emit = [&](const Open& o) {
        // The last tile of a row or column may stick out past the texture, so the far edges are
        // cut to its size.
        const Texture::Rect r{o.x0 * kTile, o.y0 * kTile, std::min(o.x1 * kTile, width_),
                              std::min(o.y1 * kTile, height_)};
        if (stroke == nullptr)
            texture_->MarkChanged(r);
        else if (stroke->rectCount < PaintStroke::kMaxRects)
            stroke->rects[stroke->rectCount++] = r;
        else
            stroke->complete = false;
    };
    for (int ty = tileRowLo_; ty <= tileRowHi_; ++ty) {
        uint64_t* row = &tileBits_[static_cast<size_t>(ty) * tileWords_];
        for (int tx = 0; tx < tileWords_ * 64;) {
            const uint64_t word = row[tx >> 6] >> (tx & 63);
            if (word == 0) {
                // Skips to the start of the next word: from tile 70, (70 | 63) + 1 = 128.
                tx = (tx | 63) + 1;
                continue;
            }
            tx += std::countr_zero(word);
            // The run's end: the first tile not marked, a word at a time.
            int end = tx;
            while (end < tileWords_ * 64) {
                const int from = end & 63;
                // The shift brings in zeros at the top, so the count stops at the word's end at
                // the latest. Only a run that reaches that end can go on in the next word.
                const int ones = std::countr_zero(~(row[end >> 6] >> from));
                end += ones;
                if (ones < 64 - from)
                    break;
            }
            const int len = end - tx;
            bool joined = false;
            for (int i = 0; i < openCount && !joined; ++i) {
                Open& o = open[i];
                if (o.x0 > end || tx > o.x1)
                    continue;
                const int x0 = std::min(o.x0, tx), x1 = std::max(o.x1, end);
                const int area = (x1 - x0) * (ty + 1 - o.y0);
                // A rectangle 10 wide and 3 high, fully marked, takes a run of 6 below it: 8 * 36
                // = 288 against 7 * 40 = 280. A run of 4 gives 272 and stays apart.
                if (8 * (o.marked + len) < 7 * area)
                    continue;
                o = {x0, x1, o.y0, ty + 1, o.marked + len};
                joined = true;
            }
            if (!joined) {
                if (openCount < kOpen)
                    open[openCount++] = {tx, end, ty, ty + 1, len};
                else
                    emit({tx, end, ty, ty + 1, len});
            }
            tx = end;
        }
        // Leaves the row empty for the next flush, which would otherwise report these tiles again.
        std::fill(row, row + tileWords_, 0);
        // Rectangles the row did not reach are done.
        int kept = 0;
        // Compacts in place: kept never passes i, so no entry is overwritten before it is read.
        for (int i = 0; i < openCount; ++i) {
            if (open[i].y1 > ty)
                open[kept++] = open[i];
            else
                emit(open[i]);
        }
        openCount = kept;
    }
    for (int i = 0; i < openCount; ++i)
        emit(open[i]);
    // The empty range again: with no cell marked, the next flush has no rows to visit.
    tileRowLo_ = INT32_MAX;
    tileRowHi_ = -1;
}

void Paintable::ForgetUniformCells() {
    std::fill(cellUniform_.begin(), cellUniform_.end(), 0);
    ownVersion_ = texture_ ? texture_->GetVersion() : 0;
}

// Works before the first build too: the cell tables are then empty and the assigns do nothing.
void Paintable::Clear(Rgba color) {
    EnsureTexture();
    clearColor_ = color;
    clearPacked_ = Texture::Pack(color);
    texture_->Fill(color);
    cellUniform_.assign(cellUniform_.size(), 1);
    cellColor_.assign(cellColor_.size(), clearPacked_);
    // Read after Fill, which gives the texture a new version; an earlier reading would be out of
    // date at once.
    ownVersion_ = texture_->GetVersion();
    for (PaintCounter* c : counters_) {
        c->changed_ = 0;
        c->lastRatio_ = 0;
    }
}

}  // namespace Kelvara
