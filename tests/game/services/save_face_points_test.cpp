// The face-points files: reading a level's targets from the resources, bad files, and the
// designer's save read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/data_dir.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/resources.h"
#include "engine/scene/scene.h"
#include "game/assembly/face_view_templates.h"
#include "game/data/level.h"
#include "game/head/face.h"
#include "game/services/save_face_points_manager.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"

namespace Kelvara {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch folder holding its own resources and data roots, a scene with one live
// SaveFacePointsManager, and a copy of every log line. Tests write a resource or set up a Face,
// drive the manager directly or over the event bus, then check the target list, the saved file and
// the captured log. The asset root, data folder, current scene and GameData are shared by the
// process, so TearDown has to put them back.
class FacePointsTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameData::RecreateForTests();
        GameData::Instance().ReinitAll();
        Log::SetQuiet(true);
        // The listener still receives lines while the log is quiet, which the counts below rely
        // on. It captures this, so TearDown must remove it before the fixture dies.
        logId_ = Log::AddListener([this](std::string_view line) { log_.emplace_back(line); });
        // The test's name keeps two tests of this suite out of the same folder; clearing it first
        // drops whatever an interrupted run left behind.
        root_ = fs::temp_directory_path() /
                ("kelvara_face_points_" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "assets" / "resources");
        // Read before the call that replaces it, or TearDown would restore the scratch path. The
        // data folder below follows the same order.
        oldAssets_ = Resources::AssetsRoot();
        Resources::SetAssetsRoot(root_ / "assets");
        oldData_ = DataDir::Get();
        DataDir::Set(root_ / "data");
        Scene::SetCurrent(&scene_);
        // The scene owns the component and this pointer only borrows it. No test runs a frame, so
        // the manager has to answer the bus as soon as it is added.
        manager_ =
            &scene_.CreateObject("SaveFacePointsManager").AddComponent<SaveFacePointsManager>();
    }
    void TearDown() override {
        scene_.TearDown();
        Scene::SetCurrent(nullptr);
        Resources::SetAssetsRoot(oldAssets_);
        DataDir::Set(oldData_);
        Log::RemoveListener(logId_);
        GameData::RecreateForTests();
        fs::remove_all(root_);
    }
    // Opening truncates, so a second call with the same name replaces the text. The temporary
    // stream closes at the end of the statement, which puts the whole file on disk before a load
    // reads it.
    void Resource(const std::string& name, const std::string& text) {
        std::ofstream(root_ / "assets" / "resources" / (name + ".json")) << text;
    }
    // Goes through the GameData pointer on each call, so the tests see the current list even if a
    // load swaps it for another.
    std::vector<FaceDeformationTargetPoint>& Targets() {
        return *GameData::Instance().TargetPoints;
    }
    size_t LogLinesWith(const std::string& part) const {
        size_t n = 0;
        // Adds 0 or 1 per line: a line holding the text twice still counts once.
        for (const auto& line : log_)
            n += line.find(part) != std::string::npos;
        return n;
    }

    Scene scene_;
    SaveFacePointsManager* manager_ = nullptr;
    fs::path root_, oldAssets_, oldData_;
    std::vector<std::string> log_;
    int logId_ = 0;
};

TEST_F(FacePointsTest, LoadsTheLevelsResourceByIdOnTheBusAndIgnoresOtherMembers) {
    // The first pos nests a "normalized" object with its own x of 0.1, so reading 0.5 proves the
    // outer member was taken. The last record lists its members in another order and carries an
    // unknown one.
    Resource("FacePointsData30",
             R"([{"index":3,"pos":{"x":0.5,"y":-1.25,"z":-3.8,"normalized":{"x":0.1,"y":0,"z":0},)"
             R"("magnitude":4,"sqrMagnitude":16}},{"index":3,"pos":{"x":1,"y":2,"z":3}},)"
             R"({"pos":{"z":3,"y":2,"x":1},"index":8,"extra":true}])");
    EventSystem::Instance().GameStepsEvents.LoadTargetPoints.Publish(30);
    ASSERT_EQ(Targets().size(), 3u);
    EXPECT_EQ(Targets()[0].index, 3);
    EXPECT_EQ(Targets()[0].pos, Vec3(0.5f, -1.25f, -3.8f));
    EXPECT_EQ(Targets()[1].pos, Vec3(1, 2, 3));  // a second record of 3, in file order
    EXPECT_EQ(Targets()[2].index, 8);
    EXPECT_TRUE(log_.empty());

    // An empty list is a valid file: it replaces the three points loaded above and logs nothing.
    Resource("FacePointsData1", "[]");
    manager_->LoadPoints(1);
    EXPECT_TRUE(Targets().empty());
    EXPECT_TRUE(log_.empty());
}

