#pragma once
// Texture painting: a paintable texture over a mesh's UVs, a sphere brush that paints the part
// of the surface inside it, and change counters that say how much of a watched area the brush
// has changed from the clear colour.
//
// Implemented: [x] UV rasterisation: every covered texel knows its surface point (object space)
//              [x] texels kept in a grid of cells, so a stamp visits only nearby texels
//              [x] world-space brush on a moving, turning, scaled object  [x] masks from a mesh
//              [x] painted ratio kept incrementally (cheap to read every frame)  [x] clearing
//              [x] the last strokes kept, for a renderer that paints them with a soft edge
//
// Registry: paintables, counters and brushes that are enabled in a scene register themselves;
// PaintService reads the painted ratio over every counter and clears paintables. A stamp
// allocates nothing; building a surface (first stamp, or the mesh changed) does.
//
// "Changed" means: the texel's RGBA8 value differs from the paintable's clear colour. Painting
// a texel with the clear colour un-changes it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/geom/mesh.h"
#include "engine/geom/paint_stroke.h"
#include "engine/geom/texture.h"
#include "engine/scene/scene.h"

namespace Kelvara {

class PaintCounter;

// ---- Pure surface (no scene) ---------------------------------------------------------------
// The texels of a width x height texture that a mesh's UV triangles cover, each with its
// surface point in object space. A texel counts when its centre lies within half a texel of a
// triangle, so bilinear filtering at a chart's edge never reads unpainted texels; the first
// triangle to reach a texel owns it. Triangles with no UV area are skipped.
//
// Layout for the stamp: texels go in blocks of eight texture neighbours (one aligned run of a
// row), points stored lane by lane, so a stamp tests and writes a block with a few vector
// instructions. Blocks are sorted into a grid of cells by where they sit, and each cell keeps
// the box of its points: a cell outside the brush is skipped, a cell wholly inside it is
// painted without a distance test.
class PaintSurface {
public:
    static constexpr int kLanes = 8;
    // The texels [first, first + kLanes) of a block, lane k held where bit k of lanes is set.
    struct BlockTexels {
        uint32_t first, lanes;
    };
    // Where the texels of a block sit, lane by lane; lanes the block does not hold are zero.
    struct BlockPoints {
        float x[kLanes], y[kLanes], z[kLanes];
    };
    // The balls around the points of blocks 4g .. 4g + 3 (centre and radius), block by block,
    // so a stamp sorts four blocks with one vector test. Past the last block: zero.
    struct BlockBalls {
        float x[4], y[4], z[4], r[4];
    };

    using Clock = std::chrono::steady_clock;

    void Build(const Mesh& mesh, int width, int height);
    // The same build spread over frames: BeginBuild takes what it needs from the mesh (the
    // mesh may change or go afterwards), each AdvanceBuild works until the deadline and says
    // whether the surface is complete. Until then IsBuilt is false and the surface must not
    // be read.
    void BeginBuild(const Mesh& mesh, int width, int height);
    // What a build needs from the UVs alone (which triangle owns each texel), worked out now
    // and kept for the builds of every mesh with the same UVs and triangles: for a loading
    // screen, so the build after the mesh is shaped only places its points.
    static void PrepareLayout(const Mesh& mesh, int width, int height);
    bool AdvanceBuild(Clock::time_point deadline);
    bool IsBuilding() const { return builder_ != nullptr; }
    // Whether the surface was built from these UVs and triangles.
    bool BuiltFrom(const std::vector<Vec2>& uvs, const std::vector<uint32_t>& indices) const;
    struct UvLayout;

    PaintSurface();
    PaintSurface(PaintSurface&&) noexcept;
    PaintSurface& operator=(PaintSurface&&) noexcept;
    ~PaintSurface();
    // The same coverage rule alone: one byte per texel, 1 where a triangle covers it.
    static std::vector<uint8_t> RasteriseCoverage(const std::vector<Vec2>& uvs,
                                                  const std::vector<uint32_t>& indices, int width,
                                                  int height);

