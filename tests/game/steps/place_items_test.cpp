// Feature choices end to end: the records and their creation, the row of a place-items step,
// and the pointer picking, dragging and dropping them on the shipped head and feature
// templates.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/input.h"
#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/physics/physics.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "game/assembly/face_view_templates.h"
#include "game/assembly/game_content.h"
#include "game/data/catalogue.h"
#include "game/data/level.h"
#include "game/data/prefabs.h"
#include "game/head/face.h"
#include "game/head/placeable.h"
#include "game/head/placeable_view.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/steps/placeable_row.h"
#include "game/steps/step_controller.h"
#include "game/steps/step_controller_setup.h"
#include "step_frames.h"

namespace Kelvara {
namespace {

// Differs from the 0.9 grey of the hand-made templates, so a tinted material can be told from an
// untouched one.
const Rgba kHead(0.2f, 0.7f, 0.3f, 1);

// Compares by the distance between the points, not axis by axis. The tolerance is in the unit of
// the arguments: world units for positions, pixels where a test passes screen points.
void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_LT(glm::distance(a, b), 1e-4f)
        << a.x << "," << a.y << "," << a.z << " vs " << b.x << "," << b.y << "," << b.z;
}

// ---- Creation, on small hand-made templates -------------------------------------------------

class PlaceableCreateTest : public ::testing::Test {
protected:
    // Builds one template of each kind, so index 0 is the only valid one in each prefab list and
    // index 1 is the first outside it.
    void SetUp() override {
        GameData::RecreateForTests();
        Scene::SetCurrent(&scene_);
        Log::SetQuiet(true);
        // Kept so the refusal test can read what was logged. The listener captures this, so
        // TearDown has to remove it before the fixture goes.
        logId_ = Log::AddListener([this](std::string_view line) { log_.emplace_back(line); });
        // Eyes: a renderer with a skin and an iris material, three brows variants.
        auto& eyes = Template("Eyes", {"EyesSkinLid", "Iris"});
        // All variants start switched off, so one found active on a created item was switched on
        // by its creation.
        for (int v = 0; v < 3; ++v) {
            SceneObject& b = eyes.GetGameObject().CreateChild("Brows" + std::to_string(v));
            b.SetActive(false);
            eyes.brows.push_back(&b);
        }
        eyes.browInd = 2;  // the template's value, kept when no brows are chosen
        prefabs_.eyesPrefabs = {&eyes.GetGameObject()};
        prefabs_.nosesPrefabs = {&Template("Nose", {"NoseSkin", "Nostrils"}).GetGameObject()};
        prefabs_.mouthesPrefabs = {&Template("Mouth", {"Lips"}).GetGameObject()};
        auto& ears = Template("Ears", {"EarSkin", "EarInside"});
        // The left ear lies at positive x. The two offsets differ only in sign, so mixing the ears
        // up would show in the test of their start positions.
        ears.leftEar = &ears.GetGameObject().CreateChild("LeftEar");
        ears.leftEar->GetTransform().SetLocalPosition(Vec3(0.22f, 0, 0));
        ears.rightEar = &ears.GetGameObject().CreateChild("RightEar");
        ears.rightEar->GetTransform().SetLocalPosition(Vec3(-0.22f, 0, 0));
        prefabs_.earsPrefabs = {&ears.GetGameObject()};
    }
    void TearDown() override {
        scene_.TearDown();
        Scene::SetCurrent(nullptr);
        Log::RemoveListener(logId_);
        GameData::RecreateForTests();
    }

    // Makes a template with a view and one renderer carrying the named materials. The prefab lists
    // keep raw pointers into it, so templates_ holds the object through a unique_ptr: the vector
    // may grow and move its elements, but the object itself stays where it is.
    PlayceableView& Template(const std::string& name, std::vector<std::string> materials) {
        auto root = SceneObject::CreateTemplate(name);
        auto& view = root->AddComponent<PlayceableView>();
        std::vector<Material> mats;
        for (const auto& m : materials)
            mats.emplace_back(m, Rgba(0.9f, 0.9f, 0.9f, 1));
        view.renderers.push_back(&root->AddComponent<MeshRenderer>(mats));
        templates_.push_back(std::move(root));
        return view;
    }