TEST_F(FacePointsTest, ABadFileLoadsWhatItCanAndSaysOnceWhichFileAndWhatIsWrong) {
    // Taking i % 27 keeps each index within 0..26, with the 28th record repeating 0, so the
    // message is about the count. One case below points into this string, so it must stay
    // unchanged and alive through the loop.
    std::string many = "[";
    for (int i = 0; i < 28; ++i)
        many += (i ? "," : "") + std::string(R"({"index":)") + std::to_string(i % 27) +
                R"(,"pos":{"x":0,"y":0,"z":0}})";
    many += "]";
    // In the case that keeps 2, records 1 (index is a string), 2 (pos lacks z) and 3 (a bare 7)
    // are dropped while 0 and 4 stay. The single message names the first bad record, counted from
    // 0, and gives the total of 3.
    struct Case {
        const char* text;
        size_t kept;
        const char* says;
    } cases[] = {
        {"{\"index\":1", 0, "FacePointsData5.json: line 1"},
        {R"({"index":1,"pos":{"x":0,"y":0,"z":0}})", 0, "not a list of points"},
        {R"([{"index":1,"pos":{"x":0,"y":0,"z":0}},{"index":"2","pos":{"x":0,"y":0,"z":0}},)"
         R"({"index":3,"pos":{"x":0,"y":0}},7,{"index":4,"pos":{"x":1,"y":1,"z":1}}])",
         2, "record 1 has no whole \"index\" (3 bad records skipped in all)"},
        {R"([{"index":2.5,"pos":{"x":0,"y":0,"z":0}}])", 0, "record 0 has no whole \"index\""},
        // A designer plays with whatever file is there: a huge one must not slow every frame.
        {many.c_str(), 0, "holds 28 records; a lattice has 27 points, so none is read"},
    };
    // Every case rewrites the same resource name, so the manager must read the file anew on each
    // load; a cached result would fail from the second case on.
    for (const Case& c : cases) {
        log_.clear();
        // Without this entry, a load that left the list untouched could pass the cases that keep
        // 0.
        Targets().emplace_back(9, Vec3(9));  // whatever was there goes
        Resource("FacePointsData5", c.text);
        manager_->LoadPoints(5);
        EXPECT_EQ(Targets().size(), c.kept) << c.text;
        ASSERT_EQ(log_.size(), 1u) << c.text;
        EXPECT_NE(log_[0].find(c.says), std::string::npos) << log_[0];
        EXPECT_NE(log_[0].find("FacePointsData5"), std::string::npos) << log_[0];
    }
    // A missing resource: an empty list, and the loader names the file.
    log_.clear();
    Targets().emplace_back(9, Vec3(9));
    manager_->LoadPoints(404);
    EXPECT_TRUE(Targets().empty());
    EXPECT_EQ(LogLinesWith("FacePointsData404"), 1u);
}

