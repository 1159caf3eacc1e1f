#include "game/steps/sculpt_outline.h"

#include <cmath>
#include <vector>

#include "engine/geom/mesh_deform.h"
#include "engine/scene/camera.h"
#include "game/head/face.h"

namespace Kelvara {

namespace {
constexpr int kSamples = 96;
}

std::shared_ptr<Mesh> BuildSculptOutline(const FaceView& view, const Camera* cam, float depth,
                                         float width) {
    const FfdModifier* ffd = view.ffd3X3X3;
    if (ffd == nullptr)
        return nullptr;
    const Transform& t = view.GetTransform();
    // The lattice as it will be once every movable point sits on its target.
    FfdLattice lattice = ffd->GetLattice();
    for (const FaceDeformationPoint* p : view.deformationPoints) {
        if (p == nullptr || !p->canMove)
            continue;
        for (int j : p->pointsToMoveIndexes) {
            const Vec3 world(p->targetPos.x + p->offset.x, p->targetPos.y + p->offset.y,
                             ffd->GetControlPointWorld(j).z);
            lattice.SetPoint(j, t.InverseTransformPoint(world));
        }
    }
    // The ball's rim as the camera sees it: the ellipse of its bounds through its middle.
    const Bounds& box = lattice.GetBox();
    const Vec3 c = box.center, h = box.extents;
    std::vector<Vec3> rim(kSamples), bent(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const float a = 6.2831853f * float(i) / float(kSamples);
        rim[size_t(i)] = Vec3(c.x + h.x * std::cos(a), c.y + h.y * std::sin(a), c.z);
    }
    lattice.Bind(rim);
    lattice.Evaluate(rim, bent);
    const Vec3 eye = cam != nullptr ? cam->GetTransform().GetPosition() : Vec3(0, 0, -100);
    for (Vec3& p : bent) {
        p = t.TransformPoint(p);
        // Along the ray from the eye, so the ribbon in front covers the rim on the screen.
        const float k = std::abs(p.z - eye.z) > 1e-4f ? (depth - eye.z) / (p.z - eye.z) : 1.0f;
        p = eye + (p - eye) * k;
    }
    std::vector<Vec3> positions, normals;
    std::vector<uint32_t> indices;
    for (int i = 0; i < kSamples; ++i) {
        const Vec3 prev = bent[size_t((i + kSamples - 1) % kSamples)];
        const Vec3 next = bent[size_t((i + 1) % kSamples)];
        Vec3 n(-(next.y - prev.y), next.x - prev.x, 0);
        const float len = std::sqrt(n.x * n.x + n.y * n.y);
        n = len > 1e-6f ? n * (0.5f * width / len) : Vec3(0);
        positions.push_back(bent[size_t(i)] - n);
        positions.push_back(bent[size_t(i)] + n);
        normals.push_back(Vec3(0, 0, -1));
        normals.push_back(Vec3(0, 0, -1));
        const uint32_t a = uint32_t(2 * i), b = uint32_t(2 * ((i + 1) % kSamples));
        // Both windings: the ribbon shows whichever way the camera looks at it.
        for (uint32_t k : {a, a + 1, b, b, a + 1, b + 1, a, b, a + 1, b, b + 1, a + 1})
            indices.push_back(k);
    }
    auto mesh = std::make_shared<Mesh>("SculptOutline");
    mesh->SetPositions(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetIndices(0, std::move(indices));
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace Kelvara