    bool IsBuilt() const { return width_ > 0; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    size_t GetTexelCount() const { return order_.size(); }
    const std::vector<uint8_t>& GetCoverage() const { return coverage_; }
    // The surface point of the i-th texel (cell order) and its texture index.
    Vec3 GetPoint(size_t i) const {
        const BlockPoints& b = blockPoints_[order_[i] / kLanes];
        size_t k = order_[i] % kLanes;
        return {b.x[k], b.y[k], b.z[k]};
    }
    uint32_t GetTexelIndex(size_t i) const {
        return blocks_[order_[i] / kLanes].first + order_[i] % kLanes;
    }
    size_t GetBlockCount() const { return blocks_.size(); }
    const BlockTexels* GetBlocks() const { return blocks_.data(); }
    const BlockPoints* GetBlockPoints() const { return blockPoints_.data(); }
    const BlockBalls* GetBlockBalls() const { return blockBalls_.data(); }

private:
    friend class Paintable;
    friend class PaintCounter;
    struct Builder;
    std::unique_ptr<Builder> builder_;
    std::shared_ptr<const UvLayout> layout_;  // what the surface is built from
    int width_ = 0, height_ = 0;
    Vec3 gridMin_{0}, cellSize_{1};
    Vec3 reach_{0};  // how far a cell's box may stick out of its grid cell
    int dims_[3] = {0, 0, 0};
    std::vector<uint32_t> cellStart_;    // blocks of cell c: [cellStart_[c], cellStart_[c + 1])
    std::vector<Vec3> cellLo_, cellHi_;  // box of each cell's points
    std::vector<glm::vec4> cellBall_;    // centre and radius of the ball around each box
    static constexpr int kCellRects = 4;
    // Rectangles around the texels of cell c: [cellRectStart_[c], cellRectStart_[c + 1]).
    std::vector<uint32_t> cellRectStart_;
    std::vector<Texture::Rect> cellRects_;
    std::vector<uint32_t> cellTexels_;  // texels per cell
    std::vector<BlockTexels> blocks_;   // in cell order
    std::vector<BlockPoints> blockPoints_;
    std::vector<BlockBalls> blockBalls_;  // block b: lane b % 4 of blockBalls_[b / 4]
    std::vector<uint8_t> cellTail_;       // 1: a block of the cell runs past the texture's end
    // Cells holding texels: row (y, z) has x = rowX_[rowStart_[row] .. rowStart_[row + 1]), rising.
    std::vector<uint32_t> rowStart_;
    std::vector<uint16_t> rowX_;
    size_t maxCellBlocks_ = 0;
    std::vector<uint32_t> order_;  // block * kLanes + lane of each texel, cell order
    std::vector<uint8_t> coverage_;
};

// ---- Components -----------------------------------------------------------------------------
// A paint texture over the mesh of the object's MeshFilter, white at the start. It follows the
// object's transform. The texture is put on the first material of the object's MeshRenderer.
class Paintable : public ComponentT<Paintable, Behaviour> {
public:
    static constexpr int kDefaultResolution = 512;

    Paintable() = default;
    explicit Paintable(int resolution) { SetResolution(resolution, resolution); }
    Paintable(const Paintable& other);
    ~Paintable() override;

    // Sizes outside 1..Texture::kMaxSize are clamped with a log line. Clears the paint.
    void SetResolution(int width, int height);
    const std::shared_ptr<Texture>& GetTexture();
    Rgba GetClearColor() const { return clearColor_; }

    // Fills the texture with the colour, which becomes the clear colour: every counter on this
    // paintable reads 0 afterwards.
    void Clear(Rgba color);
    // Paints every surface texel inside the world-space sphere; returns how many changed.
    size_t Stamp(Vec3 worldCentre, float radius, Rgba color);
    // The same for a stroke of several spheres at once: each texel under any of them is painted
    // (and counted) once. Spots along one line, each within a radius of the next (the can's way
    // from one frame's spot to the next), paint what the brush sweeps from the first to the
    // last, the gaps between the spheres filled in, for about one sphere's test per texel
    // however many there are.
    size_t Stamp(const Vec3* worldCentres, size_t count, float radius, Rgba color);