TEST_F(FacePointsTest, TheDesignerSaveWritesEveryPointCompactAndReadsBackTheSame) {
    // The step holds a plain pointer to this template, so it has to outlive the Face built from
    // it.
    auto tmpl = SceneObject::CreateTemplate("Face");
    std::string error;
    ASSERT_TRUE(BuildFaceViewTemplate(
        *tmpl,
        Json::Value::parse(
            R"({"stage":"sculpt","deformationPoints":[{"index":0},{"index":7},{"index":4}]})"),
        error))
        << error;
    Level level;
    level.id = 3;
    // The reference and CurStep both point into the vector; adding another step later could move
    // the storage and leave them dangling.
    Step& step = level.steps.emplace_back();
    step.type = StepType::sculpting;
    step.facePrefab = tmpl.get();
    GameData& data = GameData::Instance();
    data.CurrentLevel = &level;
    data.CurStep = &level.steps[0];
    data.CurFace = std::make_unique<Face>(level, &scene_);
    FaceView& view = *data.CurFace->Views[0];
    // The values exercise number formatting: an exact binary fraction, decimals a float can only
    // approximate, a tiny negative and whole numbers.
    const Vec3 placed[] = {{0.125f, -0.3f, -3.7f}, {-1e-7f, 0.7f, -3.75f}, {2, 3, 4}};
    for (size_t i = 0; i < 3; ++i)
        view.deformationPoints[i]->GetTransform().SetPosition(placed[i]);

    manager_->SavePoints();  // play mode: the button is not there, nothing is written
    EXPECT_FALSE(fs::exists(root_ / "data" / "GAME"));

    data.IsGameDesigner = true;
    EventSystem::Instance().UiEvents.SaveFacePoints.Publish();
    // The path is taken from the manager because the file name has a part that varies from save to
    // save.
    const fs::path saved = manager_->GetLastSaved();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.parent_path(), root_ / "data" / "GAME" / "FaceJsons");
    const std::string name = saved.filename().string();
    // "FacePointsData.json" is 19 characters, so the full name must be 37: 18 more sit between the
    // 14-character stem and the extension.
    ASSERT_EQ(name.size(), std::string("FacePointsData.json").size() + 18) << name;
    EXPECT_EQ(name.substr(0, 14), "FacePointsData");
    const std::string text = *Json::ReadText(saved);
    EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos) << text;
    // The 40 characters end just inside the z key. They show the member order and that -0.3 is
    // written short, not as the longer decimal a float gives when widened to double.
    EXPECT_EQ(text.substr(0, 40), R"([{"index":0,"pos":{"x":0.125,"y":-0.3,"z)");
    std::string parseError;
    const auto back = SaveFacePointsManager::Parse(text, "saved", parseError);
    EXPECT_TRUE(parseError.empty()) << parseError;
    ASSERT_EQ(back.size(), 3u);
    // Records come back in the view's order (0, 7, 4), not sorted by index. The exact comparison
    // is with the position the transform reports; the placed value gets a tolerance, since passing
    // through the transform may round it.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].index, view.deformationPoints[i]->index);
        // Exactly: the shortest text reads back the same float.
        EXPECT_EQ(back[i].pos, view.deformationPoints[i]->GetTransform().GetPosition());
        EXPECT_NEAR(glm::distance(back[i].pos, placed[i]), 0.0f, 1e-6f);
    }
    // No temporary file is left beside it.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(saved.parent_path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
    // Tears the scene down while the level and template, both locals, are still alive. The
    // fixture's TearDown calls it again, so a second call has to be harmless.
    scene_.TearDown();
}

TEST_F(FacePointsTest, AFolderThatCannotBeMadeSavesNothingAndTheGameGoesOn) {
    GameData& data = GameData::Instance();
    data.IsGameDesigner = true;
    auto tmpl = SceneObject::CreateTemplate("Face");
    std::string error;
    ASSERT_TRUE(BuildFaceViewTemplate(
        *tmpl, Json::Value::parse(R"({"stage":"sculpt","deformationPoints":[{"index":0}]})"),
        error));
    Level level;
    Step& step = level.steps.emplace_back();
    step.facePrefab = tmpl.get();
    data.CurrentLevel = &level;
    data.CurStep = &level.steps[0];
    data.CurFace = std::make_unique<Face>(level, &scene_);
    // The data folder must exist first, or the stream below could not create the plain file that
    // blocks the GAME folder.
    fs::create_directories(root_ / "data");
    std::ofstream(root_ / "data" / "GAME") << "a file where the folder should be";
    manager_->SavePoints();
    EXPECT_TRUE(manager_->GetLastSaved().empty());
    EXPECT_EQ(LogLinesWith("face points: cannot create"), 1u);
    scene_.TearDown();
}

