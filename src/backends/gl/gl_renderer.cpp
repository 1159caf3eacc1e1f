/*
 * Draws a scene with OpenGL ES from GPU copies of its meshes and textures, which are cached by
 * address and sent again when the source's version changes. A frame starts by clearing the lists
 * of the last one, walks the object tree to fill them with draw items, then draws opaque meshes,
 * transparent ones from far to near, and the passes on top. Draw items point into the mesh cache,
 * so copies long unused are freed after the drawing is over. The GL context must be current
 * throughout, and Init must have succeeded before a frame is drawn.
 */
#include "backends/gl/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "backends/gl/paint_shader.h"
#include "backends/gl/shaders.h"
#include "backends/gl/ui_shader.h"
#include "engine/base/clock.h"
#include "engine/scene/camera.h"

namespace Kelvara {

namespace {

constexpr int64_t kStaleFrames = 300;    // about five seconds at 60 frames a second
constexpr size_t kFloatsPerVertex = 12;  // position, normal, uv, colour

// A power of 2.2 stands in for the sRGB curve: 0.5 becomes about 0.218. Alpha is dropped.
Vec3 ToLinear(Rgba c) {
    return Vec3(std::pow(c.r, 2.2f), std::pow(c.g, 2.2f), std::pow(c.b, 2.2f));
}

void SetVec3(GLint loc, Vec3 v) {
    glUniform3f(loc, v.x, v.y, v.z);
}

// Six times the enclosed volume: positive when cross(b - a, c - a) points out of the surface.
double SignedVolume(const std::vector<Vec3>& pos, const std::vector<uint32_t>& indices) {
    // Each triangle adds the signed volume of the tetrahedron it makes with the origin. On a
    // closed surface the parts outside it cancel, so the origin's place does not matter; on an
    // open one the sum depends on it. The sum is a double because large terms of opposite sign
    // meet in it.
    double volume = 0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        volume +=
            double(glm::dot(pos[indices[t]], glm::cross(pos[indices[t + 1]], pos[indices[t + 2]])));
    return volume;
}

// Mixes whole indices, not bytes, and starts from the vertex count, so a mesh that gains vertices
// under the same triangles counts as new topology too.
uint64_t HashTopology(const std::vector<uint32_t>& indices, size_t vertexCount) {
    uint64_t h = 1469598103934665603ull ^ vertexCount;  // FNV-1a
    for (uint32_t i : indices)
        h = (h ^ i) * 1099511628211ull;
    return h;
}

}  // namespace

// Needs the GL context current. GL ignores the name 0 in these calls, so objects that were never
// made do no harm here.
GlRenderer::~GlRenderer() {
    ReleaseCaches();
    GLuint buffers[] = {quadVbo_, quadIbo_, uiVbo_, uiIbo_, strokeVbo_};
    glDeleteBuffers(5, buffers);
    GLuint arrays[] = {quadVao_, uiVao_, strokeVao_};
    glDeleteVertexArrays(3, arrays);
    glDeleteTextures(1, &whiteTexture_);
}

// Leaves the names in `gpu` as they are, so the caller must drop the entry afterwards, as
// ReleaseCaches and FreeStale do.
void GlRenderer::DeleteGpuMesh(const GpuMesh& gpu) {
    glDeleteVertexArrays(1, &gpu.vao);
    glDeleteBuffers(1, &gpu.vbo);
    glDeleteBuffers(1, &gpu.ibo);
}

// The GL objects go before the maps are cleared, since the entries hold the last record of their
// names.
void GlRenderer::ReleaseCaches() {
    for (auto& [mesh, gpu] : meshes_)
        DeleteGpuMesh(gpu);
    for (auto& [tex, gpu] : textures_)
        DeleteGpuTexture(gpu);
    meshes_.clear();
    textures_.clear();
    emitters_.clear();
}

// Finds out whether back faces can be hidden, and which winding is the front. The mesh must be
// closed and wound the same way throughout; anything else is DoubleSided, which costs some drawing
// but never shows a hole. It sorts and allocates, so MeshFor calls it when the triangles change
// and not for each deformed pose.
GlRenderer::Facing GlRenderer::ClassifyFacing(const Mesh& mesh) {
    const auto& pos = mesh.GetPositions();
    const std::vector<uint32_t> indices = mesh.GetAllIndices();
    if (indices.empty() || pos.empty())
        return Facing::DoubleSided;
    // Weld coincident vertices (UV seams split them) on a grid far finer than any feature.
    Vec3 lo = pos[0], hi = pos[0];
    for (Vec3 p : pos)
        lo = glm::min(lo, p), hi = glm::max(hi, p);
    const Vec3 ext = (hi - lo) * 0.5f;
    // The cell is 1e-5 of the larger half extent: a mesh 2 units wide gets cells of 0.00001. The
    // floor of 1e-6 keeps the division below valid for a mesh whose vertices all lie in one point.
    const float cell = std::max({ext.x, ext.y, ext.z, 1e-6f}) * 1e-5f;
    using Key = std::array<int64_t, 3>;
    std::vector<std::pair<Key, uint32_t>> keyed(pos.size());
    for (size_t i = 0; i < pos.size(); ++i)
        keyed[i] = {Key{std::llround(pos[i].x / cell), std::llround(pos[i].y / cell),
                        std::llround(pos[i].z / cell)},
                    uint32_t(i)};
    // Sorting brings equal cells together, so one pass can number them: the id grows when the cell
    // changes, and each vertex finds its id through the index carried along.
    std::sort(keyed.begin(), keyed.end());
    std::vector<uint32_t> weld(pos.size());
    uint32_t id = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i > 0 && keyed[i].first != keyed[i - 1].first)
            ++id;
        weld[keyed[i].second] = id;
    }
    // Closed and consistently wound: every directed edge appears once and so does its reverse.
    std::vector<uint64_t> edges;
    edges.reserve(indices.size());
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const uint32_t v[3] = {weld[indices[t]], weld[indices[t + 1]], weld[indices[t + 2]]};
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            continue;  // a degenerate triangle hides nothing
        // An edge is packed as start in the high half and end in the low half, so swapping the
        // halves gives the same edge walked the other way. Triangle 4, 7, 9 adds 4-7, 7-9 and 9-4.
        for (int k = 0; k < 3; ++k)
            edges.push_back(uint64_t(v[k]) << 32 | v[(k + 1) % 3]);
    }
    if (edges.empty())
        return Facing::DoubleSided;
    std::sort(edges.begin(), edges.end());
    // A directed edge found twice means neighbours wound against each other or more than two
    // triangles at one edge. A missing reverse means a border with nothing on the other side.
    // Either way the inside can be seen or is not defined, so both sides are drawn.
    for (size_t i = 0; i < edges.size(); ++i) {
        if (i > 0 && edges[i] == edges[i - 1])
            return Facing::DoubleSided;
        const uint64_t reverse = (edges[i] << 32) | (edges[i] >> 32);
        if (!std::binary_search(edges.begin(), edges.end(), reverse))
            return Facing::DoubleSided;
    }
    const double volume = SignedVolume(pos, indices);
    const double size = double(std::max({ext.x, ext.y, ext.z}));
    // A closed surface pressed flat has no inside to tell apart, and rounding would pick the sign.
    // The limit grows with the cube of the size, so scaling a mesh does not change the answer: for
    // a half extent of 10 it is 0.000001.
    if (std::abs(volume) < 1e-9 * size * size * size)
        return Facing::DoubleSided;
    return volume > 0 ? Facing::CrossOutward : Facing::CrossInward;
}

