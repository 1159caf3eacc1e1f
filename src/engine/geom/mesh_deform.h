#pragma once
// Mesh deformation: a modifier stack on an object (ModifyObject) and two modifiers, spherify
// and a 3x3x3 free-form-deformation lattice (FfdModifier). CPU only; the renderer and the mesh
// collider see the result through the working mesh's version.
//
// Implemented: [x] source / cached / working meshes, re-derived on MeshUpdated()
//              [x] modifiers in component order, re-run from the first one that changed
//              [x] spherify from -inf..+inf percent (0 = source, 100 = ball), linear in between
//              [x] 27-point lattice, world and local control points, weights bound once
//              [x] non-finite values refused  [x] seamless smooth normals after each change
//
// The frame: setters only mark a modifier changed; ModifyObject applies the stack in its
// LateUpdate (once however many control points moved), or now with Apply(). Nothing is
// allocated per frame once the source is set.
//
// A sculpting frame moves one or two control points. Every vertex of the box weighs every
// control point, so the whole mesh moves, but the lattice only adds the moved points' share
// (FfdLattice::Update), and the normals are normalised once per weld group. The Applies with
// nothing moved after such frames work out the lattice's full sum a share each, and the last
// of them writes it, so a shape at rest has the same floats however it was dragged there.
//
// Lattice index order (content and sculpting targets depend on it):
//   i = x + 3 * y + 9 * z, x, y, z in 0..2 from the bounds' min to max along local x, y, z.
//   So 0 is the (-x, -y, -z) corner, 13 the centre, 26 the (+x, +y, +z) corner.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/geom/float4.h"
#include "engine/geom/mesh.h"
#include "engine/scene/scene.h"

namespace Kelvara {

class ModifyObject;

// ---- Pure lattice (no scene) ---------------------------------------------------------------
// A degree-2 Bernstein lattice over a box. The deformed point is the source point plus the
// weighted sum of the 27 control-point offsets, so the lattice at rest is exactly the identity.
class FfdLattice {
public:
    static constexpr int kPointCount = 27;
    // Points further out than this (in the mesh's units) are bad data, not a sculpt.
    static constexpr float kMaxCoordinate = 1e6f;
    static constexpr int Index(int x, int y, int z) { return x + 3 * y + 9 * z; }
    using Offsets = std::array<Vec3, kPointCount>;
    // Past this many moved points Update sums everything again.
    static constexpr int kMaxMovedPoints = 6;

    FfdLattice() { Fit(Bounds{Vec3(0), Vec3(0.5f)}); }

    // Puts the control points at rest on the box (its flat sides are widened a little so every
    // axis has a size).
    void Fit(const Bounds& box);
    const Bounds& GetBox() const { return box_; }
    Vec3 GetRestPoint(int i) const;
    Vec3 GetPoint(int i) const { return GetRestPoint(i) + offsets_[i]; }
    // False (nothing changed) for a non-finite or far-off point; i must be in 0..26.
    bool SetPoint(int i, Vec3 p);
    void ResetPoints();
    bool IsAtRest() const;
    // Each control point's offset from its rest point.
    const Offsets& GetOffsets() const { return offsets_; }

    // Computes the 27 weights of every point, kept as their 9 Bernstein factors.
    void Bind(std::span<const Vec3> points);
    size_t GetBoundCount() const { return count_; }
    // out[v] = points[v] + sum_k w_k(v) * offset_k; spans as long as the bound count.
    void Evaluate(std::span<const Vec3> points, std::span<Vec3> out) const;
    // The same for the points of blocks [first, end) only: Evaluate a slice at a time.
    void EvaluateBlocks(std::span<const Vec3> points, std::span<Vec3> out, size_t first,
                        size_t end) const;
    size_t GetBlockCount() const { return (count_ + kBlock - 1) / kBlock; }
    // Evaluate for a mesh being sculpted: `out` and `applied` (the offsets `out` was made with)
    // are this lattice's last Update result for the same points. The sum is linear in the
    // offsets, so a frame that moves a few control points adds each one's weight times its
    // move: a few multiply-adds per vertex, but not the very floats of Evaluate (they drift a
    // float's rounding per frame). `full` (or many moved points) sums everything, as Evaluate.
    enum class UpdateKind { kNone, kAdded, kFull };
    UpdateKind Update(std::span<const Vec3> points, std::span<Vec3> out, Offsets& applied,
                      bool full);