    // Builds the surface now (it is otherwise built at the first stamp, and again when the
    // mesh's version changes). False when the object has no mesh.
    bool EnsureBuilt();
    // Builds a stale surface a slice at a time, for at most `seconds`: a big texture takes
    // tens of milliseconds to build, more than a frame has. Called every frame by Update, so
    // a head shown a moment before it is sprayed is ready by the first stamp; a stamp before
    // then finishes the build at once.
    void BuildAhead(double seconds);
    // Rasterises the UVs of the object's mesh now (see PaintSurface::PrepareLayout).
    void PrepareLayout();
    static constexpr double kBuildAheadSeconds = 0.35e-3;
    void Update() override;
    const PaintSurface& GetSurface() const { return surface_; }
    // Changes with every build of the surface.
    uint64_t GetSurfaceVersion() const { return surfaceVersion_; }

    // The last strokes, for a renderer that paints its copy of the texture itself. Strokes are
    // numbered from 1; GetStroke(n) is nullptr once stroke n is dropped for newer ones.
    static constexpr int kKeptStrokes = 8;
    // Set by a renderer that paints every kept stroke on its own copy of the texture, from the
    // surface's points: stamps then keep each stroke's reach for it, and bump the texture's
    // version without marking the texels changed (nobody would take them). A stroke kept
    // while this is off is marked as any edit, and cannot be painted again.
    void SetStrokesRepainted(bool on) { strokesRepainted_ = on; }
    bool AreStrokesRepainted() const { return strokesRepainted_; }
    uint64_t GetStrokeCount() const { return strokeCount_; }
    const PaintStroke* GetStroke(uint64_t n) const {
        return n == 0 || n > strokeCount_ || strokeCount_ - n >= kKeptStrokes
                   ? nullptr
                   : &strokes_[n % kKeptStrokes];
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PaintCounter;
    void EnsureTexture();
    void AttachToRenderer();
    const Mesh* CurrentMesh();
    bool IsFresh(const Mesh* mesh) const;
    // Begins a build from the mesh as it is now, unless one from this very version is under way.
    void StartBuildUnlessUnderWay(const Mesh* mesh);
    void AfterBuild(const Mesh* mesh);
    void ForgetUniformCells();

    int width_ = kDefaultResolution, height_ = kDefaultResolution;
    Rgba clearColor_{1, 1, 1, 1};
    uint32_t clearPacked_ = 0xffffffffu;
    std::shared_ptr<Texture> texture_;
    PaintSurface surface_;
    const Mesh* builtMesh_ = nullptr;
    uint64_t builtVersion_ = 0;
    // The mesh and version a build under way was begun from.
    const Mesh* buildingMesh_ = nullptr;
    uint64_t buildingVersion_ = 0;
    std::vector<PaintCounter*> counters_;
    // Per surface cell: every texel known to hold cellColor_ (so a stamp can skip it).
    std::vector<uint8_t> cellUniform_;
    std::vector<uint32_t> cellColor_;
    std::vector<uint32_t> flipScratch_;  // a stamp's flips over one cell's blocks
    // A stroke's changed region in tiles of kTile x kTile texels, one bit each, sent to the
    // texture as a few rectangles at the end: far cheaper than merging cell by cell. For a
    // renderer that paints the strokes again, the tiles of every cell a stroke reaches instead.
    static constexpr int kTile = 8;
    // The tiles of each cell's rectangles, as words of tileBits_ and the bits to set in them,
    // worked out at each build: marking a cell is then a few ORs.
    struct CellTiles {
        uint32_t word;
        uint64_t bits;
    };
    void FindCellTiles();
    void MarkCellTiles(size_t cell);
    // Sends the marked tiles to the texture's changed region, or to the stroke's reach, as
    // disjoint rectangles, and clears them.
    void FlushTiles(PaintStroke* stroke);
    std::vector<uint64_t> tileBits_;
    int tileWords_ = 0;  // per row of tiles
    int tileRowLo_ = INT32_MAX, tileRowHi_ = -1;
    std::vector<uint32_t> cellTileStart_;  // cell c: cellTiles_[cellTileStart_[c] .. [c + 1])
    std::vector<CellTiles> cellTiles_;
    std::vector<int> cellTileRows_;  // cell c: its first and last row of tiles at 2c, 2c + 1
    PaintStroke strokes_[kKeptStrokes];
    uint64_t strokeCount_ = 0;
    uint64_t surfaceVersion_ = 0;
    bool strokesRepainted_ = false;
    uint64_t ownVersion_ = 0;  // the texture's version after our last write
    bool loggedNoMesh_ = false;
};

// Counts the texels of a paintable that the brush has changed, over the texels its mask mesh's
// UV triangles cover (without a mask: every texel of the paintable's surface). Mask texels that
// the paintable's own mesh does not cover can never be painted and are not counted.
class PaintCounter : public ComponentT<PaintCounter, Behaviour> {
public:
    PaintCounter() = default;
    PaintCounter(const PaintCounter& other);
    ~PaintCounter() override;