    // Passes the same index twice, so the chosen index equals the template index. The brows value
    // has three meanings: nullopt draws at random, -1 shows none, and 0 or more names a variant.
    std::shared_ptr<Placeable> Create(PlaceableType type, int index,
                                      std::optional<int> brows = std::nullopt) {
        return Placeable::Create(type, index, index, brows, {&prefabs_, kHead, &scene_});
    }
    // Reads the first renderer only, in material order, which is why the expected lists follow the
    // order of the names given to Template.
    static std::vector<Rgba> Colours(const Placeable& item) {
        std::vector<Rgba> out;
        for (const Material& m : item.View()->renderers[0]->GetMaterials())
            out.push_back(m.GetColor());
        return out;
    }
    // Returns the index of the active variant, or -1 when none is shown. It also fails the test if
    // two are shown at once, as the last one found would otherwise hide the first.
    int ActiveBrows(const Placeable& item) {
        int shown = -1, count = 0;
        for (size_t i = 0; i < item.View()->brows.size(); ++i)
            if (item.View()->brows[i]->IsActiveSelf()) {
                shown = int(i);
                ++count;
            }
        EXPECT_LE(count, 1);
        return shown;
    }

    Scene scene_;
    PrefabsSO prefabs_;
    std::vector<std::unique_ptr<SceneObject>> templates_;
    std::vector<std::string> log_;
    int logId_ = 0;
};

TEST_F(PlaceableCreateTest, EachKindTakesTheHeadColourOnItsOwnParts) {
    const Rgba keep(0.9f, 0.9f, 0.9f, 1);
    struct Case {
        PlaceableType type;
        std::vector<Rgba> colours;
    };
    // Expected colours by material slot: skin takes the head colour, while the iris, nostrils and
    // lips keep their own. Ears take it on both slots.
    const Case cases[] = {{PlaceableType::eyes, {kHead, keep}},
                          {PlaceableType::nose, {kHead, keep}},
                          {PlaceableType::mouth, {keep}},
                          {PlaceableType::ears, {kHead, kHead}}};
    for (const Case& c : cases) {
        auto item = Create(c.type, 0, -1);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Colours(*item), c.colours) << PlaceableTypeName(c.type);
        EXPECT_FALSE(item->OnFace);
        EXPECT_EQ(item->View()->choseIndex, 0);
        EXPECT_EQ(item->View()->GetGameObject().GetName(), PlaceableObjectName(c.type, 0));
    }
    // Each item tinted its own copies: the template keeps its colours.
    EXPECT_EQ(templates_[0]->GetComponent<MeshRenderer>()->GetMaterial(0).GetColor(), keep);
}

TEST_F(PlaceableCreateTest, EarsRecordWhereTheirPartsStart) {
    auto item = Create(PlaceableType::ears, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->View()->leftEarStartLocalPos, Vec3(0.22f, 0, 0));
    EXPECT_EQ(item->View()->rightEarStartLocalPos, Vec3(-0.22f, 0, 0));
    EXPECT_EQ(PlaceableObjectName(PlaceableType::eyes, 2), "PlaceableEyes2");
}

// With -1 no variant is active, yet browInd stays at the template's 2, so browInd alone does not
// tell whether brows are shown. With 1 both agree.
TEST_F(PlaceableCreateTest, BrowsAreTheGivenVariantOrNone) {
    auto none = Create(PlaceableType::eyes, 0, -1);
    EXPECT_EQ(ActiveBrows(*none), -1);
    EXPECT_EQ(none->View()->browInd, 2);
    auto second = Create(PlaceableType::eyes, 0, 1);
    EXPECT_EQ(ActiveBrows(*second), 1);
    EXPECT_EQ(second->View()->browInd, 1);
}

// Four outcomes are possible, -1, 0, 1 and 2, so 800 draws give about 200 each and the check
// accepts 150 to 250. The fixed seed makes the counts repeat from run to run.
TEST_F(PlaceableCreateTest, DrawnBrowsAreNoneOrAnyVariantEquallyOften) {
    Random::InitState(5);
    std::map<int, int> seen;
    constexpr int kDraws = 800;
    for (int i = 0; i < kDraws; ++i)
        ++seen[ActiveBrows(*Create(PlaceableType::eyes, 0))];
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& [variant, n] : seen)
        EXPECT_NEAR(n, kDraws / 4, 50) << "variant " << variant;
}

