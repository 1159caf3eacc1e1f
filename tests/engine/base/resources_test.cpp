/*
 * Checks how resource names and data files are turned into paths. The fixture builds a small
 * assets root in a temporary folder and points Resources at it; the tests then load by name, try
 * names that point elsewhere, and look up data files with their fallback. The root is a
 * process-wide setting, so it is put back afterwards.
 */
#include "engine/base/resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log_capture.h"
#include "temp_dir.h"

namespace Kelvara {
namespace {

using Testing::LogCapture;
using Testing::TempDir;
using Testing::WriteText;

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before SetAssetsRoot below, or TearDown would restore the temporary folder,
        // which does not outlive the test.
        previous = Resources::AssetsRoot();
        std::filesystem::create_directories(root.Path() / "resources");
        WriteText(root.Path() / "resources" / "FacePointsData3.json", "[1]");
        WriteText(root.Path() / "resources" / "notes.txt", "hello");
        // Sits one level above resources, so "../secret" names a real file once .json is added; a
        // refusal cannot be mistaken for a file that is merely absent.
        WriteText(root.Path() / "secret.json", "outside");
        Resources::SetAssetsRoot(root.Path());
    }
    void TearDown() override { Resources::SetAssetsRoot(previous); }
    TempDir root;
    std::filesystem::path previous;
};

TEST_F(ResourcesTest, LoadsByNameOrExactFileName) {
    EXPECT_EQ(Resources::LoadText("FacePointsData3"), "[1]");
    EXPECT_EQ(Resources::LoadText("FacePointsData3.json"), "[1]");
    EXPECT_EQ(Resources::LoadText("notes.txt"), "hello");
    LogCapture log;
    EXPECT_EQ(Resources::LoadText("FacePointsData4"), std::nullopt);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], ::testing::HasSubstr("resources: "));
}

TEST_F(ResourcesTest, NamesThatLeaveTheFolderAreRefused) {
    // Given without its extension, because a bare name is also tried with .json.
    const std::string absolute = (root.Path() / "secret").string();
    for (const std::string& name :
         {std::string("../secret"), std::string(".."), std::string("sub/secret"),
          std::string("..\\secret"), absolute, std::string("")}) {
        LogCapture log;
        EXPECT_EQ(Resources::LoadText(name), std::nullopt) << name;
        ASSERT_EQ(log.lines.size(), 1u) << name;
        EXPECT_THAT(log.lines[0], ::testing::HasSubstr("resources: refused")) << name;
    }
}

TEST_F(ResourcesTest, DataFilesAreLookedForInTheAssetsRootFirst) {
    std::filesystem::create_directories(root.Path() / "fonts");
    WriteText(root.Path() / "fonts" / "DejaVuSans-Bold.ttf", "not really a font");
    EXPECT_EQ(Resources::FindDataFile("fonts/DejaVuSans-Bold.ttf"),
              root.Path() / "fonts" / "DejaVuSans-Bold.ttf");
    EXPECT_EQ(Resources::FindDataFile("fonts/NoSuchFont.ttf"), std::nullopt);
}

// The build copies the font beside the programs it makes (share/kelvara/fonts), never into the
// source tree's assets; an assets root without it falls back to that copy.
TEST_F(ResourcesTest, DataFilesFallBackToTheProgramsShareFolder) {
    // This test makes no fonts folder in its own root, so the only way to succeed is the copy
    // beside the running program.
    const auto font = Resources::FindDataFile("fonts/DejaVuSans-Bold.ttf");
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->parent_path().parent_path(),
              std::filesystem::canonical("/proc/self/exe").parent_path() / "share" / "kelvara");
}

// A plain TEST, without the fixture, so it sees the default root; that relies on the fixture
// having restored it.
TEST(Resources, TheDefaultRootHoldsTheGamesResources) {
    EXPECT_TRUE(std::filesystem::is_directory(Resources::AssetsRoot() / "resources"))
        << Resources::AssetsRoot();
}

}  // namespace
}  // namespace Kelvara
