// The UI on top of the 3D frame: one vertex stream, batched by texture, drawn in list order.

#include <glm/gtc/type_ptr.hpp>

#include "backends/gl/gl_renderer.h"

namespace Kelvara {

// Appends one quad, and opens a new batch when its texture differs from that of the last one.
// DrawUi must have cleared the lists first, because the offsets here come from their current
// sizes. Kind, icon, fill type and origin travel as floats; kUiFragment adds 0.5 and truncates to
// get the integers back.
void GlRenderer::AddUiItem(const UiDrawItem& item, GLuint texture) {
    // Measured along the quad's own edges, so a rotated item keeps its true width and height and
    // the shader's pixel distances stay right.
    Vec2 size(glm::distance(item.corners[0], item.corners[3]),
              glm::distance(item.corners[0], item.corners[1]));
    float kind = float(int(item.kind));
    // Two slots are shared between kinds: the last holds a glyph's boldness or else the icon
    // number, the third a ring's thickness or else the softness. The shader picks the meaning by
    // kind.
    float extra = item.kind == UiDrawKind::Glyph ? item.boldness : float(int(item.icon));
    float third = item.kind == UiDrawKind::Ring ? item.thickness : item.softness;
    Vec4 params(kind, item.radius, third, extra);
    Vec4 fill(float(int(item.fill)), item.fillAmount, float(int(item.fillOrigin)),
              item.fillClockwise ? 1.0f : 0.0f);
    static constexpr Vec2 kLocal[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    uint32_t base = uint32_t(uiVertices_.size());
    for (int i = 0; i < 4; ++i) {
        Vec2 uv = glm::mix(item.uvMin, item.uvMax, kLocal[i]);
        uiVertices_.push_back({item.corners[i], kLocal[i], uv, item.color, size, params, fill});
    }
    // Must come before the indices are appended, as the batch starts at the list's present size:
    // after two quads that is index 12.
    if (uiBatches_.empty() || uiBatches_.back().texture != texture)
        uiBatches_.push_back({texture, uint32_t(indexScratch_.size()), 0});
    indexScratch_.insert(indexScratch_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    uiBatches_.back().indexCount += 6;
}

void GlRenderer::DrawUi(Scene& scene, int width, int height) {
    BuildUiDrawList(scene, width, height, uiList_);
    stats_.uiItems = int(uiList_.items.size());
    // Leaves before any GL state is touched; the item count is already set to 0.
    if (uiList_.items.empty())
        return;

    uiVertices_.clear();
    uiBatches_.clear();
    indexScratch_.clear();
    GLuint atlas = uiList_.fontAtlas ? TextureFor(*uiList_.fontAtlas) : whiteTexture_;
    for (const UiDrawItem& item : uiList_.items) {
        // Rect, glyph, rect makes two batches, not three: the first rect opens one on the white
        // texture, the glyph opens the atlas one and the second rect joins it. The shape kinds do
        // not sample the texture, so the one bound makes no difference to them.
        GLuint tex = whiteTexture_;
        if (item.kind == UiDrawKind::Glyph)
            tex = atlas;
        else if (item.kind == UiDrawKind::Texture && item.texture)
            tex = TextureFor(*item.texture);
        // Untextured shapes ride along with whatever batch is open.
        if (tex == whiteTexture_ && !uiBatches_.empty())
            tex = uiBatches_.back().texture;
        AddUiItem(item, tex);
    }

    // List order alone decides what covers what, so depth is neither tested nor written.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up in the target: 0.5 over 0.5 gives 0.5 +
    // 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram_.Id());
    glUniform2f(uiProgram_.Uniform("uScreen"), float(width), float(height));
    glUniform1i(uiProgram_.Uniform("uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    // Bound before the uploads because the index buffer binding belongs to the vertex array: the
    // GL_ELEMENT_ARRAY_BUFFER upload below goes to whichever buffer this one holds.
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiVertices_.size() * sizeof(UiVertex)),
                 uiVertices_.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexScratch_.size() * sizeof(uint32_t)),
                 indexScratch_.data(), GL_STREAM_DRAW);
    for (const UiBatch& b : uiBatches_) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        // With an index buffer bound, the last argument is a byte offset: a batch starting at
        // index 12 passes 48.
        glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT,
                       (void*)(size_t(b.firstIndex) * sizeof(uint32_t)));
        ++stats_.drawCalls;
    }
    glBindVertexArray(0);
    // Depth writes go back on because glClear obeys the mask too; blending stays enabled and depth
    // testing disabled for whoever draws next.
    glDepthMask(GL_TRUE);
}

}  // namespace Kelvara
