// Blob shadows under objects and the spray's particles: camera-facing soft quads.

#include <algorithm>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "backends/gl/gl_renderer.h"
#include "engine/base/clock.h"
#include "engine/scene/camera.h"

namespace Kelvara {

namespace {

// Uniform in 0..1 from the renderer's own generator: particles are looks only and must not
// draw from the game's seeded random numbers.
float NextUnit(uint32_t& state) {
    // Xorshift: each step is reversible, so a nonzero state never becomes zero, while a zero state
    // would return 0 forever.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216, just below
    // 1.
    return float(state >> 8) / float(1u << 24);
}

}  // namespace

// Ages and moves the living particles, drops the expired ones, then emits. New particles come
// last, so they are first drawn at the emitter's origin with age 0.
void GlRenderer::SimulateParticles(const ParticleEmitter& emitter, EmitterState& state, float dt) {
    auto& ps = state.particles;
    for (Particle& p : ps) {
        p.age += dt;
        // The inner min stops a particle on a long frame (dt of 0.625 or more) instead of
        // reversing it.
        p.velocity *= 1.0f - std::min(1.0f, 1.6f * dt);  // the mist slows as it spreads
        p.position += p.velocity * dt;
    }
    // Runs before the early return below, so a stopped emitter's mist still dies out; it also
    // keeps age / lifetime under 1 for drawing.
    std::erase_if(ps, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!emitter.emitting || emitter.rate <= 0 || emitter.lifetime <= 0) {
        state.pending = 0;
        return;
    }
    // Capped so a long stall does not burst thousands of particles at once.
    state.pending = std::min(state.pending + emitter.rate * dt, 64.0f);
    const Transform& t = emitter.GetTransform();
    Vec3 origin = t.GetPosition();
    Quat rot = t.GetRotation();
    float cone = glm::radians(std::clamp(emitter.coneAngle, 0.0f, 89.0f));
    // The fraction left over carries to the next frame: rate 100 at dt 0.016 adds 1.6, so one
    // particle now and 0.6 kept.
    while (state.pending >= 1.0f && ps.size() < 2048) {
        state.pending -= 1.0f;
        // The square root spreads directions about evenly across the cone; a plain uniform angle
        // would crowd them around its axis.
        float angle = cone * std::sqrt(NextUnit(random_));
        float around = 6.2831853f * NextUnit(random_);
        Vec3 dir(std::sin(angle) * std::cos(around), std::sin(angle) * std::sin(around),
                 std::cos(angle));
        Particle p;
        p.position = origin;
        p.velocity = rot * dir * emitter.speed * (0.75f + 0.5f * NextUnit(random_));
        p.age = 0;
        p.lifetime = emitter.lifetime * (0.7f + 0.6f * NextUnit(random_));
        p.size = emitter.size * (0.7f + 0.6f * NextUnit(random_));
        p.color = emitter.startColor;
        ps.push_back(p);
    }
}

// Draws and then empties quads_, four corners to a quad. The caller must have quadProgram_ in use
// and the blend and depth state set.
void GlRenderer::DrawQuads(float softness) {
    if (quads_.empty())
        return;
    size_t quadCount = quads_.size() / 4;
    if (quadCount * 6 > quadIndexCapacity_) {
        indexScratch_.clear();
        // Indices are the same for every batch, so they are rebuilt only to grow, at twice the
        // need: 100 quads write 1200 indices, enough for 200.
        for (uint32_t q = 0; q < quadCount * 2; ++q) {
            uint32_t b = q * 4;
            indexScratch_.insert(indexScratch_.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        // The element buffer binding belongs to the vertex array, so this must be bound before the
        // upload.
        glBindVertexArray(quadVao_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexScratch_.size() * sizeof(uint32_t)),
                     indexScratch_.data(), GL_DYNAMIC_DRAW);
        quadIndexCapacity_ = indexScratch_.size();
    }
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads_.size() * sizeof(QuadVertex)), quads_.data(),
                 GL_STREAM_DRAW);
    glUniform1f(quadProgram_.Uniform("uSoftness"), softness);
    glDrawElements(GL_TRIANGLES, GLsizei(quadCount * 6), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    quads_.clear();
}

void GlRenderer::DrawShadowsAndParticles(const Camera& camera, float aspect) {
    Mat4 viewProj = camera.GetProjectionMatrix(aspect) * camera.GetViewMatrix();
    glUseProgram(quadProgram_.Id());
    glUniformMatrix4fv(quadProgram_.Uniform("uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(viewProj));
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    // Quads are hidden by the scene but do not hide one another. Depth writes must come back on at
    // the end, since the mask also blocks depth clears.
    glDepthMask(GL_FALSE);

    // Shadows: a disc on the ground, fainter and wider as the object rises above it.
    quads_.clear();
    for (const BlobShadow* s : shadows_) {
        const Transform& t = s->GetTransform();
        Vec3 p = t.GetPosition();
        Vec3 scale = t.GetLossyScale();
        float height = std::max(0.0f, p.y - s->groundHeight);
        float r =
            s->radius * std::max(std::abs(scale.x), std::abs(scale.z)) * (1.0f + 0.3f * height);
        // With radius 0.5, a height of 2 gives 1 - 2/4 = 0.5; from height 3 up the fade stays at
        // 0.25.
        float fade = std::clamp(1.0f - height / (8.0f * std::max(s->radius, 0.01f)), 0.25f, 1.0f);
        Rgba c(0.18f, 0.12f, 0.10f, s->opacity * fade);
        float y = s->groundHeight + 0.003f;
        Vec2 corners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (Vec2 k : corners)
            quads_.push_back({Vec3(p.x + k.x * r, y, p.z + k.y * r), k, c});
    }
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Together with the 0.003 lift, this pulls the discs towards the camera in depth, so they do
    // not flicker against the ground.
    glPolygonOffset(-1.0f, -4.0f);
    DrawQuads(1.0f);
    glDisable(GL_POLYGON_OFFSET_FILL);

    // Particles: billboards facing the camera, fading in fast and out slowly.
    float dt = Time::DeltaTime();
    Vec3 right = camera.GetTransform().GetRight();
    Vec3 up = camera.GetTransform().GetUp();
    for (const ParticleEmitter* e : emitterList_) {
        EmitterState& state = emitters_[e];
        state.lastUsed = frame_;
        SimulateParticles(*e, state, dt);
        for (const Particle& p : state.particles) {
            float life = p.age / p.lifetime;
            // Full strength is reached at an eighth of the life: 0.05 gives 0.4 * 0.95 = 0.38,
            // 0.125 gives 0.875, then it falls to 0.
            float alpha = std::min(1.0f, life * 8.0f) * (1.0f - life);
            float size = p.size * (1.0f + 1.5f * life);
            Rgba c(p.color.r, p.color.g, p.color.b, p.color.a * alpha * 0.8f);
            Vec2 corners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            for (Vec2 k : corners)
                quads_.push_back({p.position + (right * k.x + up * k.y) * size, k, c});
        }
    }
    DrawQuads(0.8f);
    glDepthMask(GL_TRUE);
}

}  // namespace Kelvara
