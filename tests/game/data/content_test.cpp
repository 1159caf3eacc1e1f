/*
 * Loads the shipped catalogue and levels and checks them as data, then makes sure that damaged
 * copies of them are refused with a message that names the place. The damaged cases start from
 * good JSON, change it in memory and hand it to the loader, either directly or through a scratch
 * folder when the whole content load is under test. A refused load returns null and fills an error
 * string, and the tests look for a fragment of that string, so the wording of the loader's
 * messages is part of what is fixed here. Level checks need a loaded catalogue first, because
 * template names, kinds and counts come from it. The last test stands apart: it builds a face
 * template by hand and checks the pointers inside its clone.
 */
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/geom/mesh_deform.h"
#include "engine/geom/paint.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "game/assembly/game_content.h"
#include "game/assembly/template_builders.h"
#include "game/data/catalogue.h"
#include "game/data/content_loader.h"
#include "game/head/face.h"

namespace Kelvara {
namespace {

const std::filesystem::path kAssets = std::filesystem::path(KELVARA_SOURCE_DIR) / "assets";

// Returns a value, so it cannot use ASSERT, which needs a void function. A file that cannot be
// read is recorded as a failure and the caller goes on with a null JSON value.
Json::Value ReadAsset(const char* name) {
    std::string error;
    // Read as plain JSON, without the catalogue or level checks, so that a test can edit the
    // result before it meets them.
    auto j = Json::ReadFile(kAssets / name, &error);
    EXPECT_TRUE(j.has_value()) << error;
    return j.value_or(Json::Value());
}

// Pins the number of levels, the exact step order of the first level, and what the first three
// steps and the last step of the levels must be.
TEST(Content, TheShippedLevelsLoadWithTheirShape) {
    std::string error;
    auto content = LoadGameContent(kAssets, &error);
    ASSERT_NE(content, nullptr) << error;
    const auto& levels = content->levels->levels;
    // ASSERT rather than EXPECT: the lines below index into the list and must not run on a shorter
    // one.
    ASSERT_EQ(levels.size(), 31u);
    const Level& first = levels[0];
    // Feature steps all share the type placeItems, so they are listed by the kind of feature
    // instead. Otherwise the last four entries would read the same and a swapped nose and mouth
    // would go unnoticed.
    std::vector<std::string> shape;
    for (const Step& s : first.steps)
        shape.push_back(s.type == StepType::placeItems
                            ? std::string(PlaceableTypeName(s.placeAbleType))
                            : std::string(StepTypeName(s.type)));
    EXPECT_EQ(shape, (std::vector<std::string>{"fromBoxToSphere", "sculpting", "painting", "eyes",
                                               "nose", "mouth", "ears"}));
    for (const Level& lv : levels) {
        EXPECT_EQ(lv.steps.front().type, StepType::fromBoxToSphere) << lv.id;
        EXPECT_EQ(lv.steps.back().type, StepType::placeItems) << lv.id;
        // Views cover every step up to the painting step, so view i belongs to step i.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NE(lv.steps[i].facePrefab, nullptr) << lv.id;
    }
    // The sculpting view's handles are built from the catalogue.
    const SceneObject* sculpt = content->catalogue->Find("FaceSculpt");
    // Stops here on null, since the next line calls through the pointer.
    ASSERT_NE(sculpt, nullptr);
    EXPECT_NE(sculpt->FindDescendant("DeformationPoint8"), nullptr);
}

// What makes the 31 levels a game: every level its own head and words, every emotion and
// feature, celebrities, levels without a nose or ears, and colours that get harder to tell apart.
TEST(Content, TheShippedLevelsAreAProgression) {
    std::string error;
    auto content = LoadGameContent(kAssets, &error);
    ASSERT_NE(content, nullptr) << error;
    const auto& levels = content->levels->levels;
    const PrefabsSO& prefabs = content->catalogue->prefabs;
    // The two sets find repeats: insert returns a pair whose second is false when an equal vector
    // is already there. Order counts, so the same hints in another order would be a different
    // entry.
    std::set<std::vector<int>> heads;
    std::set<std::vector<std::string>> hintSets;
    std::set<EmotionType> emotions;
    std::map<std::string, std::set<int>> targets;  // by kind, "colour" included
    int celebrities = 0, noNose = 0, noEars = 0;
    for (const Level& lv : levels) {
        // The key that makes a head distinct: emotion and celebrity flag first, then two numbers
        // for each painting or feature step. Sculpting does not enter it, so two levels that
        // differ only in their sculpting count as the same head.
        std::vector<int> head{int(lv.emotionType), lv.isCelebrity};
        std::vector<std::string> hints;
        for (const Step& s : lv.steps) {
            EXPECT_FALSE(s.hintText.empty()) << "level " << lv.id << " step " << s.index;
            hints.push_back(s.hintText);
            if (s.type == StepType::painting)
                targets["colour"].insert(s.targetIndex);
            if (s.type == StepType::placeItems)
                targets[std::string(PlaceableTypeName(s.placeAbleType))].insert(s.targetIndex);
            if (s.type == StepType::painting || s.type == StepType::placeItems) {
                // Packs kind and target into one number: kind 2 with target 5 gives 205, kind 3
                // with target 5 gives 305. The two stay apart as long as a kind has no more than
                // 100 templates.
                head.push_back(int(s.placeAbleType) * 100 + s.targetIndex);
                head.push_back(s.browsIndex);
            }
        }
        EXPECT_TRUE(heads.insert(head).second) << "level " << lv.id << " repeats a head";
        EXPECT_TRUE(hintSets.insert(hints).second) << "level " << lv.id << " repeats hints";
        emotions.insert(lv.emotionType);
        // The flags are bools, so each adds 0 or 1 to its counter.
        celebrities += lv.isCelebrity;
        noNose += !lv.haveNose;
        noEars += !lv.haveEars;
    }
    EXPECT_EQ(emotions.size(), 5u);
    EXPECT_GE(celebrities, 3);
    EXPECT_GT(noNose, 0);
    EXPECT_GT(noEars, 0);
    EXPECT_EQ(levels[29].id, 30);  // the level whose points start on the lattice
    // The catalogue gives the expected counts, so a template added there without a level that asks
    // for it fails this test.
    const std::pair<const char*, size_t> kinds[] = {
        {"colour", prefabs.painColorButtonPrefabs.size()},
        {"eyes", prefabs.eyesPrefabs.size()},
        {"nose", prefabs.nosesPrefabs.size()},
        {"mouth", prefabs.mouthesPrefabs.size()},
        {"ears", prefabs.earsPrefabs.size()}};
    // Comparing sizes is enough because the loader refuses a target outside its list: with 7 eyes
    // templates the targets lie in 0..6, and 7 different ones must be all of them. A kind that was
    // never a target gets an empty set from operator[] and fails with size 0.
    for (const auto& [kind, count] : kinds)
        EXPECT_EQ(targets[kind].size(), count) << "not every " << kind << " is ever the target";

    // How close the nearest colour the row can offer beside the target is: decoys come from
    // every place but the last.
    const Json::Value cat = ReadAsset("catalogue.json");
    // Filled in the order of the button list, not of the templates, so that palette[i] is the
    // colour a targetIndex of i means.
    std::vector<std::array<double, 3>> palette;
    for (const auto& name : cat["prefabs"]["painColorButtonPrefabs"])
        for (const auto& t : cat["templates"])
            if (t["name"] == name)
                palette.push_back({t["color"][0].get<double>(), t["color"][1].get<double>(),
                                   t["color"][2].get<double>()});
    // Straight-line distance in red, green and blue from the level's target colour to its nearest
    // possible decoy. A smaller result means a harder choice.
    auto gap = [&](const Level& lv) {
        // Place 2 holds the painting step: the loader accepts only the order box, sculpting,
        // painting before the features, as the bad-order cases further down show.
        const int target = lv.steps[2].targetIndex;
        double nearest = 1e9;
        // Stops before the last colour: with 10 colours, i runs from 0 to 8. Writing i + 1 on the
        // left also keeps an empty palette from wrapping the unsigned size below zero.
        for (size_t i = 0; i + 1 < palette.size(); ++i) {
            if (int(i) == target)
                continue;
            double d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::pow(palette[i][c] - palette[size_t(target)][c], 2);
            nearest = std::min(nearest, std::sqrt(d));
        }
        return nearest;
    };
    // Sums over the first ten and the last ten of the 31 levels; the eleven in the middle are left
    // out. Both sums have ten terms, so comparing them is the same as comparing averages.
    double early = 0, late = 0;
    for (size_t i = 0; i < 10; ++i) {
        early += gap(levels[i]);
        late += gap(levels[levels.size() - 1 - i]);
    }
    // The late sum must be more than a fifth smaller: an early sum of 4.0 needs a late one below
    // 3.2. Single levels may still go against the trend.
    EXPECT_LT(late, 0.8 * early) << "the last levels' colours are no closer to their decoys";
}

// The steps' "index" follow their places again after an edit moved them.
void Reindex(Json::Value& steps) {
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i]["index"] = int(i);
}

// A copy of step `from` put in at place `at`.
void InsertCopy(Json::Value& steps, size_t from, size_t at) {
    // Taken by value before the insert, which shifts the array's elements. With from 1 and at 2,
    // the sculpting step ends up at places 1 and 2 and the old step 2 moves to 3.
    const Json::Value copy = steps[from];
    steps.insert(steps.begin() + std::ptrdiff_t(at), copy);
    // Without this the moved steps would carry stale numbers, and the case would also have an
    // index error beside the order error it is about.
    Reindex(steps);
}

// Each case breaks the shipped levels in one place; the message must name the place.
struct BadLevels {
    // Label printed when the case fails; it plays no part in the check.
    const char* what;
    // Gets a fresh copy of the good levels, so an edit may damage it freely.
    std::function<void(Json::Value&)> edit;
    // Searched for as a substring, so a case may leave out the file prefix or the end of the
    // message.
    const char* message;
};

TEST(Content, BadLevelDataNamesTheFileTheLevelTheStepAndTheField) {
    std::string error;
    // One unchanged catalogue serves all the cases, so whatever a load refuses comes from the edit
    // to the levels.
    const Json::Value catJson = ReadAsset("catalogue.json");
    auto cat = Catalogue::Load(catJson, "assets/catalogue.json", DefaultTemplateBuilders(), &error);
    ASSERT_NE(cat, nullptr) << error;
    const Json::Value good = ReadAsset("levels.json");

    const BadLevels cases[] = {
        {"too few levels", [](Json::Value& j) { j["levels"].erase(30); },
         "content: assets/levels.json: \"levels\" holds 30 levels, 31 slots are played"},
        {"missing id", [](Json::Value& j) { j["levels"][4].erase("id"); },
         "content: assets/levels.json: level 4: \"id\": is missing"},
        {"bad step type", [](Json::Value& j) { j["levels"][4]["steps"][2]["type"] = "paint"; },
         "content: assets/levels.json: level 4: step 2: \"type\": unknown step type \"paint\""},
        {"index not its position", [](Json::Value& j) { j["levels"][4]["steps"][2]["index"] = 3; },
         "content: assets/levels.json: level 4: step 2: \"index\": is 3 but the step is at "
         "position 2"},
        {"unknown template",
         [](Json::Value& j) { j["levels"][4]["steps"][1]["facePrefab"] = "FaceNone"; },
         "content: assets/levels.json: level 4: step 1: \"facePrefab\": no template named "
         "\"FaceNone\""},
        {"template of the wrong kind",
         [](Json::Value& j) { j["levels"][4]["steps"][1]["facePrefab"] = "Spray"; },
         "level 4: step 1: \"facePrefab\": \"Spray\" is a spray template, not a faceView"},
        {"bad emotion", [](Json::Value& j) { j["levels"][7]["emotionType"] = "sad"; },
         "level 7: \"emotionType\": unknown emotion \"sad\""},
        {"target out of range",
         [](Json::Value& j) { j["levels"][0]["steps"][3]["targetIndex"] = 7; },
         "level 0: step 3: \"targetIndex\": 7 is outside the 7 eyes templates"},
        {"brows out of range", [](Json::Value& j) { j["levels"][0]["steps"][3]["browsIndex"] = 3; },
         "level 0: step 3: \"browsIndex\": 3 is not -1 or one of the 3 brows of"},
        {"colour out of range",
         [](Json::Value& j) { j["levels"][2]["steps"][2]["targetIndex"] = -1; },
         "level 2: step 2: \"targetIndex\": -1 is outside the 10 colour buttons"},
        {"typo in a field", [](Json::Value& j) { j["levels"][3]["steps"][0]["hinText"] = "x"; },
         "level 3: step 0: unknown field \"hinText\""},
        {"last step not a feature",
         [](Json::Value& j) {
             auto& steps = j["levels"][5]["steps"];
             // Erasing at place 3 pulls the next step into it, so the loop runs until only the
             // first three steps are left and painting is the last.
             while (steps.size() > 3)
                 steps.erase(3);
         },
         "level 5: \"steps\": the last step must be a placeItems step"},
        {"no face view before the features",
         [](Json::Value& j) { j["levels"][6]["steps"][2].erase("facePrefab"); },
         "level 6: step 2: \"facePrefab\": every step before the features needs a face view"},
        {"nose flag without a nose step", [](Json::Value& j) { j["levels"][2]["haveNose"] = true; },
         "level 2: \"haveNose\": is true but the level has no nose step"},
        {"celebrity without a character", [](Json::Value& j) { j["levels"][9].erase("celebChar"); },
         "level 9: \"celebChar\": a celebrity level needs its character"},
        {"no steps", [](Json::Value& j) { j["levels"][1]["steps"] = Json::Value::array(); },
         "level 1: \"steps\": is missing or empty"},
        // Orders the step change cannot play: each would stop on a step with no way on.
        {"two sculpting steps", [](Json::Value& j) { InsertCopy(j["levels"][2]["steps"], 1, 2); },
         "level 2: step 2: \"type\": a sculpting step cannot follow a sculpting step"},
        {"two painting steps", [](Json::Value& j) { InsertCopy(j["levels"][2]["steps"], 2, 3); },
         "level 2: step 3: \"type\": a painting step cannot follow a painting step"},
        {"painting before sculpting",
         [](Json::Value& j) {
             auto& steps = j["levels"][2]["steps"];
             // After the swap painting stands at place 1, right behind the box step. The steps are
             // renumbered so that only their order is wrong.
             std::swap(steps[1], steps[2]);
             Reindex(steps);
         },
         "level 2: step 1: \"type\": a painting step cannot follow a fromBoxToSphere step"},
        {"no painting step",
         [](Json::Value& j) {
             // The features slide down by one, so the first of them lands at place 2 directly
             // after sculpting, and that is the step the message names.
             j["levels"][2]["steps"].erase(2);
             Reindex(j["levels"][2]["steps"]);
         },
         "level 2: step 2: \"type\": a placeItems step cannot follow a sculpting step"},
        {"a box step after the first",
         [](Json::Value& j) {
             auto& steps = j["levels"][2]["steps"];
             // Sculpting now comes first, yet the expected message names step 1, the box step that
             // follows it.
             std::swap(steps[0], steps[1]);
             Reindex(steps);
         },
         "level 2: step 1: \"type\": a fromBoxToSphere step cannot follow a sculpting step"},
        {"painting on a sculpt view",
         [](Json::Value& j) { j["levels"][2]["steps"][2]["facePrefab"] = "FaceSculpt"; },
         "level 2: step 2: \"facePrefab\": \"FaceSculpt\" is a sculpt view; a painting step "
         "needs a paint view"},
        {"sculpting on the box view",
         [](Json::Value& j) { j["levels"][2]["steps"][1]["facePrefab"] = "FaceBox"; },
         "level 2: step 1: \"facePrefab\": \"FaceBox\" is a box view; a sculpting step needs "
         "a sculpt view"},
        {"the box step on a sculpt view",
         [](Json::Value& j) { j["levels"][2]["steps"][0]["facePrefab"] = "FaceSculpt"; },
         "level 2: step 0: \"facePrefab\": \"FaceSculpt\" is a sculpt view; a fromBoxToSphere "
         "step needs a box view"},
        // Ids name the sculpting targets: the second level would play the first one's.
        {"a repeated id", [](Json::Value& j) { j["levels"][5]["id"] = 2; },
         "level 5: \"id\": 2 is also the id of level 1"},
    };
    for (const auto& c : cases) {
        // A deep copy per case, so that edits do not add up.
        Json::Value bad = good;
        c.edit(bad);
        std::string message;
        auto levels = LoadLevels(bad, "assets/levels.json", *cat, &message);
        // EXPECT lets the remaining cases run after a failure, and the label tells which one it
        // was.
        EXPECT_EQ(levels, nullptr) << c.what;
        EXPECT_NE(message.find(c.message), std::string::npos)
            << c.what << "\n  got: " << message << "\n  want: " << c.message;
    }
}

TEST(Content, AMalformedFileNamesTheFileAndTheLine) {
    std::string error;
    auto content =
        LoadGameContent(std::filesystem::path(KELVARA_TEST_DATA) / "broken_levels", &error);
    EXPECT_EQ(content, nullptr);
    // Three separate searches, so the parser's own words between the file name and the line number
    // can change without failing the test.
    EXPECT_NE(error.find("content: "), std::string::npos) << error;
    EXPECT_NE(error.find("levels.json"), std::string::npos) << error;
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

TEST(Content, BadCatalogueEntriesAreNamed) {
    Json::Value catJson = ReadAsset("catalogue.json");
    // The name stays a string in a valid list and only points at no template, so the message must
    // give the list and the entry.
    catJson["prefabs"]["eyesPrefabs"][1] = "EyesMissing";
    std::string error;
    EXPECT_EQ(Catalogue::Load(catJson, "assets/catalogue.json", DefaultTemplateBuilders(), &error),
              nullptr);
    EXPECT_NE(error.find("content: assets/catalogue.json: prefabs: \"eyesPrefabs\" entry 1: no "
                         "template named \"EyesMissing\""),
              std::string::npos)
        << error;

    // A template whose number is not its place in its list: the row would score it wrongly.
    const std::pair<std::pair<const char*, const char*>, const char*> places[] = {
        {{"PaintColorButtonSky", "buttonIndex"},
         "prefabs: \"painColorButtonPrefabs\" entry 5: \"PaintColorButtonSky\" has "
         "\"buttonIndex\" 4, not its place 5"},
        {{"Mouth2", "index"}, "prefabs: \"mouthesPrefabs\" entry 2: \"Mouth2\" has \"index\" 1"},
    };
    for (const auto& [edit, message] : places) {
        // Read again for each case, which drops the damage done by the one before.
        catJson = ReadAsset("catalogue.json");
        for (auto& t : catJson["templates"])
            if (t["name"] == edit.first)
                t[edit.second] = t[edit.second].get<int>() - 1;
        // Lowering the number by one makes it disagree with its place: the sky button at place 5
        // now says 4, and Mouth2 at place 2 says 1.
        EXPECT_EQ(
            Catalogue::Load(catJson, "assets/catalogue.json", DefaultTemplateBuilders(), &error),
            nullptr)
            << edit.first;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }

    catJson = ReadAsset("catalogue.json");
    // The lattice is 3 x 3 x 3, so its points are 0..26 and 27 is the first value past the end.
    catJson["templates"][1]["deformationPoints"][0]["index"] = 27;
    EXPECT_EQ(Catalogue::Load(catJson, "assets/catalogue.json", DefaultTemplateBuilders(), &error),
              nullptr);
    EXPECT_NE(
        error.find("template 1 (FaceSculpt): deformation point 0: \"index\" must be a lattice "
                   "point 0..26"),
        std::string::npos)
        << error;
}

// A scene value of the wrong kind, or a typo in its name, stops the load with the key named
// instead of crashing the scene assembly or quietly taking a default.
TEST(Content, BadSceneValuesNameTheKey) {
    // The full content load takes a folder, so these cases need real files. They go to a scratch
    // folder and leave the assets untouched.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "kelvara_content_scene_values_test";
    // Clears what an interrupted earlier run may have left; a folder that does not exist is not an
    // error here.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The levels stay as shipped, so only the catalogue can be the reason for a refusal.
    std::filesystem::copy_file(kAssets / "levels.json", dir / "levels.json");
    const Json::Value good = ReadAsset("catalogue.json");
    const struct {
        const char* what;
        std::function<void(Json::Value&)> edit;
        // A std::string, unlike the field in BadLevels, because the first case builds its text at
        // run time. It expects the file to be named by its folder's last part and its own name,
        // not by the full path.
        std::string message;
    } cases[] = {
        {"a number as text", [](Json::Value& j) { j["scene"]["fieldOfView"] = "wide"; },
         "content: " + dir.filename().string() +
             "/catalogue.json: scene: \"fieldOfView\" is not a number"},
        {"a flag as a number", [](Json::Value& j) { j["scene"]["isGameDesigner"] = 1; },
         "scene: \"isGameDesigner\" is not true or false"},
        {"a typo",
         [](Json::Value& j) {
             // The value is a well-formed colour, so only the key can be refused.
             j["scene"]["wallColour"] = {1, 1, 1, 1};
         },
         "scene: unknown field \"wallColour\""},
        {"a gradient key without a colour",
         [](Json::Value& j) { j["scene"]["deformationPointsColorGradient"][1]["color"] = 3; },
         "scene: \"deformationPointsColorGradient\" key 1: \"color\" is not [r, g, b, a]"},
    };
    for (const auto& c : cases) {
        Json::Value bad = good;
        c.edit(bad);
        // The stream is a temporary and closes at the end of this statement, so the whole text is
        // on disk before the load below opens it. Truncating replaces the previous case's file.
        std::ofstream(dir / "catalogue.json", std::ios::trunc) << bad.dump();
        std::string error;
        EXPECT_EQ(LoadGameContent(dir, &error), nullptr) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos)
            << c.what << "\n  got: " << error << "\n  want: " << c.message;
    }
    // Reached even when cases fail, since the loop uses only EXPECT.
    std::filesystem::remove_all(dir);
}

// Whichever builder made the template, a clone's view drives its own deformation stack,
// collider and paint counter, never the template's.
TEST(Content, AClonedFaceViewPointsAtItsOwnParts) {
    auto templ = SceneObject::CreateTemplate("Face");
    templ->SetActive(false);  // parts only: nothing needs to wake up
    // The view holds plain pointers to components beside it on the same object. A member-by-member
    // copy would leave the clone's view pointing into the template, so cloning has to redirect
    // each pointer set below.
    FaceView& view = templ->AddComponent<FaceView>();
    view.modObj = &templ->AddComponent<ModifyObject>();
    view._spherify = &templ->AddComponent<SpherifyModifier>();
    view.ffd3X3X3 = &templ->AddComponent<FfdModifier>();
    view.meshCol = &templ->AddComponent<MeshCollider>();
    view.painCounter = &templ->AddComponent<PaintCounter>();
    Scene scene;
    SceneObject& clone = scene.Instantiate(*templ);
    const FaceView& copy = *clone.GetComponent<FaceView>();
    // Each pointer is compared with the component found on the clone itself, which fails both for
    // a pointer left on the template and for one left null.
    EXPECT_EQ(copy.modObj, clone.GetComponent<ModifyObject>());
    EXPECT_EQ(copy._spherify, clone.GetComponent<SpherifyModifier>());
    EXPECT_EQ(copy.ffd3X3X3, clone.GetComponent<FfdModifier>());
    EXPECT_EQ(copy.meshCol, clone.GetComponent<MeshCollider>());
    EXPECT_EQ(copy.painCounter, clone.GetComponent<PaintCounter>());
    EXPECT_NE(copy.modObj, view.modObj);
    scene.TearDown();
}

}  // namespace
}  // namespace Kelvara
