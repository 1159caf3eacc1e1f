#pragma once
// The head as the player builds it: one face view per step that has a face template, the
// sculpting handles on them, and the level's sculpting targets.
//
// Ownership: a Face is owned by GameData (CurFace) and only points at its views, which are
// scene objects of the game scene and go with it. A FaceView's pointer fields all point into
// its own template tree and are remapped onto the clone when it is instantiated.

#include <vector>

#include "engine/scene/scene.h"
#include "game/data/placeable_type.h"
#include "game/head/target_point.h"

namespace Kelvara {

class Level;
class MeshRenderer;
class MeshFilter;
class MeshCollider;
class SpherifyModifier;
class FfdModifier;
class ModifyObject;
class PaintCounter;
class PlayceableView;
class FaceDeformationPoint;

// The draggable handle of one lattice control point.
class FaceDeformationPoint : public ComponentT<FaceDeformationPoint, Behaviour> {
public:
    Vec3 targetPos{0, 0, 0};
    Vec3 offset{0, 0, 0};
    // The offset the template gives the point. The lump's step change rewrites `offset` for
    // every level; the level that sculpts with the template's offsets takes them from here.
    Vec3 templateOffset{0, 0, 0};
    bool canMove = false;
    Vec3 pointStartPos{0, 0, 0};
    int index = 0;  // lattice control point 0..26, and the key of its target point
    std::vector<int> pointsToMoveIndexes;
    MeshRenderer* rend = nullptr;
    SceneObject* connectEffect = nullptr;
    MeshRenderer* targetPointRend = nullptr;
    // A ring that shows where the point goes for the whole step, whether or not it is held.
    SceneObject* targetRing = nullptr;
    bool rightPlace = false;

    void VisitRefs(RefVisitor& v) override;
};

// One mesh stage of the head.
class FaceView : public ComponentT<FaceView, Behaviour> {
public:
    // The deformation stack and its modifiers, the collider and the paint counter are filled in
    // by the template builder that adds those components.
    SpherifyModifier* _spherify = nullptr;
    ModifyObject* modObj = nullptr;
    MeshRenderer* rend = nullptr;
    MeshFilter* filter = nullptr;
    std::vector<FaceDeformationPoint*> deformationPoints;
    FfdModifier* ffd3X3X3 = nullptr;
    MeshCollider* meshCol = nullptr;
    SceneObject* greenEffects = nullptr;
    SceneObject* redEffects = nullptr;
    Transform* eyesHintPoint = nullptr;
    PaintCounter* painCounter = nullptr;

    // Run-time: the feature placed on this view for each kind.
    Ref<PlayceableView> eyes;
    Ref<PlayceableView> nose;
    Ref<PlayceableView> mouth;
    Ref<PlayceableView> ears;

    // The slot that records the placed feature of that kind.
    Ref<PlayceableView>& GetFeatureSlot(PlaceableType type);

    void VisitRefs(RefVisitor& v) override;
};

// The face views of one level.
class Face {
public:
    // Stores the level and spawns its views into `scene` (the current scene when null).
    explicit Face(Level& level, Scene* scene = nullptr);

    const std::vector<FaceView*>& GetViews() const { return Views; }
    FaceView* GetCurView() const { return CurView; }
    void SetCurView(FaceView* view) { CurView = view; }

    std::vector<FaceView*> Views;  // in step order; read-only for everybody but SpawnFaceViews
    FaceView* CurView = nullptr;   // none until a step sets it
    Level* curLevel = nullptr;

private:
    void SpawnFaceViews(Scene& scene);
};

}  // namespace Kelvara
