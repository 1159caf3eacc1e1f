#include "game/assembly/task_head_shape.h"

#include <string>
#include <vector>

#include "engine/base/resources.h"
#include "engine/geom/mesh_deform.h"
#include "engine/geom/mesh_shapes.h"
#include "game/assembly/face_view_templates.h"
#include "game/data/level.h"
#include "game/head/face.h"
#include "game/services/save_face_points_manager.h"

namespace Kelvara {

namespace {
// Half the lattice of the ball the player hands on (its bounds), in world units.
constexpr float kGameLatticeHalf = 0.62f;
}  // namespace

Mesh BuildTargetShapedHead(const Level& level, float radius) {
    Mesh mesh = MeshShapes::BuildCubeSphere(radius, 20);
    const FaceView* view = nullptr;
    for (const Step& step : level.steps)
        if (step.type == StepType::sculpting && step.facePrefab != nullptr)
            view = step.facePrefab->GetComponent<FaceView>();
    if (view == nullptr)
        return mesh;
    const std::string name = SaveFacePointsManager::ResourceName(level.id);
    const auto text = Resources::LoadText(name);
    if (!text)
        return mesh;
    std::string error;  // the game's own load reports a bad file
    const auto targets = SaveFacePointsManager::Parse(*text, name, error);

    FfdLattice lattice;
    lattice.Fit(Bounds::FromPoints(mesh.GetPositions()));
    // From the game's head to this one: the same lattice, smaller.
    const float toPicture = lattice.GetBox().extents.x / kGameLatticeHalf;
    for (const FaceDeformationPoint* p : view->deformationPoints) {
        const FaceDeformationTargetPoint* target = nullptr;
        for (const auto& t : targets)
            if (t.index == p->index && target == nullptr)
                target = &t;
        if (target == nullptr)
            continue;
        // The game's offset: the point's start (its lattice point halved) or, on the level
        // that keeps its offsets, the authored one.
        const Vec3 rest = lattice.GetRestPoint(p->index) / toPicture;
        const Vec3 offset = level.id == 30 ? p->offset : 0.5f * rest;
        const Vec3 pos = target->pos - kHeadPosition;
        for (int j : p->pointsToMoveIndexes) {
            const Vec3 game(pos.x + offset.x, pos.y + offset.y, 0);
            lattice.SetPoint(
                j, Vec3(game.x * toPicture, game.y * toPicture, lattice.GetRestPoint(j).z));
        }
    }
    std::vector<Vec3> positions = mesh.GetPositions();
    std::vector<Vec3> bent(positions.size());
    lattice.Bind(positions);
    lattice.Evaluate(positions, bent);
    mesh.SetPositions(std::move(bent));
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    return mesh;
}

}  // namespace Kelvara
