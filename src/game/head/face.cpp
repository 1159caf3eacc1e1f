#include "game/head/face.h"

#include "engine/base/assert.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/geom/mesh_deform.h"
#include "engine/geom/paint.h"
#include "engine/physics/physics.h"
#include "game/data/level.h"

namespace Kelvara {

void FaceDeformationPoint::VisitRefs(RefVisitor& v) {
    v("rend", rend);
    v("connectEffect", connectEffect);
    v("targetPointRend", targetPointRend);
    v("targetRing", targetRing);
}

void FaceView::VisitRefs(RefVisitor& v) {
    v("_spherify", _spherify);
    v("modObj", modObj);
    v("rend", rend);
    v("filter", filter);
    v("deformationPoints", deformationPoints);
    v("ffd3X3X3", ffd3X3X3);
    v("meshCol", meshCol);
    v("greenEffects", greenEffects);
    v("redEffects", redEffects);
    v("eyesHintPoint", eyesHintPoint);
    v("painCounter", painCounter);
    // The run-time feature slots point outside the tree; a clone of a live view keeps them.
}

Ref<PlayceableView>& FaceView::GetFeatureSlot(PlaceableType type) {
    switch (type) {
        case PlaceableType::eyes:
            return eyes;
        case PlaceableType::nose:
            return nose;
        case PlaceableType::mouth:
            return mouth;
        case PlaceableType::ears:
            break;
    }
    return ears;
}

Face::Face(Level& level, Scene* scene) : curLevel(&level) {
    Scene* target = scene != nullptr ? scene : Scene::Current();
    KELVARA_ASSERT(target != nullptr, "a face is spawned into a scene");
    SpawnFaceViews(*target);
}

void Face::SpawnFaceViews(Scene& scene) {
    for (size_t i = 0; i < curLevel->steps.size(); ++i) {
        const Step& step = curLevel->steps[i];
        if (step.facePrefab == nullptr)
            continue;
        // The head's collision tree is built once, on the template: every level's copy shares
        // it, and the shaped head handed on later only refits a copy of it.
        if (const auto* collider = step.facePrefab->GetComponent<MeshCollider>())
            collider->PrepareTree();
        SceneObject& obj = scene.Instantiate(*step.facePrefab);
        FaceView* view = obj.GetComponent<FaceView>();
        // The content loader refuses face templates without a FaceView.
        KELVARA_ASSERT(view != nullptr, "face template carries a FaceView");
        obj.SetActive(i == 0);
        // The painted head's UV layout is rasterised while the level loads, so the surface
        // built once the head is shaped takes a few frames' slices, not a stall.
        if (auto* paintable = obj.GetComponent<Paintable>())
            paintable->PrepareLayout();
        Views.push_back(view);
    }
}

}  // namespace Kelvara
