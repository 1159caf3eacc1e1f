#pragma once
// The GLES 3.0 renderer: lit meshes with sub-meshes and their materials, blob shadows,
// particles and the UI draw list, into whatever framebuffer is bound.
//
// GPU copies of meshes and textures are cached by pointer and re-uploaded when the CPU
// version changes (a texture sends only its dirty rectangles). A paint texture is not sent
// what the brush changed: the renderer paints the brush's strokes on its copy itself, with a
// soft edge. Entries not drawn for a few seconds are freed, so destroyed meshes do not pile
// up. A frame with nothing new to upload allocates nothing: every list below is reused.

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/gl/gl_program.h"
#include "backends/gl/gl_render_target.h"
#include "engine/base/math.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/geom/paint.h"
#include "engine/geom/texture.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace Kelvara {

class Camera;

class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the shaders; false with the reason in *error.
    bool Init(std::string* error);
    // Draws the scene through the main camera, then the UI, at width x height pixels.
    void Render(Scene& scene, int width, int height);
    // Draws object trees that belong to no scene (a preview) through an explicit view, into
    // whatever framebuffer is bound, after clearing it to `clear` (alpha kept). No UI.
    void RenderTrees(const std::vector<const SceneObject*>& roots, const Mat4& view,
                     const Mat4& projection, Vec3 cameraPos, Rgba clear, int width, int height);
    // Frees every cached GPU copy: for a renderer whose trees are gone once drawn.
    void ReleaseCaches();

    struct Stats {
        int drawCalls = 0;
        int meshUploads = 0;
        int textureUploads = 0;
        size_t textureUploadBytes = 0;  // texels sent, whole or in changed rectangles
        int strokesPainted = 0;         // brush strokes painted on paint textures' copies
        double paintMicros = 0;         // the CPU's time on paint textures: strokes and sends
        int uiItems = 0;
    };
    const Stats& GetStats() const { return stats_; }

    // Only a closed surface may hide its back faces; open meshes are drawn from both sides.
    enum class Facing : uint8_t { DoubleSided, CrossOutward, CrossInward };
    // Closed (every edge shared by two consistently wound triangles once coincident vertices
    // are welded) and which way cross(b - a, c - a) points. Public for tests.
    static Facing ClassifyFacing(const Mesh& mesh);

    // The GPU copy of a texture as it is now, row 0 first; false when there is none. For tests.
    bool ReadBack(const Texture& texture, std::vector<uint32_t>* texels);

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        uint64_t version = 0;
        uint64_t topologyHash = 0;  // indices and vertex count: facing is redone when it changes
        Facing facing = Facing::DoubleSided;
        size_t vertexCapacity = 0, indexCapacity = 0;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first index, count per sub-mesh
        int64_t lastUsed = 0;
    };
    struct GpuTexture {
        GLuint id = 0;
        uint64_t version = 0;
        int width = 0, height = 0;
        int64_t lastUsed = 0;
        // A paint texture's: the strokes its copy holds, the frame buffer they are drawn
        // through, and the surface points they are drawn from (for that surface version).
        uint64_t strokes = 0;
        GLuint framebuffer = 0, points = 0;
        uint64_t pointsVersion = 0;
        bool cannotPaint = false;  // the driver refused the frame buffer: uploads instead
    };
    struct DrawItem {
        const GpuMesh* mesh;
        uint32_t sub;
        const Material* material;
        Mat4 model;
        float distance;
        bool mirrored;  // negative scale: the winding flips
    };
    struct Particle {
        Vec3 position, velocity;
        float age, lifetime, size;
        Rgba color;
    };
    struct EmitterState {
        std::vector<Particle> particles;
        float pending = 0;
        int64_t lastUsed = 0;
    };
    struct QuadVertex {
        Vec3 position;
        Vec2 local;
        Rgba color;
    };
    struct UiVertex {
        Vec2 position, local, uv;
        Rgba color;
        Vec2 size;
        Vec4 params, fill;
    };
    struct UiBatch {
        GLuint texture;
        uint32_t firstIndex, indexCount;
    };

    void BeginFrame();
    void Collect(const SceneObject& obj, uint32_t cullingMask, Vec3 cameraPos);
    GpuMesh& MeshFor(const Mesh& mesh);
    static void DeleteGpuMesh(const GpuMesh& gpu);
    GLuint TextureFor(Texture& texture);        // takes the dirty rectangles
    GLuint TextureFor(const Texture& texture);  // whole uploads only
    GLuint UploadTexture(const Texture& texture, const Texture::DirtyRects& dirty);
    static void DeleteGpuTexture(const GpuTexture& gpu);
    // Brings every paintable's GPU copy up to date before the frame is drawn: its new strokes
    // painted, or the texture sent when they cannot be (another change came between them, or
    // they are gone).
    void UpdatePaintTextures();
    bool CanPaintStrokes(const Paintable& paintable, const Texture& texture, GpuTexture& gpu);
    static bool HasUnmarkedStrokes(const Paintable& paintable, const GpuTexture& gpu);
    bool MakePoints(const Paintable& paintable, GpuTexture& gpu);
    void PaintStrokes(const Paintable& paintable, GpuTexture& gpu);
    void DrawMeshes(const Mat4& viewProj, Vec3 cameraPos, Vec3 cameraForward);
    void DrawMesh(const DrawItem& item);
    void SetCulling(Facing facing, bool mirrored);
    void DrawShadowsAndParticles(const Camera& camera, float aspect);
    void SimulateParticles(const ParticleEmitter& emitter, EmitterState& state, float dt);
    void DrawUi(Scene& scene, int width, int height);
    void AddUiItem(const UiDrawItem& item, GLuint texture);
    void DrawQuads(float softness);
    void FreeStale();

    GlProgram meshProgram_, quadProgram_, uiProgram_, strokeProgram_;
    // Uniform locations of the mesh program, looked up once: DrawMesh runs per sub-mesh.
    struct MeshUniforms {
        GLint model, normalMatrix, viewProjection, color, unlit, smoothness, hasTexture;
    } meshUniforms_{};
    struct StrokeUniforms {
        GLint size, points, scale, fade, color, capsule, start, direction, length, count, centres;
    } strokeUniforms_{};
    GLuint whiteTexture_ = 0;
    GLuint strokeVao_ = 0, strokeVbo_ = 0;
    GLuint quadVao_ = 0, quadVbo_ = 0, quadIbo_ = 0;
    GLuint uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    size_t quadIndexCapacity_ = 0, uiIndexCapacity_ = 0;

    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const Texture*, GpuTexture> textures_;
    std::unordered_map<const ParticleEmitter*, EmitterState> emitters_;

    // Per-frame lists, reused.
    std::vector<DrawItem> opaque_, transparent_;
    std::vector<const BlobShadow*> shadows_;
    std::vector<const ParticleEmitter*> emitterList_;
    const Light* keyLight_ = nullptr;
    std::vector<float> vertexScratch_;
    std::vector<uint32_t> indexScratch_;
    std::vector<uint32_t> texelScratch_;
    std::vector<Vec2> strokeVertices_;
    std::vector<glm::vec4> pointScratch_;
    std::vector<QuadVertex> quads_;
    std::vector<UiVertex> uiVertices_;
    std::vector<UiBatch> uiBatches_;
    UiDrawList uiList_;

    int cullState_ = -1;  // 0 off, 1 clockwise fronts, 2 counter-clockwise fronts; -1 unknown
    int64_t frame_ = 0;
    uint32_t random_ = 0x2545f491u;
    Stats stats_;
};

}  // namespace Kelvara

namespace Kelvara {

struct PreviewCamera;

// Draws detached object trees (previews) into an offscreen multisampled target with a renderer
// of its own, and reads the picture back into a CPU texture. The GL context that was current
// when it was made must be current at every call and still alive when it is destroyed.
class GlPreviewRenderer {
public:
    GlPreviewRenderer() = default;
    ~GlPreviewRenderer();
    GlPreviewRenderer(const GlPreviewRenderer&) = delete;
    GlPreviewRenderer& operator=(const GlPreviewRenderer&) = delete;

    // nullptr (with one "preview: ..." log line) when the target or the shaders cannot be made.
    std::shared_ptr<Texture> Render(const std::vector<const SceneObject*>& roots,
                                    const PreviewCamera& camera, int width, int height);

private:
    std::unique_ptr<GlRenderer> renderer_;
    bool failed_ = false;
    GlRenderTarget target_;
};

}  // namespace Kelvara