// Stops at the first program that fails to build, with the message in `error`. The GL objects are
// made after all four programs are built.
bool GlRenderer::Init(std::string* error) {
    if (!meshProgram_.Build("mesh", GlShaders::kMeshVertex, GlShaders::kMeshFragment, error) ||
        !quadProgram_.Build("quad", GlShaders::kQuadVertex, GlShaders::kQuadFragment, error) ||
        !uiProgram_.Build("ui", GlShaders::kUiVertex, GlShaders::kUiFragment, error) ||
        !strokeProgram_.Build("stroke", GlShaders::kStrokeVertex, GlShaders::kStrokeFragment,
                              error))
        return false;
    // The list is positional: its order must match the fields of the struct, or uniforms are
    // silently swapped.
    meshUniforms_ = {meshProgram_.Uniform("uModel"),          meshProgram_.Uniform("uNormalMatrix"),
                     meshProgram_.Uniform("uViewProjection"), meshProgram_.Uniform("uColor"),
                     meshProgram_.Uniform("uUnlit"),          meshProgram_.Uniform("uSmoothness"),
                     meshProgram_.Uniform("uHasTexture")};

    // One white texel stands in wherever a material has no texture or a texture has no usable
    // pixels. DrawMesh compares against its name to tell the shader that there is no texture.
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    uint32_t white = 0xffffffffu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    // GL's default minifying filter wants mipmaps, and without them the texture would count as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glGenBuffers(1, &quadIbo_);
    // The vertex array records the element buffer bound while it is bound, and each attribute
    // records the array buffer bound when its pointer is set. So the array is bound first, then
    // the buffers, then the attributes described.
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    const GLsizei qs = sizeof(QuadVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, qs, (void*)offsetof(QuadVertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, qs, (void*)offsetof(QuadVertex, local));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, qs, (void*)offsetof(QuadVertex, color));

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glGenBuffers(1, &uiIbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    const GLsizei us = sizeof(UiVertex);
    struct Attr {
        GLint size;
        size_t offset;
    } attrs[] = {{2, offsetof(UiVertex, position)}, {2, offsetof(UiVertex, local)},
                 {2, offsetof(UiVertex, uv)},       {4, offsetof(UiVertex, color)},
                 {2, offsetof(UiVertex, size)},     {4, offsetof(UiVertex, params)},
                 {4, offsetof(UiVertex, fill)}};
    // The loop index is the attribute's location, so the order of `attrs` must follow the
    // locations in the UI vertex shader.
    for (GLuint i = 0; i < 7; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, attrs[i].size, GL_FLOAT, GL_FALSE, us, (void*)attrs[i].offset);
    }
    glGenVertexArrays(1, &strokeVao_);
    glGenBuffers(1, &strokeVbo_);
    glBindVertexArray(strokeVao_);
    glBindBuffer(GL_ARRAY_BUFFER, strokeVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vec2), (void*)0);
    // Unbound so that a later element buffer binding does not end up in the stroke array.
    glBindVertexArray(0);
    const GlProgram& sp = strokeProgram_;
    strokeUniforms_ = {sp.Uniform("uSize"),  sp.Uniform("uPoints"),    sp.Uniform("uScale"),
                       sp.Uniform("uFade"),  sp.Uniform("uColor"),     sp.Uniform("uCapsule"),
                       sp.Uniform("uStart"), sp.Uniform("uDirection"), sp.Uniform("uLength"),
                       sp.Uniform("uCount"), sp.Uniform("uCentres")};
    // PaintStrokes makes two triangles, six vertices, for each rectangle; room for the largest
    // stroke now means no growth while painting.
    strokeVertices_.reserve(size_t(PaintStroke::kMaxRects) * 6);
    return true;
}

