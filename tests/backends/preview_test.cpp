// Previews drawn by the real renderer into CPU textures, through SDL's offscreen driver, and the
// task picture built from a level. Skipped where no GLES 3 context can be made.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/desktop.h"
#include "engine/base/log.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/render/preview.h"
#include "game/assembly/feature_templates.h"
#include "game/assembly/game_content.h"
#include "game/assembly/task_picture.h"
#include "game/data/level.h"
#include "game/data/prefabs.h"
#include "game/ui/view_records.h"
#include "offscreen_suite.h"

namespace Kelvara {
namespace {

using namespace MeshShapes;

std::unique_ptr<SceneObject> MakeShape(const char* name, Mesh mesh, Rgba color) {
    auto obj = SceneObject::CreateTemplate(name);
    obj->AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(mesh)));
    obj->AddComponent<MeshRenderer>(std::vector<Material>{Material(name, color)});
    return obj;
}

Rgba Centre(const Texture& t) {
    return t.GetPixel(t.GetWidth() / 2, t.GetHeight() / 2);
}

// Index of the palette colour nearest to c.
size_t Nearest(Rgba c, const std::vector<Rgba>& palette) {
    size_t best = 0;
    for (size_t i = 1; i < palette.size(); ++i)
        if (glm::distance(Vec3(c), Vec3(palette[i])) < glm::distance(Vec3(c), Vec3(palette[best])))
            best = i;
    return best;
}

TEST(Preview, WithoutARendererThereIsNoPicture) {
    auto sphere = MakeShape("Ball", BuildUvSphere(0.5f, 16, 8), Rgba(1, 0, 0, 1));
    ASSERT_FALSE(HasPreviewRenderer());
    EXPECT_EQ(RenderPreview(*sphere, PreviewCamera{}, 64, 64), nullptr);
}

using PreviewTest = OffscreenSuite<64, 64>;

TEST_F(PreviewTest, SphereFillsTheCentreWithItsColourOverTransparency) {
    const Rgba red(0.9f, 0.15f, 0.15f, 1);
    auto sphere = MakeShape("Ball", BuildCubeSphere(0.5f, 12), red);
    auto tex = RenderPreview(*sphere, PreviewCamera{}, 128, 96);
    ASSERT_NE(tex, nullptr);
    ASSERT_EQ(tex->GetWidth(), 128);
    ASSERT_EQ(tex->GetHeight(), 96);
    const Rgba c = Centre(*tex);
    EXPECT_NEAR(c.a, 1.0f, 0.01f);
    EXPECT_EQ(Nearest(c, {red, Rgba(0.15f, 0.9f, 0.15f, 1), Rgba(0.15f, 0.15f, 0.9f, 1),
                          Rgba(1, 1, 1, 1), Rgba(0, 0, 0, 1)}),
              0u);
    EXPECT_EQ(tex->GetPixel(0, 0).a, 0.0f);  // nothing drawn in the corners
    EXPECT_EQ(tex->GetPixel(127, 95).a, 0.0f);
}

TEST_F(PreviewTest, RoundBackgroundFillsADiscAndLeavesTheCornersClear) {
    auto sphere = MakeShape("Ball", BuildCubeSphere(0.2f, 8), Rgba(1, 0, 0, 1));
    PreviewCamera cam;
    cam.background = Rgba(0.2f, 0.4f, 1.0f, 1);
    cam.roundBackground = true;
    auto tex = RenderPreview(*sphere, cam, 100, 100);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->GetPixel(1, 1).a, 0.0f);
    const Rgba edge = tex->GetPixel(50, 90);  // inside the disc, outside the small ball
    EXPECT_NEAR(edge.a, 1.0f, 0.01f);
    EXPECT_NEAR(edge.b, 1.0f, 0.02f);
    EXPECT_NEAR(edge.r, 0.2f, 0.02f);
}

// Closed meshes hide their back faces, mirrored or not; open ones show both sides.
TEST_F(PreviewTest, BackFacesOfClosedMeshesAreCulledOpenMeshesAreNot) {
    const Rgba outer(0.2f, 0.3f, 0.95f, 1), inner(0.95f, 0.2f, 0.2f, 1);
    for (bool mirrored : {false, true}) {
        // A ball inside a bigger ball: seen from outside, only the outer one shows. Culling the
        // wrong faces would open the near side of the outer ball onto the inner one.
        auto big = MakeShape("Outer", BuildCubeSphere(0.5f, 10), outer);
        if (mirrored)
            big->GetTransform().SetLocalScale(Vec3(-1, 1, 1));
        auto small = MakeShape("Inner", BuildCubeSphere(0.2f, 8), inner);
        auto tex = RenderPreview(std::vector<const SceneObject*>{big.get(), small.get()},
                                 PreviewCamera{}, 64, 64);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(Nearest(Centre(*tex), {outer, inner}), 0u) << "mirrored " << mirrored;
    }
    // From inside a closed ball every face is a back face: nothing is drawn.
    auto ball = MakeShape("Room", BuildCubeSphere(2.0f, 8), outer);
    PreviewCamera inside;
    inside.position = Vec3(0, 0, -0.5f);
    auto tex = RenderPreview(*ball, inside, 32, 32);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(Centre(*tex).a, 0.0f);
    // A plane is open: seen from below, it still shows.
    auto plane = MakeShape("Floor", BuildPlane(2, 2, 1, 1), outer);
    PreviewCamera below;
    below.position = Vec3(0, -2, -0.01f);
    auto under = RenderPreview(*plane, below, 32, 32);
    ASSERT_NE(under, nullptr);
    EXPECT_NEAR(Centre(*under).a, 1.0f, 0.01f);
}