// Every refusal must return null, log exactly one line and leave the scene's root count as it was,
// so a half-made object would be caught.
TEST_F(PlaceableCreateTest, AnIndexOutsideItsListIsRefusedAndNothingIsMade) {
    struct Case {
        PlaceableType type;
        int index;
        std::optional<int> brows;
        const char* logged;
    };
    // The values sit on the edges: nose 1 is one past a list of one, brows 3 is one past three
    // variants, and brows -2 is one below the -1 that means none. PlaceableType(7) is a kind
    // without a prefab list.
    const Case cases[] = {{PlaceableType::nose, 1, std::nullopt, "nose template 1: outside"},
                          {PlaceableType::eyes, -1, std::nullopt, "eyes template -1: outside"},
                          {PlaceableType::eyes, 0, 3, "brows index 3 is outside its 3"},
                          {PlaceableType::eyes, 0, -2, "brows index -2"},
                          {PlaceableType(7), 0, std::nullopt, "no catalogue list"}};
    for (const Case& c : cases) {
        log_.clear();
        const size_t roots = scene_.GetRoots().size();
        EXPECT_EQ(Create(c.type, c.index, c.brows), nullptr) << c.logged;
        EXPECT_EQ(scene_.GetRoots().size(), roots) << c.logged;
        ASSERT_EQ(log_.size(), 1u) << c.logged;
        EXPECT_NE(log_[0].find(c.logged), std::string::npos) << log_[0];
    }
}

// ---- The step, on the shipped templates and head ---------------------------------------------

class PlaceItemsTest : public ::testing::Test {
protected:
    // Sets up the shipped content, a four-step level, a camera, the face and the step controller.
    // A failed ASSERT here ends SetUp and gtest skips the test body, but TearDown still runs.
    void SetUp() override {
        GameData::RecreateForTests();
        GameData& data = GameData::Instance();
        data.ReinitAll();
        Time::Reset();
        Input::Reset();
        Tweens::Init();
        Tweens::KillAll();
        // Log output stays quiet unless the environment variable PLACE_ITEMS_LOG is set, to any
        // value.
        Log::SetQuiet(std::getenv("PLACE_ITEMS_LOG") == nullptr);
        std::string error;
        content_ = LoadGameContent(std::filesystem::path(KELVARA_SOURCE_DIR) / "assets", &error);
        ASSERT_NE(content_, nullptr) << error;
        data.Prefabs = &content_->catalogue->prefabs;
        data.CurrentColor = kHead;
        paintTemplate_ = SceneObject::CreateTemplate("FacePaint");
        ASSERT_TRUE(BuildFaceViewTemplate(*paintTemplate_,
                                          Json::Value::parse(R"({"stage":"paint"})"), error))
            << error;

        level_.id = 1;
        // Step 0 paints; steps 1, 2 and 3 place eyes, nose and ears with right answers 1, 2 and 0.
        // The tests use these numbers directly in ItemOf and level_.steps.
        AddStep(StepType::painting).facePrefab = paintTemplate_.get();
        AddStep(StepType::placeItems, PlaceableType::eyes, 1);
        AddStep(StepType::placeItems, PlaceableType::nose, 2);
        AddStep(StepType::placeItems, PlaceableType::ears, 0);

        Scene::SetCurrent(&scene_);
        SceneObject& camObj = scene_.CreateObject("Main Camera");
        Camera& cam = camObj.AddComponent<Camera>();
        cam.fieldOfView = 52;
        cam.followVirtualCamera = false;
        // The camera stands on the negative z side of the head, so a smaller z means nearer to the
        // viewer in the checks below.
        camObj.GetTransform().SetPosition(Vec3(0, -0.4f, -6.83f));

        data.CurrentLevel = &level_;
        // Points into level_.steps, so all steps must be added before this: a later emplace_back
        // could move the vector's storage and leave the pointer dangling.
        data.CurStep = &level_.steps[0];
        data.CurFace = std::make_unique<Face>(level_, &scene_);
        data.CurFace->CurView = data.CurFace->Views[0];
        controller_ = CreateStepController(scene_).GetComponent<StepController>();

        auto& bus = EventSystem::Instance();
        // The handlers are keyed by this fixture, so TearDown can take them off with the same key.
        // They only record, and the tests read the records afterwards.
        bus.GameStepsEvents.HandTutorStateChange.SubscribeKey(
            this, [this](bool show, Vec3, Vec3) { hands_.push_back(show); });
        bus.SoundEvents.PlayPutSound.SubscribeKey(this, [this] { ++puts_; });
        bus.MainEvents.StartFinishActions.SubscribeKey(this, [this] { ++finishes_; });
    }
    // The handlers capture this and have to go before the fixture does. GameData is recreated
    // last, while content_ is still alive, because its Prefabs pointer leads into that content.
    void TearDown() override {
        auto& bus = EventSystem::Instance();
        bus.GameStepsEvents.HandTutorStateChange.UnsubscribeKey(this);
        bus.SoundEvents.PlayPutSound.UnsubscribeKey(this);
        bus.MainEvents.StartFinishActions.UnsubscribeKey(this);
        scene_.TearDown();
        Tweens::KillAll();
        Scene::SetCurrent(nullptr);
        Input::Reset();
        GameData::RecreateForTests();
    }