// ---- Caches ---------------------------------------------------------------------------------

GlRenderer::GpuMesh& GlRenderer::MeshFor(const Mesh& mesh) {
    // Makes an empty entry on first use. Collect keeps pointers to these entries while it adds
    // more, so the map must be one that does not move its entries when it grows.
    GpuMesh& gpu = meshes_[&mesh];
    gpu.lastUsed = frame_;
    // An unchanged version means the copy is up to date; the last use was noted above, so a mesh
    // that never changes is still kept from FreeStale.
    if (gpu.vao != 0 && gpu.version == mesh.GetVersion())
        return gpu;
    // The layout is described once. Later uploads refill the same two buffers, so the vertex array
    // stays valid.
    if (gpu.vao == 0) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
        // A vertex is 12 floats, 48 bytes, with the parts starting at bytes 0, 12, 24 and 32. The
        // offsets here must agree with the order in which the loop below fills v[0] to v[11].
        const GLsizei stride = kFloatsPerVertex * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, (void*)(8 * sizeof(float)));
    }
    ++stats_.meshUploads;
    gpu.version = mesh.GetVersion();

    const auto& pos = mesh.GetPositions();
    const auto& nrm = mesh.GetNormals();
    const auto& uvs = mesh.GetUVs();
    const auto& col = mesh.GetColors();
    const size_t n = pos.size();
    vertexScratch_.resize(n * kFloatsPerVertex);
    for (size_t i = 0; i < n; ++i) {
        float* v = &vertexScratch_[i * kFloatsPerVertex];
        // A list whose length differs from the positions' is not read at all. Its place is taken
        // by a normal pointing up, a zero uv or white, which leaves the material's colour as it
        // is.
        Vec3 nn = nrm.size() == n ? nrm[i] : Vec3(0, 1, 0);
        Vec2 uv = uvs.size() == n ? uvs[i] : Vec2(0, 0);
        Rgba c = col.size() == n ? col[i] : Rgba(1, 1, 1, 1);
        v[0] = pos[i].x, v[1] = pos[i].y, v[2] = pos[i].z;
        v[3] = nn.x, v[4] = nn.y, v[5] = nn.z;
        v[6] = uv.x, v[7] = uv.y;
        v[8] = c.r, v[9] = c.g, v[10] = c.b, v[11] = c.a;
    }
    indexScratch_.clear();
    gpu.ranges.clear();
    // The sub-meshes share one index buffer, and each range holds its start and count: sizes 6 and
    // 12 give (0, 6) and (6, 12). An empty sub-mesh keeps its range, so the range's number still
    // picks the right material.
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s) {
        const auto& idx = mesh.GetIndices(s);
        gpu.ranges.emplace_back(uint32_t(indexScratch_.size()), uint32_t(idx.size()));
        indexScratch_.insert(indexScratch_.end(), idx.begin(), idx.end());
    }
    // A deformed mesh keeps its triangles: the (allocating) facing test runs on new topology
    // only, never per frame.
    if (uint64_t topology = HashTopology(indexScratch_, n); topology != gpu.topologyHash) {
        gpu.topologyHash = topology;
        gpu.facing = ClassifyFacing(mesh);
    } else if (gpu.facing != Facing::DoubleSided) {
        // A deformer may turn a surface inside out (a lattice mirrored on an axis): the side
        // that faces out is measured again, which costs one pass and no allocation.
        gpu.facing =
            SignedVolume(pos, indexScratch_) >= 0 ? Facing::CrossOutward : Facing::CrossInward;
    }

    // Binding the vertex array brings back its own element buffer, which the index upload below
    // relies on. The array buffer is not part of that state and is bound by hand.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    // Same size as last time (a deformed mesh): update in place instead of re-allocating.
    if (n == gpu.vertexCapacity) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertexScratch_.size() * sizeof(float)),
                        vertexScratch_.data());
    } else {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexScratch_.size() * sizeof(float)),
                     vertexScratch_.data(), GL_DYNAMIC_DRAW);
        gpu.vertexCapacity = n;
    }
    // Judged apart from the vertices: a mesh may keep its index count while its vertex count
    // changes. The indices are written again even when they are the same.
    if (indexScratch_.size() == gpu.indexCapacity) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                        GLsizeiptr(indexScratch_.size() * sizeof(uint32_t)), indexScratch_.data());
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexScratch_.size() * sizeof(uint32_t)),
                     indexScratch_.data(), GL_DYNAMIC_DRAW);
        gpu.indexCapacity = indexScratch_.size();
    }
    glBindVertexArray(0);
    return gpu;
}