TEST_F(PreviewTest, EveryLevelsTaskPictureShowsItsTargetColourAndIsDrawnOnce) {
    std::string error;
    auto content = LoadGameContent(KELVARA_SOURCE_DIR "/assets", &error);
    ASSERT_NE(content, nullptr) << error;
    const PrefabsSO& prefabs = content->catalogue->prefabs;
    std::vector<Rgba> palette;
    for (const SceneObject* button : prefabs.painColorButtonPrefabs)
        palette.push_back(button->GetComponentInChildren<PaintColorButton>(true)->curColor);
    ASSERT_GE(palette.size(), 2u);

    ClearTaskSpriteCache();
    for (const Level& level : content->levels->levels) {
        int target = -1;
        for (const Step& s : level.steps)
            if (s.type == StepType::painting)
                target = s.targetIndex;
        ASSERT_GE(target, 0) << "level " << level.id;
        auto sprite = MakeTaskSprite(level, prefabs);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->name, level.levelTaskSprite);
        ASSERT_NE(sprite->texture, nullptr) << "level " << level.id;
        ASSERT_EQ(sprite->texture->GetWidth(), kTaskPictureSize);
        // The forehead: head, whatever features the level has below it.
        const Rgba forehead =
            sprite->texture->GetPixel(kTaskPictureSize / 2, kTaskPictureSize * 74 / 100);
        EXPECT_EQ(Nearest(forehead, palette), size_t(target)) << "level " << level.id;
        EXPECT_EQ(sprite->texture->GetPixel(2, 2).a, 0.0f);  // a round picture, clear corners
        EXPECT_EQ(MakeTaskSprite(level, prefabs), sprite);   // drawn once per level
    }
    ClearTaskSpriteCache();
}

TEST_F(PreviewTest, TaskHeadHasTheTargetFeaturesAndReportsBadIndexes) {
    std::string error;
    auto content = LoadGameContent(KELVARA_SOURCE_DIR "/assets", &error);
    ASSERT_NE(content, nullptr) << error;
    Level level = content->levels->levels.at(0);
    int places = 0;
    for (const Step& s : level.steps)
        places += s.type == StepType::placeItems;
    TaskHead head = BuildTaskHead(level, content->catalogue->prefabs);
    EXPECT_EQ(int(head.features.size()), places);  // one item a step: the ears are one pair
    // The ears item's two ears sit on the two sides of the head, the rest on its front.
    int ears = 0;
    for (const auto& item : head.features) {
        const auto* parts = item->GetComponent<FeatureParts>();
        ASSERT_NE(parts, nullptr) << item->GetName();
        if (parts->kind != PlaceableType::ears) {
            EXPECT_LT(item->GetTransform().GetPosition().z, -0.4f) << item->GetName();
            continue;
        }
        ++ears;
        EXPECT_NEAR(parts->leftEar->GetTransform().GetPosition().x, 0.5f, 0.05f);
        EXPECT_NEAR(parts->rightEar->GetTransform().GetPosition().x, -0.5f, 0.05f);
    }
    EXPECT_EQ(ears, 1);

    std::vector<std::string> lines;
    int id = Log::AddListener([&](std::string_view l) { lines.emplace_back(l); });
    for (Step& s : level.steps)
        if (s.type == StepType::painting || s.type == StepType::placeItems)
            s.targetIndex = 99;
    TaskHead bad = BuildTaskHead(level, content->catalogue->prefabs);
    Log::RemoveListener(id);
    EXPECT_TRUE(bad.features.empty());
    EXPECT_EQ(bad.color, Rgba(1, 1, 1, 1));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("task picture: level " + std::to_string(level.id)), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("targetIndex 99"), std::string::npos) << lines[0];
}

TEST(TaskPicture, HeadlessGivesAPlainSpriteByNameAndDoesNotKeepIt) {
    ASSERT_FALSE(HasPreviewRenderer());
    Level level;
    level.id = 7;
    level.levelTaskSprite = "LevelTask7";
    PrefabsSO none;
    auto sprite = MakeTaskSprite(level, none);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->name, "LevelTask7");
    EXPECT_EQ(sprite->texture, nullptr);
    EXPECT_NE(MakeTaskSprite(level, none), sprite);  // a renderer that comes later still draws
}

TEST(Preview, ClosedBackEndTakesItsRendererAway) {
    DesktopOptions options;
    options.offscreen = true;
    options.width = 32;
    options.height = 32;
    options.openAudio = false;
    options.openHaptics = false;
    Log::SetQuiet(true);
    auto backend = CreateDesktopBackend(options);
    Log::SetQuiet(false);
    if (!backend)
        GTEST_SKIP() << DesktopFailureReason();
    EXPECT_TRUE(HasPreviewRenderer());
    backend.reset();
    EXPECT_FALSE(HasPreviewRenderer());
}

}  // namespace
}  // namespace Kelvara