    // Weight of control point i at a point of the box (for tests and tools).
    float GetWeight(int i, Vec3 p) const;

private:
    static constexpr int kBlock = 16;   // vertices per weight block, SoA inside
    static constexpr int kFactors = 9;  // Bx0..2, By0..2, Bz0..2: weight(x,y,z) = Bx*By*Bz
    void EvaluateBlock(size_t blk, std::span<const Vec3> points, std::span<Vec3> out) const;
    Bounds box_;
    std::array<Vec3, kPointCount> offsets_{};
    std::vector<float> weights_;  // [block][kFactors][kBlock]
    size_t count_ = 0;
};

// ---- Modifiers ----------------------------------------------------------------------------
class MeshModifier : public Component {
public:
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsDirty() const { return dirty_; }
    void MarkDirty() { dirty_ = true; }

protected:
    MeshModifier() = default;
    MeshModifier(const MeshModifier& other)
        : Component(other), enabled_(other.enabled_), dirty_(true) {}

private:
    friend class ModifyObject;
    // A new source: fit to it and bind. `input` is this stage's input, `bounds` its bounds.
    virtual void OnSourceChanged(std::span<const Vec3> input, const Bounds& bounds) = 0;
    // An earlier modifier changed this stage's input (same vertex count).
    virtual void OnInputChanged(std::span<const Vec3> input) = 0;
    virtual void Modify(std::span<const Vec3> input, std::span<Vec3> output) = 0;
    // Switched on or off: while off the stack copies this stage's input over its output.
    virtual void OnEnabledChanged() {}
    // True when the last Modify took a quick path whose floats are not the exact ones: on the
    // frames when nothing changes the stack then calls AdvanceSettling with this stage's input
    // until it says the exact output is ready, and runs this modifier once more to write it.
    virtual bool NeedsSettling() const { return false; }
    virtual bool AdvanceSettling(std::span<const Vec3> /*input*/) { return true; }

    bool enabled_ = true;
    bool dirty_ = true;
};

// Moves each vertex towards (100) or past the point at the mean radius in its direction from
// the bounds' centre. The percentage is linear and unbounded: -50 pushes the box's corners
// out, 170 overshoots the ball; both stay finite.
class SpherifyModifier : public ComponentT<SpherifyModifier, MeshModifier> {
public:
    float GetPercentage() const { return percentage_; }
    // A non-finite value is refused (logged once).
    void SetPercentage(float percent);

private:
    void OnSourceChanged(std::span<const Vec3> input, const Bounds& bounds) override;
    void OnInputChanged(std::span<const Vec3> input) override;
    void Modify(std::span<const Vec3> input, std::span<Vec3> output) override;

    float percentage_ = 0.0f;
    std::vector<Vec3> toSphere_;  // per vertex: sphere point - vertex
    bool loggedBadValue_ = false;
};

// The 3x3x3 lattice on the stack's mesh, fitted to the bounds of its input when the source is
// set. Control points are in the object's local space (the mesh's space) or in world space
// through the object's transform. Bad indices and non-finite points are refused and logged
// once; they never reach the mesh.
class FfdModifier : public ComponentT<FfdModifier, MeshModifier> {
public:
    static constexpr int kPointCount = FfdLattice::kPointCount;
    // After a drag the exact sum is worked out over this many frames with nothing moved, a
    // share each, so no frame pays for the whole sum; the last one writes it.
    static constexpr size_t kSettleFrames = 4;

    FfdModifier() = default;
    // A copy starts from the full sum: its stage output is not the one this modifier wrote.
    FfdModifier(const FfdModifier& other)
        : ComponentT(other), lattice_(other.lattice_), logged_(other.logged_) {}

    Vec3 GetControlPointLocal(int i) const;
    void SetControlPointLocal(int i, Vec3 p);
    Vec3 GetControlPointWorld(int i) const;
    void SetControlPointWorld(int i, Vec3 p);
    // Back to the rest lattice.
    void ResetControlPoints();
    const FfdLattice& GetLattice() const { return lattice_; }

private:
    void OnSourceChanged(std::span<const Vec3> input, const Bounds& bounds) override;
    void OnInputChanged(std::span<const Vec3> input) override;
    void Modify(std::span<const Vec3> input, std::span<Vec3> output) override;
    void OnEnabledChanged() override { outputValid_ = false; }
    bool NeedsSettling() const override { return outputValid_ && !outputExact_; }
    bool AdvanceSettling(std::span<const Vec3> input) override;
    bool CheckIndex(int i) const;
    void LogOnce(const std::string& line) const;