    // The paintable watched; by default the one on this object or its parents.
    void SetPaintable(Paintable* paintable);
    Paintable* GetPaintable();
    // The mask is rasterised at the paintable's resolution now; the mesh is not kept.
    void SetMaskMesh(const Mesh* mesh);

    size_t GetChangedCount() { return Sync() ? changed_ : 0; }
    size_t GetWatchedCount() { return Sync() ? watched_ : 0; }
    float GetRatio();  // 0 when nothing is watched
    // The ratio as counted now, or as GetRatio last gave it while a build is due: building and
    // counting nothing, for readers that must not cost the frame a build.
    float GetLastRatio() const;

    void OnEnable() override;
    void OnDisable() override;
    void RemapReferences(const CloneMap& map) override;

private:
    friend class Paintable;
    bool Sync();  // binds to the paintable and builds the mask when needed
    void Recount();
    // Every texel of the cell turned from the clear colour to paint, or back.
    void CountCellFlips(size_t cell, bool nowChanged);
    // A stamp turned the flagged texels of these blocks (flip[8 * b + k] == 1 for lane k of
    // block b) from the clear colour to paint, or back.
    void CountFlips(const uint32_t* flip, const PaintSurface::BlockTexels* blocks, size_t count,
                    size_t texels, bool nowChanged);
    void Detach();

    Paintable* paintable_ = nullptr;
    bool explicitPaintable_ = false;
    std::vector<uint8_t> mask_;  // empty: the paintable's coverage
    std::vector<Vec2> maskUvs_;  // kept to re-rasterise after a resolution change
    std::vector<uint32_t> maskIndices_;
    bool hasMask_ = false;
    int maskWidth_ = 0, maskHeight_ = 0;
    size_t changed_ = 0, watched_ = 0;
    std::vector<uint32_t> cellWatched_;  // watched texels per surface cell
    bool counted_ = false;
    float lastRatio_ = 0;  // as GetRatio last gave it
};

// A sphere brush at the object's world position. While active (and enabled in a scene) it
// paints every registered paintable once a frame, in LateUpdate.
class PaintBrush : public ComponentT<PaintBrush, Behaviour> {
public:
    float radius = 0.1f;  // world units
    Rgba color{1, 0, 0, 1};
    bool active = true;

    // Fill-in stamps queued for this frame's stroke; more are dropped.
    static constexpr int kMaxQueued = 32;

    void SetColor(Rgba c) { color = c; }
    // A world-space spot for this frame's stroke: painted with the brush's own, in one pass.
    void QueueStamp(Vec3 world);
    // Paints the queued spots and the brush's position now, whatever the flags; returns the
    // number of texels changed.
    size_t StampNow();
    // Every queued spot is painted, and the brush's position too while active.
    void LateUpdate() override;

private:
    Vec3 queued_[kMaxQueued + 1];  // and room for the brush's own position
    int queuedCount_ = 0;
};

// What the game reads and asks of the painting.
class PaintService {
public:
    // The share, 0..1, of the texels watched by every enabled counter that the brush has
    // changed (the sum of changed over the sum of watched). 0 without counters.
    static float GetPaintedRatio();
    // Clears the first registered paintable (the painted head) to the colour.
    static void ClearPaintable(Rgba color);
    static void ClearAllPaintables(Rgba color);
    static Paintable* GetFirstPaintable();
    static const std::vector<Paintable*>& GetPaintables();
    static const std::vector<PaintCounter*>& GetCounters();
    // Paints every registered paintable; returns the number of texels changed.
    static size_t Stamp(Vec3 worldCentre, float radius, Rgba color);
    static size_t Stamp(const Vec3* worldCentres, size_t count, float radius, Rgba color);
};

}  // namespace Kelvara