    // The index is taken after the step is appended, so the first step gets 0. The returned
    // reference holds only until the next AddStep, which may move the vector.
    Step& AddStep(StepType type, PlaceableType kind = PlaceableType::eyes, int target = 0) {
        Step& s = level_.steps.emplace_back();
        s.index = static_cast<int>(level_.steps.size()) - 1;
        s.type = type;
        s.placeAbleType = kind;
        s.targetIndex = target;
        s.browsIndex = -1;
        return s;
    }

    void Frame() { Testing::StepFrame(scene_); }
    // Runs whole frames until the game clock has moved on by the given time, so it can overshoot
    // by part of a frame. The 1e-9 slack keeps a rounding error in the clock from costing an extra
    // frame.
    void Wait(double seconds) {
        const double until = Time::GetTimeExact() + seconds;
        while (Time::GetTimeExact() + 1e-9 < until)
            Frame();
    }
    // Started in the painting step, then on to the eyes.
    void StartAtEyes() {
        Frame();
        EventSystem::Instance().MainEvents.GameStarted.Publish();
        NextStep();
    }
    // Waits 0.6 s because the rise takes about half a second: the rise test finds the tiles still
    // attached at 0.45 s and left behind at 0.55 s. Items are then at rest in their slots when a
    // test presses on them.
    void NextStep() {
        EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
        Wait(0.6);  // the row has risen
    }

    Camera& Cam() { return *Camera::Main(); }
    Vec2 ScreenOf(Vec3 world) { return Vec2(Cam().WorldToScreenPoint(world)); }
    FaceView& Head() { return *GameData::Instance().CurFace->CurView; }
    // Where the pointer goes so the lifted drop ray passes through `world`.
    Vec2 Under(Vec3 world) { return ScreenOf(world) - Vec2(0, controller_->placeItemsYOffset); }

    // Copies the pairs out, so a test can hold on to them while frames run. The pointers are
    // borrowed from AllPlaceAbles, which holds the current row.
    std::vector<std::pair<PlayceableView*, Placeable*>> Items() {
        std::vector<std::pair<PlayceableView*, Placeable*>> out;
        for (const auto& [view, item] : *GameData::Instance().AllPlaceAbles)
            out.emplace_back(view, item.get());
        return out;
    }
    // Finds an item of the current row by template index. Only the step's target is sure to be
    // there, since the decoys are drawn at random; any other index may give null, except in
    // designer mode, where every template is laid out.
    PlayceableView* ItemOf(int templateIndex) {
        for (auto [view, item] : Items())
            if (item->GetIndex() == templateIndex)
                return view;
        return nullptr;
    }

    // Press on the item, hold while it comes, drag to `to`, let go there.
    void Drag(PlayceableView& item, Vec2 to) {
        // The press starts where the item is drawn now, so the call also works after the item has
        // moved. Holding for 0.12 s outlasts the pick; a one-frame tap does not. The move is then
        // fed in ten equal parts, one a frame, and the last wait lets the item settle or fly back.
        const Vec2 from = ScreenOf(item.GetTransform().GetPosition());
        Input::FeedPointerDown(from);
        Wait(0.12);
        for (int k = 1; k <= 10; ++k) {
            Input::FeedPointerMove(from + (to - from) * (float(k) / 10.0f));
            Frame();
        }
        Input::FeedPointerUp(to);
        Frame();
        Wait(0.6);
    }
    // Aims at a point 0.5 in front of the head's centre, towards the camera. The offset is in
    // world units and shifts the drop across the face.
    void DropOnHead(PlayceableView& item, Vec3 offset = Vec3(0)) {
        Drag(item, Under(Head().GetTransform().GetPosition() + Vec3(0, 0, -0.5f) + offset));
    }

    // The scene owns the object behind controller_, so that pointer is dead once TearDown has run.
    Scene scene_;
    Level level_;
    std::unique_ptr<GameContent> content_;
    std::unique_ptr<SceneObject> paintTemplate_;
    StepController* controller_ = nullptr;
    // One entry for each hand event, true for show and false for hide, so a test can check the
    // order as well as the number.
    std::vector<bool> hands_;
    int puts_ = 0;
    int finishes_ = 0;
};