// Brings the GPU copy up to the texture's version and returns its name. A new size sends
// everything into new storage, the same size with marked rectangles sends those, and the same size
// without marks sends the whole picture again. The caller must pass every change since the last
// upload, or no rectangles at all.
GLuint GlRenderer::UploadTexture(const Texture& texture, const Texture::DirtyRects& dirty) {
    GpuTexture& gpu = textures_[&texture];
    gpu.lastUsed = frame_;
    if (gpu.id != 0 && gpu.version == texture.GetVersion())
        return gpu.id;
    ++stats_.textureUploads;
    const int w = texture.GetWidth(), h = texture.GetHeight();
    // Returns before the version is noted, so the texture is tried again at its next use and
    // appears once its pixels are there.
    if (w <= 0 || h <= 0 || texture.GetPixels().size() < size_t(w) * size_t(h))
        return whiteTexture_;
    if (gpu.id == 0)
        glGenTextures(1, &gpu.id);
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const uint32_t* pixels = texture.GetPixels().data();
    // Storage has to be made again for a new size, and marked rectangles do not matter then, since
    // the whole picture goes.
    if (gpu.width != w || gpu.height != h) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        stats_.textureUploadBytes += size_t(w) * size_t(h) * 4;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gpu.width = w;
        gpu.height = h;
    } else if (!dirty.IsEmpty()) {
        // Only the painted rectangles travel: a brush stroke touches small parts of a few
        // charts.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
        for (const Texture::Rect& r : dirty) {
            // A rectangle's upper ends are exclusive. Clamping keeps the read inside the pixels; a
            // rectangle wholly outside shrinks to nothing and is skipped.
            int x0 = std::clamp(r.x0, 0, w), x1 = std::clamp(r.x1, 0, w);
            int y0 = std::clamp(r.y0, 0, h), y1 = std::clamp(r.y1, 0, h);
            if (x1 <= x0 || y1 <= y0)
                continue;
            // The pointer goes to the rectangle's first texel, and the row length set above makes
            // GL step by whole rows of the picture: with w = 256, x0 = 10 and y0 = 2 reading
            // starts at texel 522.
            glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                            pixels + size_t(y0) * w + x0);
            stats_.textureUploadBytes += size_t(x1 - x0) * size_t(y1 - y0) * 4;
        }
        // The row length is global GL state; left at w it would skew later uploads of other
        // widths.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        stats_.textureUploadBytes += size_t(w) * size_t(h) * 4;
    }
    gpu.version = texture.GetVersion();
    return gpu.id;
}

