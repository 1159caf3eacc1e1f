// Every feature template of the catalogue drawn on the task picture's head by the real renderer:
// each must change the picture where its kind belongs. With KELVARA_PREVIEW_DIR set, the test
// also writes features.png there, one row per kind, for people to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/sdl/desktop.h"
#include "backends/sdl/png_capture.h"
#include "engine/base/log.h"
#include "engine/render/preview.h"
#include "game/assembly/game_content.h"
#include "game/assembly/task_picture.h"
#include "game/data/level.h"
#include "game/data/prefabs.h"
#include "offscreen_suite.h"

namespace Kelvara {
namespace {

constexpr int kCell = 256;

using FeaturePreviewTest = OffscreenSuite<64, 64>;

// The camera and size are the same for every call, so two pictures differ only through their
// levels and can be compared texel by texel.
std::shared_ptr<Texture> Picture(const Level& level, const PrefabsSO& prefabs) {
    TaskHead head = BuildTaskHead(level, prefabs);
    PreviewCamera camera;
    camera.position = Vec3(0, 0.12f, -3.4f);
    camera.fieldOfView = 26.0f;
    return RenderPreview(head.GetRoots(), camera, kCell, kCell);
}

// The x range starts inverted, so the first changed texel sets both ends. If nothing changed it
// stays at 1 and 0, which fails the checks for a feature on both sides.
struct Changed {
    int count = 0;
    Vec2 centre{0, 0};  // mean changed texel, 0..1 of the picture (y up)
    float minX = 1, maxX = 0;
};

// Walks the size of a, so b must be at least as large.
Changed Compare(const Texture& a, const Texture& b) {
    Changed c;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) {
            const Rgba pa = a.GetPixel(x, y), pb = b.GetPixel(x, y);
            // The distance runs over all four channels, alpha included: a change of 0.1 in one
            // channel is ignored, while 0.08 in each of three gives about 0.139 and counts.
            if (glm::distance(Vec4(pa), Vec4(pb)) < 0.12f)
                continue;
            ++c.count;
            const Vec2 at(float(x) / float(a.GetWidth()), float(y) / float(a.GetHeight()));
            c.centre += at;
            c.minX = std::min(c.minX, at.x);
            c.maxX = std::max(c.maxX, at.x);
        }
    if (c.count > 0)
        c.centre /= float(c.count);
    return c;
}

// Renders a head with no features once, then one picture per template with just that feature
// added, and judges the template by the texels that differ.
TEST_F(FeaturePreviewTest, EveryFeatureTemplateShowsWhereItsKindBelongs) {
    std::string error;
    auto content = LoadGameContent(KELVARA_SOURCE_DIR "/assets", &error);
    ASSERT_NE(content, nullptr) << error;
    // Refers into content, which therefore has to stay alive for the whole test.
    const PrefabsSO& prefabs = content->catalogue->prefabs;

    // The paint step is the same in every picture, so the head's colour cancels out in the
    // comparison. The second step is a slot the loop fills in.
    Level bare;
    bare.id = 900;
    bare.steps.resize(2);
    bare.steps[0].type = StepType::painting;
    bare.steps[0].targetIndex = 0;
    Level headOnly = bare;
    // Drops the unfilled slot, leaving the baseline with the paint step alone.
    headOnly.steps.resize(1);
    auto plain = Picture(headOnly, prefabs);
    ASSERT_NE(plain, nullptr);

    // Kinds and lists are matched by position, and k also picks the gallery row, so the two arrays
    // must keep the same order.
    const PlaceableType kinds[] = {PlaceableType::eyes, PlaceableType::nose, PlaceableType::mouth,
                                   PlaceableType::ears};
    const std::vector<const SceneObject*>* lists[] = {
        &prefabs.eyesPrefabs, &prefabs.nosesPrefabs, &prefabs.mouthesPrefabs, &prefabs.earsPrefabs};
    // Five columns by four rows, 1280 x 1024 texels; a kind with more than five templates needs
    // more columns here.
    Texture gallery(kCell * 5, kCell * 4, Rgba(1, 1, 1, 1));
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < int(lists[k]->size()); ++i) {
            // A fresh copy each time, so no setting carries over from the template before.
            Level level = bare;
            level.steps[1].type = StepType::placeItems;
            level.steps[1].placeAbleType = kinds[k];
            level.steps[1].targetIndex = i;
            level.steps[1].browsIndex = kinds[k] == PlaceableType::eyes ? i % 3 : -1;
            auto tex = Picture(level, prefabs);
            ASSERT_NE(tex, nullptr);
            // The count has to pass 65536 / 400, that is 163 texels.
            const Changed c = Compare(*plain, *tex);
            const std::string what =
                std::string(PlaceableTypeName(kinds[k])) + " " + std::to_string(i);
            // Big enough to read (a nose in the head's colour shows by its shading only).
            EXPECT_GT(c.count, kCell * kCell / 400) << what;
            // These checks use EXPECT, so one misplaced template doesn't keep the rest from being
            // tested and drawn.
            switch (kinds[k]) {
                case PlaceableType::eyes:  // above the middle, both sides
                    EXPECT_GT(c.centre.y, 0.5f) << what;
                    // The mean alone can't tell a pair from one wide shape in the middle, so the
                    // outermost changed texels must lie on either side of it.
                    EXPECT_LT(c.minX, 0.42f) << what;
                    EXPECT_GT(c.maxX, 0.58f) << what;
                    break;
                case PlaceableType::nose:  // the middle (a long nose droops a little)
                    EXPECT_NEAR(c.centre.y, 0.48f, 0.08f) << what;
                    EXPECT_NEAR(c.centre.x, 0.5f, 0.03f) << what;
                    break;
                case PlaceableType::mouth:  // below the nose
                    EXPECT_LT(c.centre.y, 0.42f) << what;
                    EXPECT_NEAR(c.centre.x, 0.5f, 0.03f) << what;
                    break;
                case PlaceableType::ears:  // both sides, beyond the face
                    EXPECT_LT(c.minX, 0.22f) << what;
                    EXPECT_GT(c.maxX, 0.78f) << what;
                    // A missing ear would pull the mean well away from the middle.
                    EXPECT_NEAR(c.centre.x, 0.5f, 0.03f) << what;
                    break;
            }
            for (int y = 0; y < kCell; ++y)
                for (int x = 0; x < kCell; ++x) {
                    const Rgba p = tex->GetPixel(x, y);
                    // Flattens the transparent background onto the same pale blue as the disc in
                    // TaskPicture::Draw.
                    const Rgba under(0.86f, 0.93f, 1.0f, 1.0f);
                    // Rows count from the bottom, so k = 0, the eyes, starts at y = 768 and ends
                    // up on top.
                    gallery.SetPixel(i * kCell + x, (3 - k) * kCell + y,
                                     Rgba(Vec3(glm::mix(under, p, p.a)), 1));
                }
        }
    }
    if (const char* dir = std::getenv("KELVARA_PREVIEW_DIR")) {
        std::vector<unsigned char> rgba;
        // Taking the bytes out by shifts, lowest first, gives red, green, blue, alpha whatever the
        // machine's byte order.
        for (uint32_t texel : gallery.GetPixels())
            for (int b = 0; b < 4; ++b)
                rgba.push_back((unsigned char)((texel >> (8 * b)) & 0xffu));
        EXPECT_TRUE(WritePngBottomUp(std::filesystem::path(dir) / "features.png", rgba.data(),
                                     gallery.GetWidth(), gallery.GetHeight()));
    }
}

}  // namespace
}  // namespace Kelvara