TEST_F(PlaceItemsTest, TheRowHoldsTheTargetAndTwoDecoysButNeverTheLastTemplate) {
    const int count = static_cast<int>(content_->catalogue->prefabs.eyesPrefabs.size());
    // With the last template left out, a row of three different items needs three others, hence at
    // least four templates.
    ASSERT_GE(count, 4);
    Frame();
    EventSystem::Instance().MainEvents.GameStarted.Publish();
    // Set by hand so that SpawnPlaceAbles can be called over and over with different targets,
    // without going through a step change.
    controller_->curStep = &level_.steps[1];
    for (int target : {1, count - 1}) {
        level_.steps[1].targetIndex = target;
        std::set<int> offered;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            Random::InitState(seed);
            controller_->SpawnPlaceAbles(PlaceableType::eyes);
            std::set<int> row;
            for (auto [view, item] : Items())
                row.insert(item->GetIndex());
            // A set drops repeats, so a size of 3 shows that the three items differ. It also shows
            // that each spawn replaces the row before it; otherwise indices would pile up over the
            // seeds.
            ASSERT_EQ(row.size(), 3u);
            EXPECT_TRUE(row.count(target));
            offered.insert(row.begin(), row.end());
            if (target != count - 1) {
                EXPECT_FALSE(row.count(count - 1)) << "seed " << seed;
            }
        }
        // Over 40 seeds each allowed template should turn up. With six templates that is 5 for
        // target 1, as the last one is held back, and 6 when the last one is itself the target.
        EXPECT_EQ(offered.size(), size_t(count - (target == count - 1 ? 0 : 1)));
    }
}

TEST_F(PlaceItemsTest, ItemsRiseIntoTheirSlotsAndLeaveTheirTilesThere) {
    Frame();
    EventSystem::Instance().MainEvents.GameStarted.Publish();
    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
    // No frame has run since the step change, so the positions read here are those at the start of
    // the rise.
    auto items = Items();
    ASSERT_EQ(items.size(), 3u);
    std::set<float> xs;
    for (auto [view, item] : items) {
        EXPECT_NEAR(view->GetTransform().GetPosition().y, item->BeginPos.y - PlaceableRow::kRise,
                    1e-4f);
        EXPECT_EQ(item->StartPos, item->BeginPos);
        xs.insert(item->BeginPos.x);
        EXPECT_TRUE(view->squareBG->GetTransform().IsChildOf(view->GetTransform()));
    }
    // Compared as a set, because the order in which items are dealt to the slots is not fixed by
    // this test.
    EXPECT_EQ(xs, (std::set<float>{PlaceableRow::Slot(0).x, PlaceableRow::Slot(1).x,
                                   PlaceableRow::Slot(2).x}));
    Wait(0.45);
    EXPECT_TRUE(items[0].first->squareBG->GetTransform().IsChildOf(items[0].first->GetTransform()));
    Wait(0.1);
    for (auto [view, item] : items) {
        EXPECT_NEAR(view->GetTransform().GetPosition().y, item->BeginPos.y, 1e-4f);
        EXPECT_EQ(view->squareBG->GetTransform().GetParent(), nullptr);
        // The row shows below the head, inside the screen.
        const Vec2 s = ScreenOf(item->BeginPos);
        // Screen y grows upwards, so the row has to lie above the bottom edge at 0 and lower than
        // a point half a unit under the head's centre.
        EXPECT_GT(s.y, 0.0f);
        EXPECT_LT(s.y, ScreenOf(Head().GetTransform().GetPosition() - Vec3(0, 0.5f, 0)).y);
        EXPECT_GT(s.x, 0.0f);
        EXPECT_LT(s.x, Camera::GetScreenSize().x);
    }
}