// Takes the marked rectangles out of the texture just when an upload will follow, so a call that
// finds the copy up to date leaves them alone. A texture without an entry has them taken too: its
// first upload is whole and covers them.
GLuint GlRenderer::TextureFor(Texture& texture) {
    auto it = textures_.find(&texture);
    bool fresh = it == textures_.end() || it->second.version != texture.GetVersion();
    const Texture::DirtyRects dirty = fresh ? texture.TakeDirtyRects() : Texture::DirtyRects{};
    return UploadTexture(texture, dirty);
}

// A const texture cannot give up its marks, so any change to it is sent whole.
GLuint GlRenderer::TextureFor(const Texture& texture) {
    return UploadTexture(texture, {});
}

// Runs on every 60th frame, so a mesh or texture goes 300 to 359 frames after its last use. It
// must come after the drawing, because the draw items point at mesh entries. RenderTrees advances
// the frame count without calling this, so copies can grow older there but are not freed.
void GlRenderer::FreeStale() {
    if (frame_ % 60 != 0)
        return;
    std::erase_if(meshes_, [&](auto& entry) {
        if (frame_ - entry.second.lastUsed < kStaleFrames)
            return false;
        DeleteGpuMesh(entry.second);
        return true;
    });
    std::erase_if(textures_, [&](auto& entry) {
        if (frame_ - entry.second.lastUsed < kStaleFrames)
            return false;
        DeleteGpuTexture(entry.second);
        return true;
    });
    std::erase_if(emitters_,
                  [&](auto& entry) { return frame_ - entry.second.lastUsed > kStaleFrames; });
}

