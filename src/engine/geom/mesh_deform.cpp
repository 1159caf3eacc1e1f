#include "engine/geom/mesh_deform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "engine/base/assert.h"
#include "engine/base/log.h"

namespace Kelvara {

namespace {
bool IsFinite(Vec3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Quadratic Bernstein basis at t.
inline void Bernstein2(float t, float out[3]) {
    float s = 1.0f - t;
    out[0] = s * s;
    out[1] = 2.0f * s * t;
    out[2] = t * t;
}
}  // namespace

// ---- FfdLattice ---------------------------------------------------------------------------
void FfdLattice::Fit(const Bounds& box) {
    box_ = box;
    // A flat mesh (a plane) still needs a lattice with thickness to divide by.
    box_.extents = glm::max(box.extents, Vec3(1e-4f));
    ResetPoints();
}

Vec3 FfdLattice::GetRestPoint(int i) const {
    KELVARA_ASSERT(i >= 0 && i < kPointCount, "lattice index out of range");
    Vec3 cell(static_cast<float>(i % 3), static_cast<float>(i / 3 % 3), static_cast<float>(i / 9));
    return box_.GetMin() + box_.extents * cell;  // half size per step: min, centre, max
}

bool FfdLattice::SetPoint(int i, Vec3 p) {
    KELVARA_ASSERT(i >= 0 && i < kPointCount, "lattice index out of range");
    if (!IsFinite(p) || glm::any(glm::greaterThan(glm::abs(p), Vec3(kMaxCoordinate))))
        return false;
    offsets_[i] = p - GetRestPoint(i);
    return true;
}

void FfdLattice::ResetPoints() {
    offsets_.fill(Vec3(0));
}

bool FfdLattice::IsAtRest() const {
    return std::all_of(offsets_.begin(), offsets_.end(), [](Vec3 o) { return o == Vec3(0); });
}

float FfdLattice::GetWeight(int i, Vec3 p) const {
    Vec3 t = (p - box_.GetMin()) / box_.GetSize();
    float bx[3], by[3], bz[3];
    Bernstein2(t.x, bx);
    Bernstein2(t.y, by);
    Bernstein2(t.z, bz);
    return bx[i % 3] * by[i / 3 % 3] * bz[i / 9];
}

void FfdLattice::Bind(std::span<const Vec3> points) {
    count_ = points.size();
    size_t blocks = (count_ + kBlock - 1) / kBlock;
    weights_.assign(blocks * kFactors * kBlock, 0.0f);  // padding lanes weigh nothing
    Vec3 lo = box_.GetMin(), inv = 1.0f / box_.GetSize();
    for (size_t v = 0; v < count_; ++v) {
        Vec3 t = (points[v] - lo) * inv;
        float b[kFactors];
        Bernstein2(t.x, b);
        Bernstein2(t.y, b + 3);
        Bernstein2(t.z, b + 6);
        float* w = &weights_[(v / kBlock) * kFactors * kBlock + v % kBlock];
        for (int f = 0; f < kFactors; ++f)
            w[f * kBlock] = b[f];
    }
}

// One block of the 27-term sum, factored: sum_z Bz * sum_y By * sum_x Bx * offset(x, y, z). Same
// result as the 27 products, in 39 multiply-adds per axis instead of 54 operations, and a third
// of the memory per vertex.
void FfdLattice::EvaluateBlock(size_t blk, std::span<const Vec3> points,
                               std::span<Vec3> out) const {
    const float* w = &weights_[blk * kFactors * kBlock];
    const float *bx0 = w, *bx1 = w + kBlock, *bx2 = w + 2 * kBlock;
    float dx[kBlock] = {}, dy[kBlock] = {}, dz[kBlock] = {};
    for (int z = 0; z < 3; ++z) {
        const float* bz = w + (6 + z) * kBlock;
        float sx[kBlock] = {}, sy[kBlock] = {}, sz[kBlock] = {};
        for (int y = 0; y < 3; ++y) {
            const float* by = w + (3 + y) * kBlock;
            Vec3 o0 = offsets_[Index(0, y, z)], o1 = offsets_[Index(1, y, z)],
                 o2 = offsets_[Index(2, y, z)];
            // The lanes side by side: plain SIMD multiply-adds.
            for (int l = 0; l < kBlock; ++l) {
                sx[l] += by[l] * (bx0[l] * o0.x + bx1[l] * o1.x + bx2[l] * o2.x);
                sy[l] += by[l] * (bx0[l] * o0.y + bx1[l] * o1.y + bx2[l] * o2.y);
                sz[l] += by[l] * (bx0[l] * o0.z + bx1[l] * o1.z + bx2[l] * o2.z);
            }
        }
        for (int l = 0; l < kBlock; ++l) {
            dx[l] += bz[l] * sx[l];
            dy[l] += bz[l] * sy[l];
            dz[l] += bz[l] * sz[l];
        }
    }
    size_t first = blk * kBlock;
    size_t n = std::min<size_t>(kBlock, count_ - first);
    for (size_t l = 0; l < n; ++l)
        out[first + l] = points[first + l] + Vec3(dx[l], dy[l], dz[l]);
}

void FfdLattice::Evaluate(std::span<const Vec3> points, std::span<Vec3> out) const {
    EvaluateBlocks(points, out, 0, GetBlockCount());
}

void FfdLattice::EvaluateBlocks(std::span<const Vec3> points, std::span<Vec3> out, size_t first,
                                size_t end) const {
    KELVARA_ASSERT(points.size() == count_ && out.size() == count_,
                   "lattice bound to another mesh");
    for (size_t blk = first, blocks = std::min(end, GetBlockCount()); blk < blocks; ++blk)
        EvaluateBlock(blk, points, out);
}

FfdLattice::UpdateKind FfdLattice::Update(std::span<const Vec3> points, std::span<Vec3> out,
                                          Offsets& applied, bool full) {
    KELVARA_ASSERT(points.size() == count_ && out.size() == count_,
                   "lattice bound to another mesh");
    // Which points moved since `out` was made, and by how much.
    int moved = 0;
    int movedPoint[kMaxMovedPoints];
    Vec3 movedBy[kMaxMovedPoints];
    for (int k = 0; k < kPointCount; ++k)
        if (offsets_[k] != applied[k]) {
            if (moved < kMaxMovedPoints) {
                movedPoint[moved] = k;
                movedBy[moved] = offsets_[k] - applied[k];
            }
            ++moved;
        }
    applied = offsets_;
    if (full || moved > kMaxMovedPoints) {
        Evaluate(points, out);
        return UpdateKind::kFull;
    }
    if (moved == 0)
        return UpdateKind::kNone;
    // The sum is linear in the offsets: each moved point adds its weight times its move.
    for (size_t blk = 0, blocks = GetBlockCount(); blk < blocks; ++blk) {
        const float* w = &weights_[blk * kFactors * kBlock];
        float dx[kBlock] = {}, dy[kBlock] = {}, dz[kBlock] = {};
        for (int m = 0; m < moved; ++m) {
            const int k = movedPoint[m];
            const float* bx = w + (k % 3) * kBlock;
            const float* by = w + (3 + k / 3 % 3) * kBlock;
            const float* bz = w + (6 + k / 9) * kBlock;
            const Vec3 d = movedBy[m];
            for (int l = 0; l < kBlock; ++l) {
                const float weight = bx[l] * by[l] * bz[l];
                dx[l] += weight * d.x;
                dy[l] += weight * d.y;
                dz[l] += weight * d.z;
            }
        }
        size_t first = blk * kBlock;
        size_t n = std::min<size_t>(kBlock, count_ - first);
        for (size_t l = 0; l < n; ++l)
            out[first + l] += Vec3(dx[l], dy[l], dz[l]);
    }
    return UpdateKind::kAdded;
}

// ---- Modifiers ----------------------------------------------------------------------------
void MeshModifier::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    dirty_ = true;
    enabled_ = enabled;
    OnEnabledChanged();
}

void SpherifyModifier::SetPercentage(float percent) {
    if (!std::isfinite(percent)) {
        if (!loggedBadValue_)
            Log::Write("deform: spherify percentage must be a finite number; kept at " +
                       std::to_string(percentage_));
        loggedBadValue_ = true;
        return;
    }
    if (percent != percentage_)
        MarkDirty();
    percentage_ = percent;
}

void SpherifyModifier::OnSourceChanged(std::span<const Vec3> input, const Bounds&) {
    OnInputChanged(input);
}

void SpherifyModifier::OnInputChanged(std::span<const Vec3> input) {
    toSphere_.resize(input.size());
    if (input.empty())
        return;
    Vec3 centre = Bounds::FromPoints(input).center;
    double sum = 0;
    for (Vec3 p : input)
        sum += glm::length(p - centre);
    float radius = static_cast<float>(sum / input.size());
    for (size_t v = 0; v < input.size(); ++v) {
        Vec3 d = input[v] - centre;
        float len = glm::length(d);
        // A vertex on the centre has no direction: it stays.
        toSphere_[v] = len > 1e-12f ? d * (radius / len) - d : Vec3(0);
    }
}

void SpherifyModifier::Modify(std::span<const Vec3> input, std::span<Vec3> output) {
    const float t = percentage_ * 0.01f;
    // As one run of floats, the same sums: as a loop over points, the browser build's compiler
    // left it scalar.
    static_assert(sizeof(Vec3) == 3 * sizeof(float));
    if (input.empty())
        return;
    const float* in = &input.data()->x;
    const float* to = &toSphere_.data()->x;
    float* out = &output.data()->x;
    for (size_t i = 0, n = 3 * input.size(); i < n; ++i)
        out[i] = in[i] + to[i] * t;
}

bool FfdModifier::CheckIndex(int i) const {
    if (i >= 0 && i < kPointCount)
        return true;
    LogOnce("deform: lattice control point " + std::to_string(i) + " does not exist (0..26)");
    return false;
}

void FfdModifier::LogOnce(const std::string& line) const {
    if (!logged_)
        Log::Write(line);
    logged_ = true;
}

Vec3 FfdModifier::GetControlPointLocal(int i) const {
    return CheckIndex(i) ? lattice_.GetPoint(i) : Vec3(0);
}

void FfdModifier::SetControlPointLocal(int i, Vec3 p) {
    if (!CheckIndex(i))
        return;
    if (p == lattice_.GetPoint(i))
        return;
    if (!lattice_.SetPoint(i, p)) {
        LogOnce("deform: lattice control point " + std::to_string(i) +
                " set to a non-finite or far-off position; kept where it was");
        return;
    }
    MarkDirty();
}

Vec3 FfdModifier::GetControlPointWorld(int i) const {
    return GetTransform().TransformPoint(GetControlPointLocal(i));
}

void FfdModifier::SetControlPointWorld(int i, Vec3 p) {
    if (!IsFinite(p)) {
        LogOnce("deform: lattice control point " + std::to_string(i) +
                " set to a non-finite position; kept where it was");
        return;
    }
    // A collapsed transform (scale 0) maps back to non-finite points; SetControlPointLocal
    // refuses those.
    SetControlPointLocal(i, GetTransform().InverseTransformPoint(p));
}

void FfdModifier::ResetControlPoints() {
    if (lattice_.IsAtRest())
        return;
    lattice_.ResetPoints();
    MarkDirty();
}

void FfdModifier::OnSourceChanged(std::span<const Vec3> input, const Bounds& bounds) {
    lattice_.Fit(bounds);
    weightsStale_ = true;
    OnInputChanged(input);
}

void FfdModifier::OnInputChanged(std::span<const Vec3>) {
    // Bound lazily: while the lattice rests (the box step) its weights are never needed.
    weightsStale_ = true;
    outputValid_ = false;
    settledBlocks_ = 0;
}

bool FfdModifier::AdvanceSettling(std::span<const Vec3> input) {
    const size_t blocks = lattice_.GetBlockCount();
    if (weightsStale_ || settled_.size() != input.size())
        return true;  // Modify binds again and sums everything
    const size_t end =
        std::min(blocks, settledBlocks_ + (blocks + kSettleFrames - 1) / kSettleFrames);
    lattice_.EvaluateBlocks(input, settled_, settledBlocks_, end);
    settledBlocks_ = end;
    return settledBlocks_ == blocks;
}

void FfdModifier::Modify(std::span<const Vec3> input, std::span<Vec3> output) {
    const bool sameOutput = outputValid_ && outputAt_ == output.data();
    outputAt_ = output.data();
    outputValid_ = true;
    // A settle worked out for the offsets this output was made with, all of it.
    // (A settle only reaches the block count by finishing: every Modify starts it over.)
    const bool settled = sameOutput && settledBlocks_ == lattice_.GetBlockCount() &&
                         lattice_.GetOffsets() == applied_;
    settledBlocks_ = 0;
    if (lattice_.IsAtRest()) {
        std::copy(input.begin(), input.end(), output.begin());
        // Exact as it is; the next move sums everything, as its output was not summed.
        outputValid_ = false;
        return;
    }
    if (weightsStale_ || lattice_.GetBoundCount() != input.size()) {
        lattice_.Bind(input);
        settled_.resize(input.size());
        weightsStale_ = false;
    } else if (settled) {
        std::copy(settled_.begin(), settled_.end(), output.begin());
        outputExact_ = true;
        return;
    }
    switch (lattice_.Update(input, output, applied_, !sameOutput)) {
        case FfdLattice::UpdateKind::kNone:
            break;
        case FfdLattice::UpdateKind::kAdded:
            outputExact_ = false;
            break;
        case FfdLattice::UpdateKind::kFull:
            outputExact_ = true;
            break;
    }
}

// ---- ModifyObject -------------------------------------------------------------------------
ModifyObject::ModifyObject(const ModifyObject& other) : ComponentT(other), cached_(other.cached_) {
    // A clone never shares meshes with the original: the two deform independently.
    if (other.working_)
        working_ = std::make_shared<Mesh>(*other.working_);
    if (other.source_)
        source_ =
            other.source_ == other.working_ ? working_ : std::make_shared<Mesh>(*other.source_);
    wasReady_ = other.ready_;
}

void ModifyObject::RemapReferences(const CloneMap&) {
    if (!working_)
        return;
    if (auto* filter = GetComponent<MeshFilter>())
        filter->SetMesh(working_);
    // The cloned modifiers keep their settings (a moved lattice stays moved).
    if (wasReady_)
        Rebuild(false);
}

void ModifyObject::SetWorkingMesh(std::shared_ptr<Mesh> mesh) {
    working_ = std::move(mesh);
    if (auto* filter = GetComponent<MeshFilter>(); filter && working_)
        filter->SetMesh(working_);
}

void ModifyObject::SetMesh(std::shared_ptr<Mesh> mesh) {
    source_ = mesh;
    SetWorkingMesh(std::move(mesh));
}

void ModifyObject::CollectModifiers() {
    // Searched again only once the scene's objects or components changed: the search asks
    // each component whether it is a modifier, a slow question in the browser.
    const uint64_t version = Scene::GetStructureVersion();
    if (version == modifiersVersion_)
        return;
    modifiersVersion_ = version;
    modifiers_.clear();
    GetGameObject().GetComponents(modifiers_);
}

void ModifyObject::MeshUpdated() {
    if (!source_) {
        auto* filter = GetComponent<MeshFilter>();
        if (filter == nullptr || !filter->GetSharedMesh()) {
            Log::Write("deform: " + GetGameObject().GetName() +
                       " has no mesh to deform (no source and no mesh filter)");
            return;
        }
        source_ = filter->GetSharedMesh();
    }
    cached_ = *source_;
    Rebuild(true);
}

void ModifyObject::Rebuild(bool refit) {
    cached_.RecalculateBounds();
    if (!working_)
        SetWorkingMesh(std::make_shared<Mesh>(cached_));
    if (working_.get() != source_.get() || working_->GetVertexCount() != cached_.GetVertexCount())
        *working_ = cached_;
    BuildNormalWelds();
    CollectModifiers();
    stageOutputs_.resize(modifiers_.size());
    std::span<const Vec3> input = cached_.GetPositions();
    Bounds bounds = cached_.GetBounds();
    for (size_t s = 0; s < modifiers_.size(); ++s) {
        MeshModifier& m = *modifiers_[s];
        if (refit)
            m.OnSourceChanged(input, bounds);
        else
            m.OnInputChanged(input);
        stageOutputs_[s].resize(input.size());
        if (m.IsEnabled())
            m.Modify(input, stageOutputs_[s]);
        else
            std::copy(input.begin(), input.end(), stageOutputs_[s].begin());
        m.dirty_ = false;
        input = stageOutputs_[s];
        // Later modifiers fit the shape the earlier ones made (a spherified box's lattice hugs
        // the ball).
        if (s + 1 < modifiers_.size())
            bounds = Bounds::FromPoints(input);
    }
    boundModifierCount_ = modifiers_.size();
    ready_ = true;
    WriteWorking(input);
}

void ModifyObject::Apply() {
    if (!ready_)
        return;
    CollectModifiers();
    if (modifiers_.size() != boundModifierCount_) {
        // A modifier was added or removed: fit everything again.
        Rebuild(true);
        return;
    }
    size_t first = modifiers_.size();
    for (size_t s = 0; s < modifiers_.size(); ++s)
        if (modifiers_[s]->IsDirty()) {
            first = s;
            break;
        }
    if (first == modifiers_.size()) {
        // Nothing changed: a modifier whose last run took a quick path works a share of its
        // exact output, and runs once more when all of it is ready.
        for (size_t s = 0; s < modifiers_.size(); ++s) {
            MeshModifier& m = *modifiers_[s];
            if (!m.IsEnabled() || !m.NeedsSettling())
                continue;
            if (m.AdvanceSettling(s == 0 ? std::span<const Vec3>(cached_.GetPositions())
                                         : stageOutputs_[s - 1])) {
                m.MarkDirty();
                first = s;
            }
            break;
        }
        if (first == modifiers_.size())
            return;
    }
    std::span<const Vec3> input =
        first == 0 ? std::span<const Vec3>(cached_.GetPositions()) : stageOutputs_[first - 1];
    for (size_t s = first; s < modifiers_.size(); ++s) {
        MeshModifier& m = *modifiers_[s];
        if (s != first)
            m.OnInputChanged(input);
        if (m.IsEnabled())
            m.Modify(input, stageOutputs_[s]);
        else
            std::copy(input.begin(), input.end(), stageOutputs_[s].begin());
        m.dirty_ = false;
        input = stageOutputs_[s];
    }
    WriteWorking(input);
}

void ModifyObject::WriteWorking(std::span<const Vec3> positions) {
    std::vector<Vec3>& out = working_->EditPositions();
    KELVARA_ASSERT(out.size() == positions.size(), "working mesh changed size: call MeshUpdated()");
    // With a copy in four lanes for the normals, which read each point about six times, and
    // the bounds as the points go by (the same comparisons as Bounds::FromPoints).
    positions4_.resize(positions.size());
    Float4 lo{}, hi{};
    if (!positions.empty())
        lo = hi = ToFloat4(positions[0]);
    std::copy(positions.begin(), positions.end(), out.begin());
    for (size_t v = 0, n = positions.size(); v < n; ++v) {
        const Float4 p = LoadFloat4(positions.data(), v, n);
        positions4_[v] = p;
        lo = Min4(lo, p);
        hi = Max4(hi, p);
    }
    RecalculateNormals(*working_);
    working_->SetBounds(positions.empty() ? Bounds{} : Bounds::FromMinMax(ToVec3(lo), ToVec3(hi)));
}

void ModifyObject::BuildNormalWelds() {
    const std::vector<Vec3>& pos = cached_.GetPositions();
    weldOf_.resize(pos.size());
    // Seams repeat a vertex for its second UV; those copies sit on exactly the same point.
    std::unordered_map<uint64_t, uint32_t> groups;
    groups.reserve(pos.size());
    uint32_t next = 0;
    for (size_t v = 0; v < pos.size(); ++v) {
        uint32_t bits[3];
        std::memcpy(bits, &pos[v], sizeof bits);
        uint64_t key = (uint64_t{bits[0]} * 0x9E3779B97F4A7C15ull) ^
                       (uint64_t{bits[1]} * 0xC2B2AE3D27D4EB4Full) ^ (uint64_t{bits[2]} << 1);
        auto [it, added] = groups.try_emplace(key, next);
        if (added)
            ++next;
        uint32_t g = it->second;
        weldOf_[v] = g;
    }
    // Keys that collide for different points would merge them: check and split.
    std::vector<Vec3> groupPos(next);
    std::vector<bool> seen(next, false);
    for (size_t v = 0; v < pos.size(); ++v) {
        uint32_t g = weldOf_[v];
        if (!seen[g]) {
            seen[g] = true;
            groupPos[g] = pos[v];
        } else if (groupPos[g] != pos[v]) {
            weldOf_[v] = next++;
        }
    }
    // Each group's first vertex takes its normal; the seam copies after it copy that one.
    weldFirst_.assign(next, 0);
    seamCopies_.clear();
    std::vector<bool> firstSeen(next, false);
    for (uint32_t v = 0; v < weldOf_.size(); ++v) {
        const uint32_t g = weldOf_[v];
        if (!firstSeen[g]) {
            firstSeen[g] = true;
            weldFirst_[g] = v;
        } else {
            seamCopies_.push_back(v);
        }
    }
    triCorners_.clear();
    for (size_t s = 0; s < cached_.GetSubMeshCount(); ++s) {
        const std::vector<uint32_t>& idx = cached_.GetIndices(s);
        triCorners_.insert(triCorners_.end(), idx.begin(), idx.begin() + idx.size() / 3 * 3);
    }
    // Each group's faces in triangle order (a face twice if two of its corners share the
    // group), summed in that order as a pass adding each face to its corners would: the first
    // kWeldSlots in the group's own slots, short groups padded with a face of normal -0 (adding
    // -0 changes no float, not even a zero's sign), the rest past every group's slots.
    const uint32_t faces = static_cast<uint32_t>(triCorners_.size() / 3);
    weldFaces_.assign(static_cast<size_t>(next) * kWeldSlots, faces);
    std::vector<uint32_t> filled(next, 0);
    std::vector<std::vector<uint32_t>> extra;
    for (size_t k = 0; k < triCorners_.size(); ++k) {
        const uint32_t g = weldOf_[triCorners_[k]];
        const uint32_t f = static_cast<uint32_t>(k / 3);
        if (filled[g] < kWeldSlots) {
            weldFaces_[g * kWeldSlots + filled[g]++] = f;
            continue;
        }
        if (extra.empty())
            extra.resize(next);
        extra[g].push_back(f);
    }
    weldOverflow_.clear();
    for (uint32_t g = 0; g < extra.size(); ++g) {
        if (extra[g].empty())
            continue;
        weldOverflow_.push_back(
            {g, static_cast<uint32_t>(weldFaces_.size()), static_cast<uint32_t>(extra[g].size())});
        weldFaces_.insert(weldFaces_.end(), extra[g].begin(), extra[g].end());
    }
    faceNormals_.assign(faces + 1, Float4{-0.0f, -0.0f, -0.0f, -0.0f});
}

void ModifyObject::RecalculateNormals(Mesh& mesh) {
    const Float4* pos = positions4_.data();
    // The faces' normals first, then each weld group sums its own faces: no pass writes where
    // another reads, and every group does the same work, so nothing waits on a store or a
    // branch guessed wrong. A group is normalised once for all its copies along the seams.
    const uint32_t* c = triCorners_.data();
    Float4* face = faceNormals_.data();
    for (size_t f = 0, faces = faceNormals_.size() - 1; f < faces; ++f, c += 3) {
        const Float4 a = pos[c[0]];
        // Twice the area: big faces weigh more. Kept in (z, x, y) order, turned back once
        // per group.
        face[f] = CrossZxy4(pos[c[1]] - a, pos[c[2]] - a);
    }
    const auto slotSum = [&](size_t g) {
        static_assert(kWeldSlots == 6);
        const uint32_t* slot = &weldFaces_[g * kWeldSlots];
        return ((((Float4{} + face[slot[0]]) + face[slot[1]]) + face[slot[2]]) + face[slot[3]] +
                face[slot[4]]) +
               face[slot[5]];
    };
    const auto unit = [](Float4 n) {
        const Float4 n2 = n * n;
        const float len2 = n2[1] + n2[2] + n2[0];  // x, y, z
        // One division for the three components.
        return len2 > 1e-30f && std::isfinite(len2) ? FromZxy(n * (1.0f / std::sqrt(len2)))
                                                    : Vec3(0, 1, 0);
    };
    std::vector<Vec3>& normals = mesh.EditNormals();
    normals.resize(weldOf_.size());
    Vec3* out = normals.data();
    // Four groups at a time: their sums turned into x, y and z rows give the four lengths in
    // one square root and one division, each lane the same floats as unit() takes.
    const size_t groups = weldFirst_.size();
    size_t g = 0;
    for (; g + 4 <= groups; g += 4) {
        const Float4 s0 = slotSum(g), s1 = slotSum(g + 1), s2 = slotSum(g + 2), s3 = slotSum(g + 3);
        const Float4 lo01 = __builtin_shufflevector(s0, s1, 0, 4, 1, 5);
        const Float4 lo23 = __builtin_shufflevector(s2, s3, 0, 4, 1, 5);
        const Float4 hi01 = __builtin_shufflevector(s0, s1, 2, 6, 3, 7);
        const Float4 hi23 = __builtin_shufflevector(s2, s3, 2, 6, 3, 7);
        // Rows of lanes 0, 1 and 2: z, x and y.
        const Float4 z = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
        const Float4 x = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
        const Float4 y = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
        const Float4 len2 = x * x + y * y + z * z;
        const Float4 inv = 1.0f / Sqrt4(len2);
        // Lengths too small or not finite (NaN fails both) take the fallback, as in unit().
        const auto ok = (len2 > 1e-30f) & (len2 < std::numeric_limits<float>::infinity());
        // Spelled out lane by lane: a loop over the lanes left the browser build storing the
        // four to memory and dividing them one at a time.
        const auto put = [&](size_t i, Float4 sum, float invLength, bool fine) {
            out[weldFirst_[g + i]] = fine ? FromZxy(sum * invLength) : Vec3(0, 1, 0);
        };
        put(0, s0, inv[0], ok[0] != 0);
        put(1, s1, inv[1], ok[1] != 0);
        put(2, s2, inv[2], ok[2] != 0);
        put(3, s3, inv[3], ok[3] != 0);
    }
    for (; g < groups; ++g)
        out[weldFirst_[g]] = unit(slotSum(g));
    // The few groups with more faces than slots, again with all their faces.
    for (const WeldOverflow& o : weldOverflow_) {
        Float4 n = slotSum(o.group);
        for (uint32_t k = o.first; k < o.first + o.count; ++k)
            n += face[weldFaces_[k]];
        out[weldFirst_[o.group]] = unit(n);
    }
    for (uint32_t v : seamCopies_)
        out[v] = out[weldFirst_[weldOf_[v]]];
}

}  // namespace Kelvara