TEST_F(PlaceItemsTest, TheFirstLevelShowsOneHandPerRowOnlyWithHints) {
    for (bool hints : {true, false}) {
        GameData::Instance().needShowHints = hints;
        hands_.clear();
        // Puts back what the first pass changed, so the second pass starts from the painting step
        // as if nothing had been shown. Without this, its empty list could come from the hand
        // having been shown already.
        controller_->started = false;
        controller_->sculptTutorHandShowed = false;
        GameData::Instance().CurStep = &level_.steps[0];
        Frame();
        EventSystem::Instance().MainEvents.GameStarted.Publish();
        EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
        EXPECT_EQ(hands_, hints ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(controller_->sculptTutorHandShowed, hints);
    }
}

TEST_F(PlaceItemsTest, TheFirstPlacementFixesTheChoiceAndLaterOnesOnlyMove) {
    StartAtEyes();
    PlayceableView* right = ItemOf(1);
    ASSERT_NE(right, nullptr);
    DropOnHead(*right);
    Placeable* item = GameData::Instance().AllPlaceAbles->Find(right);
    EXPECT_TRUE(item->OnFace);
    EXPECT_EQ(Head().eyes, right);
    EXPECT_EQ(level_.steps[1].chooseIndex, 1);
    EXPECT_TRUE(controller_->stepDoneButtonShowed);
    EXPECT_EQ(puts_, 1);
    // Facing into the head with no tilt, on its surface in front.
    EXPECT_NEAR(right->GetTransform().GetEulerAngles().x, 0.0f, 1e-3f);
    ExpectNear(right->GetTransform().GetPosition(), item->StartPos);
    // The head's centre is the reference: being more than 0.3 nearer to the camera means the item
    // lies on the front surface, not inside the head.
    EXPECT_LT(item->StartPos.z, Head().GetTransform().GetPosition().z - 0.3f);
    // The others slid away with their tiles.
    for (auto [view, other] : Items()) {
        if (view != right) {
            EXPECT_NEAR(view->GetTransform().GetPosition().y,
                        other->BeginPos.y - PlaceableRow::kLeave, 1e-3f);
        }
    }

    // Moved on the face: the choice stays; dropped off the face: back on the face.
    const Vec3 first = item->StartPos;
    DropOnHead(*right, Vec3(0.05f, 0.1f, 0));
    EXPECT_NE(item->StartPos, first);
    EXPECT_EQ(level_.steps[1].chooseIndex, 1);
    // This screen point is off the face, so the drop misses. An item already placed goes back to
    // StartPos, its last place on the face, and not to BeginPos, its slot in the row.
    Drag(*right, Vec2(40, 1500));
    ExpectNear(right->GetTransform().GetPosition(), item->StartPos);

    NextStep();
    // The score is read after the step change. The right template gives 0.2, against 0 for the
    // wrong one in the next test.
    EXPECT_FLOAT_EQ(level_.steps[1].score, 0.2f);
    // Frozen on the face: no pick box, its guard on the placed-item layer.
    EXPECT_FALSE(right->col->IsEnabled());
    ASSERT_FALSE(right->afterPlaceColliders.empty());
    EXPECT_EQ(right->afterPlaceColliders[0]->GetGameObject().GetLayer(), Layers::PlacedItem);
    EXPECT_TRUE(right->afterPlaceColliders[0]->IsEnabled());
    EXPECT_TRUE(right->GetGameObject().IsActiveSelf());
    EXPECT_FALSE(right->squareBG->IsActiveSelf());
}

TEST_F(PlaceItemsTest, AWrongChoiceScoresNothingAndUnplacedItemsAreHidden) {
    StartAtEyes();
    PlayceableView* wrong = nullptr;
    // Keeps the last decoy found. The row holds the target and two others, so there is one to find
    // whatever the draw.
    for (auto [view, item] : Items())
        if (item->GetIndex() != 1)
            wrong = view;
    DropOnHead(*wrong);
    NextStep();
    EXPECT_EQ(level_.steps[1].score, 0.0f);
    int shown = 0;
    for (auto [view, item] : Items())
        shown += view->GetGameObject().IsActiveSelf();
    EXPECT_EQ(shown, 3);  // the new row of noses
}

TEST_F(PlaceItemsTest, ANoseDroppedOnTheEyesIsRefusedAndKeepsItsSize) {
    StartAtEyes();
    DropOnHead(*ItemOf(1));
    // Read before the step changes: afterwards ItemOf searches the row of noses, and index 1 would
    // mean a nose or nothing.
    const Vec3 eyesAt = ItemOf(1)->GetTransform().GetPosition();
    NextStep();
    PlayceableView* nose = ItemOf(2);
    ASSERT_NE(nose, nullptr);
    ASSERT_TRUE(nose->needToScale);
    const int putsBefore = puts_;
    Drag(*nose, Under(eyesAt));
    Placeable* item = GameData::Instance().AllPlaceAbles->Find(nose);
    // A refused drop differs from a miss: the put sound still plays and the nose keeps its placed
    // scale, though it returns to its slot. In the test of a drop off the face there is no sound
    // and the scale goes back to startScale.
    EXPECT_FALSE(item->OnFace);
    EXPECT_EQ(puts_, putsBefore + 1);
    ExpectNear(nose->GetTransform().GetPosition(), item->BeginPos);
    EXPECT_EQ(Head().nose, nullptr);
    EXPECT_FLOAT_EQ(nose->objectToScale->GetTransform().GetLocalScale().x, nose->placedScale);
}

TEST_F(PlaceItemsTest, DroppedOffTheFaceAnItemFliesBackAndShrinks) {
    StartAtEyes();
    // Leaves the eyes step with nothing placed, so the sound count at the end covers the nose
    // alone and must be 0.
    NextStep();
    PlayceableView* nose = ItemOf(2);
    Drag(*nose, Vec2(40, 1500));
    ExpectNear(nose->GetTransform().GetPosition(),
               GameData::Instance().AllPlaceAbles->Find(nose)->BeginPos);
    EXPECT_FLOAT_EQ(nose->objectToScale->GetTransform().GetLocalScale().x, nose->startScale);
    EXPECT_EQ(puts_, 0);
}

TEST_F(PlaceItemsTest, AnItemPickedWhileRisingFollowsTheFingerAndLeavesItsTile) {
    Frame();
    EventSystem::Instance().MainEvents.GameStarted.Publish();
    EventSystem::Instance().GameStepsEvents.ChangeGameStep.Publish();
    // 0.2 s is well inside the rise, so the tile still hangs on the item when the press comes. The
    // pick has to detach it early, or it would follow the finger.
    Wait(0.2);
    PlayceableView* eyes = ItemOf(1);
    const Vec2 at = ScreenOf(eyes->GetTransform().GetPosition());
    Input::FeedPointerDown(at);
    Wait(0.12);
    EXPECT_EQ(controller_->curPlaceable.Get(), eyes);
    EXPECT_EQ(eyes->squareBG->GetTransform().GetParent(), nullptr);
    const Vec2 to(300, 1200);
    Input::FeedPointerMove(to);
    Wait(0.3);
    // Both points have their depth set to 0, so the distance is in pixels. The item should sit
    // placeItemsYOffset above the pointer: for a pointer at (300, 1200), at x 300 and y 1200 plus
    // that offset.
    ExpectNear(Vec3(ScreenOf(eyes->GetTransform().GetPosition()), 0),
               Vec3(to.x, to.y + controller_->placeItemsYOffset, 0));
}

TEST_F(PlaceItemsTest, ATapShorterThanThePickLeavesTheItemOnTheWayAndNotHeld) {
    StartAtEyes();
    PlayceableView* eyes = ItemOf(1);
    const Vec3 slot = eyes->GetTransform().GetPosition();
    const Vec2 at = ScreenOf(slot);
    // Held for one frame only. The item has begun to come towards the finger, so it ends away from
    // its slot, but it is neither held nor on the face.
    Input::FeedPointerDown(at);
    Frame();
    Input::FeedPointerUp(at);
    Frame();
    Wait(0.5);
    EXPECT_EQ(controller_->curPlaceable, nullptr);
    EXPECT_NE(eyes->GetTransform().GetPosition(), slot);
    EXPECT_FALSE(GameData::Instance().AllPlaceAbles->Find(eyes)->OnFace);
}

TEST_F(PlaceItemsTest, EarsOverTheHeadSitOnItsSidesAndComeBackOffIt) {
    StartAtEyes();
    NextStep();
    NextStep();
    ASSERT_EQ(controller_->curStep, &level_.steps[3]);
    PlayceableView* ears = ItemOf(0);
    ASSERT_NE(ears, nullptr);
    const Vec3 head = Head().GetTransform().GetPosition();
    const Vec2 from = ScreenOf(ears->GetTransform().GetPosition());
    Input::FeedPointerDown(from);
    Wait(0.12);
    Input::FeedPointerMove(Under(head + Vec3(0, 0, -0.5f)));
    Frame();
    const Vec3 left = ears->leftEar->GetTransform().GetPosition();
    const Vec3 right = ears->rightEar->GetTransform().GetPosition();
    // Over the head the pair splits to its sides: each ear is more than 0.3 from the centre in x,
    // at the centre's depth and level with the other. The left ear is on the positive x side, as
    // in its template.
    EXPECT_GT(left.x, head.x + 0.3f);
    EXPECT_LT(right.x, head.x - 0.3f);
    EXPECT_NEAR(left.z, head.z, 1e-4f);
    EXPECT_NEAR(left.y, right.y, 1e-4f);
    // Still holding, the pointer leaves the head. The ears must return to the local positions
    // recorded at creation, and 0.15 s is enough for that.
    Input::FeedPointerMove(Vec2(40, 1500));
    Wait(0.15);
    ExpectNear(ears->leftEar->GetTransform().GetLocalPosition(), ears->leftEarStartLocalPos);
    Input::FeedPointerMove(Under(head + Vec3(0, 0, -0.5f)));
    Frame();
    Input::FeedPointerUp(Under(head + Vec3(0, 0, -0.5f)));
    Frame();
    EXPECT_EQ(Head().ears, ears);
    EXPECT_GT(ears->leftEar->GetTransform().GetPosition().x, head.x + 0.3f);
    Wait(0.6);
    // The last step ends the level's play: the finish starts once.
    NextStep();
    // A second step change past the last step must not publish the finish again, so the count
    // stays at 1.
    NextStep();
    EXPECT_EQ(finishes_, 1);
    EXPECT_FALSE(controller_->canMovePlaceables);
}

TEST_F(PlaceItemsTest, TheFirstLevelsHintGhostLivesFromThePickToTheDrop) {
    GameData::Instance().needShowHints = true;
    StartAtEyes();
    PlayceableView* eyes = ItemOf(1);
    // Placing the ghost measures the head without marking its mesh changed: a change would
    // build the paint surface and the collider's tree again.
    ASSERT_NE(Head().filter->GetMesh(), nullptr);
    const uint64_t meshVersion = Head().filter->GetMesh()->GetVersion();
    Input::FeedPointerDown(ScreenOf(eyes->GetTransform().GetPosition()));
    Wait(0.12);
    ASSERT_NE(controller_->hintEyes, nullptr);
    EXPECT_EQ(Head().filter->GetMesh()->GetVersion(), meshVersion);
    PlayceableView* ghost = controller_->hintEyes;
    EXPECT_FALSE(ghost->col->IsEnabled());
    EXPECT_EQ(ghost->renderers[0]->GetMaterialCount(), 2u);
    EXPECT_EQ(ghost->renderers[0]->GetMaterial(0).GetName(), "HintTransparent");
    // On the eyes line: above the head's middle, on its front.
    const Vec3 head = Head().GetTransform().GetPosition();
    EXPECT_GT(ghost->GetTransform().GetPosition().y, head.y);
    EXPECT_LT(ghost->GetTransform().GetPosition().z, head.z);
    // The hand was shown when the row appeared and hidden by the pick, which gives one entry of
    // each in that order.
    EXPECT_EQ(hands_, (std::vector<bool>{true, false}));
    // Let go off the face: the ghost ends with the hold, even when nothing was placed. Two frames
    // are run before the pointer is checked.
    Input::FeedPointerUp(Vec2(40, 1500));
    Frame();
    Frame();
    EXPECT_EQ(controller_->hintEyes, nullptr);
}

TEST_F(PlaceItemsTest, DesignerModeLaysOutEveryTemplateAndSlidesTheRowWithShift) {
    GameData::Instance().IsGameDesigner = true;
    StartAtEyes();
    const size_t count = content_->catalogue->prefabs.eyesPrefabs.size();
    ASSERT_EQ(Items().size(), count);
    PlayceableView* first = ItemOf(0);
    const Vec3 before = first->GetTransform().GetPosition();
    Input::FeedKey(Key::LeftShift, true);
    Input::FeedPointerDown(Vec2(500, 900));
    Frame();
    Input::FeedPointerMove(Vec2(860, 900));  // a third of the screen: 1.2 in the row's frame
    Frame();
    // The pointer moved 360 pixels, a third of a 1080-pixel width, which is 1.2 in the row's own
    // units; kScale turns that into world units.
    EXPECT_NEAR(first->GetTransform().GetPosition().x - before.x, 1.2f * PlaceableRow::kScale,
                1e-3f);
    // The tiles are detached by now, so they have to be moved along with the items and keep their
    // distance behind them.
    EXPECT_NEAR(first->squareBG->GetTransform().GetPosition().z,
                first->GetTransform().GetPosition().z + PlaceableRow::kTileBehind, 1e-4f);
    Input::FeedPointerUp(Vec2(860, 900));
    Input::FeedKey(Key::LeftShift, false);
    // Shift must be up before the next drag, or the drag would slide the row again instead of
    // picking an item.
    Frame();
    // A drop that hits nothing puts the whole row back.
    Drag(*ItemOf(1), Vec2(40, 1500));
    ExpectNear(first->GetTransform().GetPosition(), before);

    // The eyes' brows scroll while Shift is held, stopping at the last variant.
    DropOnHead(*ItemOf(1));
    PlayceableView* eyes = ItemOf(1);
    ASSERT_GE(eyes->brows.size(), 2u);
    // Starts one before the last, so the first notch reaches the last variant and the second has
    // to stay there. With five variants the index goes 3, 4, 4.
    eyes->browInd = static_cast<int>(eyes->brows.size()) - 2;
    Input::FeedKey(Key::LeftShift, true);
    for (int k = 0; k < 2; ++k) {
        Input::FeedWheel(1.0f);
        Frame();
    }
    EXPECT_EQ(eyes->browInd, static_cast<int>(eyes->brows.size()) - 1);
    EXPECT_TRUE(eyes->brows.back()->IsActiveSelf());
    Input::FeedKey(Key::LeftShift, false);
}

}  // namespace
}  // namespace Kelvara