// ---- Frame ----------------------------------------------------------------------------------

void GlRenderer::Collect(const SceneObject& obj, uint32_t cullingMask, Vec3 cameraPos) {
    // Returning here skips the children as well: an inactive or destroyed object hides its whole
    // subtree.
    if (!obj.IsActiveSelf() || obj.IsDestroyed())
        return;
    // The mask has one bit for each layer: layer 3 needs the bit worth 8. It hides the object's
    // own parts alone; the children are still visited below and judged by their own layers.
    if ((cullingMask >> obj.GetLayer()) & 1u) {
        const MeshRenderer* renderer = obj.GetComponent<MeshRenderer>();
        const MeshFilter* filter = obj.GetComponent<MeshFilter>();
        if (renderer && renderer->IsEnabled() && filter && filter->GetMesh() &&
            renderer->GetMaterialCount() > 0) {
            const Mesh& mesh = *filter->GetMesh();
            // Uploads the mesh if it changed, so by the time drawing starts no mesh copy changes
            // any more.
            GpuMesh& gpu = MeshFor(mesh);
            Mat4 model = obj.GetTransform().GetLocalToWorldMatrix();
            // The bounds' centre, moved into the world, gives one distance for the whole object.
            // Transparent meshes are sorted by it, so their sub-meshes all count as equally far.
            Vec3 centre = Vec3(model * Vec4(mesh.GetBounds().center, 1.0f));
            float distance = glm::distance(centre, cameraPos);
            const auto& materials = renderer->GetMaterials();
            for (uint32_t s = 0; s < gpu.ranges.size(); ++s) {
                if (gpu.ranges[s].second == 0)
                    continue;
                // More sub-meshes than materials: the last material covers the rest.
                const Material& m = materials[std::min<size_t>(s, materials.size() - 1)];
                // A negative determinant means the object's scale mirrors it, as (-1, 1, 1) does,
                // and its triangles wind the other way on screen. Two mirrored axes cancel out.
                DrawItem item{&gpu, s, &m, model, distance, glm::determinant(Mat3(model)) < 0};
                (m.IsTransparent() || m.GetColor().a < 0.999f ? transparent_ : opaque_)
                    .push_back(item);
            }
        }
        if (const auto* shadow = obj.GetComponent<BlobShadow>(); shadow && shadow->IsEnabled())
            shadows_.push_back(shadow);
        if (const auto* emitter = obj.GetComponent<ParticleEmitter>())
            emitterList_.push_back(emitter);
        // The first enabled light in tree order on a layer the mask lets through becomes the key
        // light; later ones are passed over.
        if (keyLight_ == nullptr)
            if (const auto* light = obj.GetComponent<Light>(); light && light->IsEnabled())
                keyLight_ = light;
    }
    for (Transform* child : obj.GetTransform().GetChildren())
        Collect(child->GetGameObject(), cullingMask, cameraPos);
}

// Must run before Collect, which adds to these lists. Clearing them also drops last frame's
// pointers into the mesh cache, some of which FreeStale may have freed. The cull state of -1
// matches no real state, so the first mesh sets GL's culling whatever was left there.
void GlRenderer::BeginFrame() {
    ++frame_;
    stats_ = {};
    opaque_.clear();
    transparent_.clear();
    shadows_.clear();
    emitterList_.clear();
    keyLight_ = nullptr;
    cullState_ = -1;
}

