#pragma once
// The spray can of the painting step: one is made from the catalogue's template per colour
// choice and destroyed when the step ends or is reset.
//
// The can aims itself: every frame it sends its brush to where the line from the camera through
// the can's position meets the head, so the paint lands on what the player sees just above the
// nozzle. The brush then paints there in its own late update. Off the head the brush rests.
// A fast sweep would leave a dotted trail, so the can fills the way from last frame's spot to
// this one with stamps half a brush radius apart.

#include "engine/scene/scene.h"

namespace Kelvara {

class MeshRenderer;
class ParticleEmitter;
class PaintBrush;

class Spray : public ComponentT<Spray, Behaviour> {
public:
    MeshRenderer* rend = nullptr;            // its third material takes the darker shade
    ParticleEmitter* sprayEffect = nullptr;  // start colour = the chosen colour
    PaintBrush* paintSphere = nullptr;       // the brush; its colour is the chosen colour

    // How far past the can the spray still paints (the head sits well inside it).
    static constexpr float kReach = 4.0f;
    // How far beside its line the spray still meets the head.
    static constexpr float kMistRadius = 0.1f;
    // At most this many fill-in stamps a frame: half a brush radius apart they span 1.8, more
    // than the spot can jump across the head in a frame while the can stays over it.
    static constexpr int kMaxFill = 8;

    // Aims the brush for this frame. True when the spray meets the head.
    bool Aim();
    void Update() override;
    void VisitRefs(RefVisitor& v) override;

private:
    Vec3 lastSpot_{0, 0, 0};
    bool hadSpot_ = false;
};

}  // namespace Kelvara
