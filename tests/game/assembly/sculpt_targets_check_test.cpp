// Whether every sculpting step of the content has a point to drag, checked on the shipped
// levels and on small changed copies of their targets.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/assembly/game_content.h"
#include "game/assembly/sculpt_targets_check.h"

namespace Kelvara {
namespace {

namespace fs = std::filesystem;
const fs::path kAssets = fs::path(KELVARA_SOURCE_DIR) / "assets";

class SculptTargetsCheck : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        content_ = LoadGameContent(kAssets, &error);
        ASSERT_NE(content_, nullptr) << error;
        root_ = fs::temp_directory_path() /
                ("kelvara_sculpt_targets_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "assets");
        fs::copy(kAssets / "resources", root_ / "assets" / "resources");
    }
    void TearDown() override { fs::remove_all(root_); }
    void Targets(int id, const std::string& text) const {
        std::ofstream(root_ / "assets" / "resources" /
                      ("FacePointsData" + std::to_string(id) + ".json"))
            << text;
    }
    std::string Check(bool designer = false) const {
        return CheckSculptTargets(*content_, root_ / "assets", designer);
    }

    std::unique_ptr<GameContent> content_;
    fs::path root_;
};

TEST_F(SculptTargetsCheck, TheShippedTargetsGiveEveryLevelPointsToDrag) {
    EXPECT_EQ(CheckSculptTargets(*content_, kAssets, false), "");
}

TEST_F(SculptTargetsCheck, TargetsForNoneOfTheViewsPointsAreRefused) {
    // 20 is a lattice point, but no handle of the sculpting view drives it.
    Targets(7, R"([{"index":20,"pos":{"x":0,"y":0,"z":-3.8}}])");
    EXPECT_EQ(Check(),
              "content: assets/resources/FacePointsData7.json: has a target for none of "
              "the points of the sculpting view; level 6 (id 7): step 1 (sculpting) "
              "would have no point to drag (--designer plays it without targets)");
    // One good record is enough: the others keep their start and stay hidden.
    Targets(7, R"([{"index":20,"pos":{"x":0,"y":0,"z":-3.8}},)"
               R"({"index":1,"pos":{"x":0,"y":-0.6,"z":-3.8}}])");
    EXPECT_EQ(Check(), "");
}

TEST_F(SculptTargetsCheck, TheDesignerNeedsNoTargets) {
    fs::remove_all(root_ / "assets" / "resources");
    EXPECT_NE(Check(false).find("the folder of sculpting targets is missing"), std::string::npos);
    EXPECT_EQ(Check(true), "");
}

}  // namespace
}  // namespace Kelvara