void GlRenderer::Render(Scene& scene, int width, int height) {
    BeginFrame();
    // Comes after BeginFrame, whose frame number and fresh statistics it uses, and before any mesh
    // is drawn, so that DrawMesh finds the painted copies up to date and does not send the CPU's
    // texels over them.
    UpdatePaintTextures();

    Camera* camera = Camera::Main();
    // The camera is synced before its colour, position and matrices are read, so they all belong
    // to this frame.
    if (camera != nullptr)
        camera->SyncWithVirtualCamera();
    Rgba bg = camera ? camera->backgroundColor : Rgba(0.93f, 0.86f, 0.80f, 1.0f);
    // Set after the paint pass, which leaves the viewport at the size of the last texture it
    // painted.
    glViewport(0, 0, width, height);
    // glClear respects the depth mask: with writing off, the old depths would stay and hide the
    // new frame.
    glDepthMask(GL_TRUE);
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (camera != nullptr) {
        Vec3 camPos = camera->GetTransform().GetPosition();
        for (const auto& root : scene.GetRoots())
            Collect(*root, camera->cullingMask, camPos);
        // A height of zero gives an aspect of 1 in place of a division by zero.
        float aspect = height > 0 ? float(width) / float(height) : 1.0f;
        DrawMeshes(camera->GetProjectionMatrix(aspect) * camera->GetViewMatrix(), camPos,
                   camera->GetTransform().GetForward());
        DrawShadowsAndParticles(*camera, aspect);
    }
    // Outside the camera's block: a scene without a camera still shows its UI over the background
    // colour.
    DrawUi(scene, width, height);
    FreeStale();
}

// Draws the given trees from a view of the caller's choosing, into whatever frame buffer is bound.
// It shares Collect and DrawMeshes with Render but draws no shadows, particles or UI and takes all
// layers. The clear colour keeps its alpha here, so the background can be left transparent. Null
// roots are skipped.
void GlRenderer::RenderTrees(const std::vector<const SceneObject*>& roots, const Mat4& view,
                             const Mat4& projection, Vec3 cameraPos, Rgba clear, int width,
                             int height) {
    BeginFrame();
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const SceneObject* root : roots)
        if (root != nullptr)
            Collect(*root, Layers::kAll, cameraPos);
    // The view matrix is a rotation (with z mirrored) and a move: the world's forward is minus
    // its third row.
    const Mat3 rotation(view);
    // glm indexes by column first, so [0][2], [1][2] and [2][2] are the third row.
    DrawMeshes(projection * view, cameraPos, -Vec3(rotation[0][2], rotation[1][2], rotation[2][2]));
    // DrawMeshes ends with blending on, and no later pass follows here to set its own state, so it
    // is put back for the caller.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
}

