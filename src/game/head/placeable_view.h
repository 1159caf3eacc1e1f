#pragma once
// PlayceableView: the behaviour on every feature template (eyes, nose, mouth, ears). Its fields
// are authored on the template and describe the item's parts; the game pairs every instantiated
// view with a Placeable record (its template, its slot in the row, where it returns).

#include <vector>

#include "engine/base/math.h"
#include "engine/geom/material.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"

namespace Kelvara {

class PlayceableView : public ComponentT<PlayceableView, Behaviour> {
public:
    // Fields in declaration order; authored on the template unless marked run-time.
    int index = 0;                    // the template's position in its catalogue list
    SceneObject* squareBG = nullptr;  // the backing tile, detached once the item is in its slot
    float xDelta = 0;                 // read by nothing
    float zDelta = 0;                 // how far the item stands off the face surface
    BoxCollider* col = nullptr;       // the pick collider, on "Placeable"
    int choseIndex = 0;               // run-time: the record's choice index
    std::vector<SceneObject*> greenEffects;      // read by nothing
    std::vector<SceneObject*> redEffects;        // read by nothing
    std::vector<Collider*> afterPlaceColliders;  // on layer 9 once placed and the step ends
    std::vector<MeshRenderer*> renderers;        // tinted with the head colour
    std::vector<SceneObject*> brows;             // eyes only: the inactive brows variants
    int browInd = 0;
    SceneObject* leftEar = nullptr;
    SceneObject* rightEar = nullptr;
    Vec3 leftEarStartLocalPos{0, 0, 0};   // run-time
    Vec3 rightEarStartLocalPos{0, 0, 0};  // run-time
    bool needToScale = false;
    SceneObject* objectToScale = nullptr;
    float startScale = 1;
    float placedScale = 1;

    void VisitRefs(RefVisitor& v) override {
        v("squareBG", squareBG);
        v("col", col);
        v("greenEffects", greenEffects);
        v("redEffects", redEffects);
        v("afterPlaceColliders", afterPlaceColliders);
        v("renderers", renderers);
        v("brows", brows);
        v("leftEar", leftEar);
        v("rightEar", rightEar);
        v("objectToScale", objectToScale);
    }
};

}  // namespace Kelvara
