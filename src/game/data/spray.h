#pragma once
// The spray can of the painting step: one is made from the catalogue's template per colour
// choice and destroyed when the step ends or is reset.

#include "engine/scene/scene.h"

namespace Kelvara {

class MeshRenderer;
class ParticleEmitter;
class PaintSphere;

class Spray : public ComponentT<Spray, Behaviour> {
public:
    MeshRenderer* rend = nullptr;            // its third material takes the darker shade
    ParticleEmitter* sprayEffect = nullptr;  // start colour = the chosen colour
    PaintSphere* paintSphere = nullptr;      // the brush; set by the painting service

    void RemapReferences(const CloneMap& map) override;
};

}  // namespace Kelvara