// The reading the content load uses: a file that would leave points without targets, or that
// the set-up would search through for nothing, is refused whole and named with its record.
TEST(FacePointsStrict, AFileIsTakenWholeOrRefusedNamingTheRecord) {
    // A valid record on its own, but given twice it is refused for the repeated index. The lenient
    // load above keeps both records of index 3.
    const std::string point = R"({"index":1,"pos":{"x":0,"y":-0.6,"z":-3.8}})";
    std::string many = "[";
    for (int i = 0; i < 28; ++i)
        many += (i ? "," : "") + std::string(R"({"index":)") + std::to_string(i % 27) +
                R"(,"pos":{"x":0,"y":0,"z":0}})";
    many += "]";
    // NaN is not JSON, so that case fails in the parser with a line number, before any record is
    // looked at. The indices 27 and -1 sit just outside either end of the range.
    struct Case {
        std::string text;
        const char* says;  // "" when the file is taken
    } cases[] = {
        {"[" + point + "]", ""},
        {"[]", ""},  // empty is a list: whether it serves the view is the caller's question
        {"{}", "F.json: not a list of points"},
        {"[{\"index\":1,", "F.json: line 1"},
        {R"([{"index":1,"pos":{"x":NaN,"y":0,"z":0}}])", "F.json: line 1"},
        {R"([{"index":1,"pos":{"x":0,"y":0}}])", "record 0 has no \"pos\" with numbers"},
        {R"([{"index":27,"pos":{"x":0,"y":0,"z":0}}])",
         "record 0: \"index\" 27 is not a lattice point 0..26"},
        {R"([{"index":-1,"pos":{"x":0,"y":0,"z":0}}])", "\"index\" -1 is not a lattice point"},
        {"[" + point + "," + point + "]", "record 1: \"index\" 1 is given again (record 0 has it)"},
        {many, "F.json: holds 28 records; a lattice has 27 points"},
    };
    for (const Case& c : cases) {
        std::string error;
        // The optional tells an accepted empty list from a refusal: "[]" yields a value that holds
        // no points.
        const auto got = SaveFacePointsManager::ParseStrict(c.text, "F.json", error);
        if (*c.says == '\0') {
            EXPECT_TRUE(got.has_value()) << c.text << ": " << error;
            continue;
        }
        EXPECT_FALSE(got.has_value()) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos)
            << "got: " << error << "\nwant: " << c.says;
    }
}

// The lump and the painted head have no points: a save there used to write "[]" and say
// "saved", an empty list a designer could take for a level's targets.
TEST_F(FacePointsTest, ASaveOnAStepWithoutPointsWritesNothingAndSaysSo) {
    GameData& data = GameData::Instance();
    // With designer mode on, the refusal can only come from the step having no points, not from
    // the play-mode check.
    data.IsGameDesigner = true;
    auto tmpl = SceneObject::CreateTemplate("Face");
    std::string error;
    ASSERT_TRUE(BuildFaceViewTemplate(*tmpl, Json::Value::parse(R"({"stage":"box"})"), error))
        << error;
    Level level;
    Step& step = level.steps.emplace_back();
    step.type = StepType::fromBoxToSphere;
    step.facePrefab = tmpl.get();
    data.CurrentLevel = &level;
    data.CurStep = &level.steps[0];
    data.CurFace = std::make_unique<Face>(level, &scene_);
    EventSystem::Instance().UiEvents.SaveFacePoints.Publish();
    EXPECT_TRUE(manager_->GetLastSaved().empty());
    // Not even the folder may appear, so the check for points has to come before any directory is
    // created.
    EXPECT_FALSE(fs::exists(root_ / "data" / "GAME" / "FaceJsons"));
    EXPECT_EQ(LogLinesWith("the fromBoxToSphere step has no points; nothing to save"), 1u);
    // The refusal ends in "nothing to save", which does not contain "saved", so this count catches
    // only a false report of success.
    EXPECT_EQ(LogLinesWith("saved"), 0u);
    scene_.TearDown();
}

}  // namespace
}  // namespace Kelvara