    FfdLattice lattice_;
    bool weightsStale_ = true;
    // The output last written, for the same input, with the offsets in applied_: the next
    // Modify into it adds only the moved points' share. Exact: the full sum's floats.
    FfdLattice::Offsets applied_{};
    const Vec3* outputAt_ = nullptr;
    bool outputValid_ = false;
    bool outputExact_ = false;
    // The exact sum for the offsets in applied_, its first settledBlocks_ blocks worked out.
    std::vector<Vec3> settled_;
    size_t settledBlocks_ = 0;
    mutable bool logged_ = false;
};

// ---- The stack ------------------------------------------------------------------------------
// Source: the mesh the stack reads when told MeshUpdated(). Cached: the stack's own snapshot of
// the source, never shared, which every run starts from. Working: the mesh the stack writes
// (positions, normals, bounds); a MeshFilter on the same object is pointed at it. Source and
// working may be the same mesh (a view handing its mesh on): the snapshot keeps that safe.
// Modifiers are the MeshModifier components of the same object, in component order.
class ModifyObject : public ComponentT<ModifyObject, Behaviour> {
public:
    ModifyObject() = default;
    ModifyObject(const ModifyObject& other);

    const std::shared_ptr<Mesh>& GetSourceMesh() const { return source_; }
    const Mesh& GetCachedMesh() const { return cached_; }
    const std::shared_ptr<Mesh>& GetWorkingMesh() const { return working_; }
    void SetSourceMesh(std::shared_ptr<Mesh> mesh) { source_ = std::move(mesh); }
    void SetWorkingMesh(std::shared_ptr<Mesh> mesh);
    // Source and working mesh at once.
    void SetMesh(std::shared_ptr<Mesh> mesh);

    // Takes a new snapshot of the source, refits every modifier and applies the stack. Without
    // a source, the object's MeshFilter mesh is the source.
    void MeshUpdated();
    // Runs the stack from the first changed modifier; does nothing when none changed.
    void Apply();

    void LateUpdate() override { Apply(); }
    void RemapReferences(const CloneMap&) override;

private:
    void CollectModifiers();
    void Rebuild(bool refit);
    void WriteWorking(std::span<const Vec3> positions);
    void RecalculateNormals(Mesh& mesh);
    void BuildNormalWelds();

    std::shared_ptr<Mesh> source_;
    Mesh cached_;
    std::shared_ptr<Mesh> working_;
    bool ready_ = false;
    bool wasReady_ = false;  // a clone of a ready stack, rebuilt once its tree is cloned
    std::vector<MeshModifier*> modifiers_;  // reused each Apply
    // The scene structure version modifiers_ was collected at; a copy collects anew.
    uint64_t modifiersVersion_ = UINT64_MAX;
    std::vector<std::vector<Vec3>> stageOutputs_;  // one per modifier, sized at MeshUpdated
    size_t boundModifierCount_ = 0;
    // Smooth normals across UV seams: vertices at the same position share one normal.
    std::vector<uint32_t> weldOf_;      // vertex -> weld group
    std::vector<uint32_t> triCorners_;  // the snapshot's triangles, all sub-meshes in order
    std::vector<uint32_t> weldFirst_;   // per weld group, its first vertex
    std::vector<uint32_t> seamCopies_;  // the vertices after their group's first, ascending
    // The faces at each weld group: kWeldSlots per group (six triangles meet at a vertex of a
    // grid), then the faces of the groups with more, listed in weldOverflow_.
    static constexpr uint32_t kWeldSlots = 6;
    struct WeldOverflow {
        uint32_t group, first, count;
    };
    std::vector<uint32_t> weldFaces_;
    std::vector<WeldOverflow> weldOverflow_;
    // Per triangle of triCorners_, area-weighted, and one more of -0 the short groups pad with.
    std::vector<Float4> faceNormals_;
    std::vector<Float4> positions4_;  // the working positions, as RecalculateNormals reads them
};

}  // namespace Kelvara