// Sets the lights once for all meshes, then draws the opaque list and the transparent one. Collect
// must have run, since the key light comes from there; without one the settings' default direction
// and a warm white are used.
void GlRenderer::DrawMeshes(const Mat4& viewProj, Vec3 cameraPos, Vec3 cameraForward) {
    const RenderSettings& rs = RenderSettings::Get();
    GLuint prog = meshProgram_.Id();
    glUseProgram(prog);
    glUniformMatrix4fv(meshUniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProj));
    SetVec3(meshProgram_.Uniform("uCameraPos"), cameraPos);
    Vec3 keyDir = glm::normalize(rs.defaultKeyDirection);
    Vec3 keyColor = ToLinear(Rgba(1.0f, 0.93f, 0.82f, 1)) * 1.05f;
    if (keyLight_ != nullptr) {
        keyDir = keyLight_->GetTransform().GetForward();
        keyColor = ToLinear(keyLight_->color) * keyLight_->intensity;
    }
    // The lights follow the camera's heading: the finish's turn shows the character lit.
    SetVec3(meshProgram_.Uniform("uKeyDir"), LightDirectionForCamera(keyDir, cameraForward, rs));
    SetVec3(meshProgram_.Uniform("uKeyColor"), keyColor);
    SetVec3(meshProgram_.Uniform("uFillDir"),
            LightDirectionForCamera(glm::normalize(Vec3(-0.85f, 0.2f, 0.45f)), cameraForward, rs));
    SetVec3(meshProgram_.Uniform("uFillColor"), ToLinear(rs.fillColor) * rs.fillIntensity);
    Vec3 ambient = ToLinear(rs.ambientColor);
    SetVec3(meshProgram_.Uniform("uSkyColor"), ambient);
    SetVec3(meshProgram_.Uniform("uGroundColor"), ambient * Vec3(0.75f, 0.68f, 0.62f));
    SetVec3(meshProgram_.Uniform("uRimColor"), ToLinear(rs.rimColor) * rs.rimIntensity);
    glUniform1i(meshProgram_.Uniform("uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);

    // Closed meshes hide their back faces; open ones (walls, rings cut open) show both sides.
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes too, so a surface drawn later at exactly the same depth shows over the
    // earlier one.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Opaque meshes need no sorting, as the depth test settles what is in front.
    for (const DrawItem& item : opaque_)
        DrawMesh(item);

    // Farthest first, because each surface blends with what is already in the picture behind it.
    std::sort(transparent_.begin(), transparent_.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    glEnable(GL_BLEND);
    // Alpha is added up separately so that an opaque picture stays opaque: 0.5 over 1 gives 0.5 +
    // 1 * 0.5 = 1, and 0.5 over an empty background gives 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent meshes are still tested against the opaque depths but write none, so one does
    // not cut away another drawn after it.
    glDepthMask(GL_FALSE);
    for (const DrawItem& item : transparent_)
        DrawMesh(item);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);  // the passes after this one draw camera-facing quads
    // Recorded along with the direct glDisable above; otherwise SetCulling could skip a change
    // that GL still needs.
    cullState_ = 0;
}

void GlRenderer::SetCulling(Facing facing, bool mirrored) {
    // The view matrix mirrors z (left-handed world, right-handed GL eye space), so a triangle
    // whose cross product points out of the surface shows clockwise on screen, unless the
    // object's own scale mirrors it back.
    int state = 0;
    // State 1 makes clockwise the front, 2 counter-clockwise, and 0 culls nothing. The != works as
    // an exclusive or: CrossOutward gives 1, CrossOutward on a mirrored object gives 2, and
    // CrossInward on a mirrored one gives 1 again.
    if (facing != Facing::DoubleSided)
        state = (facing == Facing::CrossOutward) != mirrored ? 1 : 2;
    // Neighbouring items often need the same state, and this saves the GL calls. It holds as long
    // as code that changes culling directly also updates cullState_.
    if (state == cullState_)
        return;
    cullState_ = state;
    if (state == 0) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glFrontFace(state == 1 ? GL_CW : GL_CCW);
}

// Relies on DrawMeshes having bound the program and made texture unit 0 active; sets just what
// differs from mesh to mesh.
void GlRenderer::DrawMesh(const DrawItem& item) {
    const Material& m = *item.material;
    SetCulling(item.mesh->facing, item.mirrored);
    // The inverse transpose keeps normals at right angles to a surface scaled unevenly: a scale of
    // (2, 1, 1) turns into (0.5, 1, 1) for them.
    Mat3 normalMatrix = glm::transpose(glm::inverse(Mat3(item.model)));
    glUniformMatrix4fv(meshUniforms_.model, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix3fv(meshUniforms_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    Rgba c = m.GetColor();
    glUniform4f(meshUniforms_.color, c.r, c.g, c.b, c.a);
    glUniform1i(meshUniforms_.unlit, m.IsUnlit() ? 1 : 0);
    glUniform1f(meshUniforms_.smoothness, m.GetSmoothness());
    GLuint tex = whiteTexture_;
    if (const auto& t = m.GetTexture())
        tex = TextureFor(*t);
    glUniform1i(meshUniforms_.hasTexture, tex != whiteTexture_ ? 1 : 0);
    // Bound here in every case, since TextureFor binds a texture while uploading it and not when
    // the copy is already up to date.
    glBindTexture(GL_TEXTURE_2D, tex);
    glBindVertexArray(item.mesh->vao);
    const auto& range = item.mesh->ranges[item.sub];
    // With an element buffer bound the last argument is an offset in bytes: a range that starts at
    // index 6 begins at byte 24.
    glDrawElements(GL_TRIANGLES, GLsizei(range.second), GL_UNSIGNED_INT,
                   (void*)(size_t(range.first) * sizeof(uint32_t)));
    ++stats_.drawCalls;
}

}  // namespace Kelvara
