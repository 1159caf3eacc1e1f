/*
 * Checks the two ways GameData is cleared between levels. ReinitAll builds new collections and
 * also drops the catalogue and level list, while the MainEvents.Unsubscribe signal empties the
 * collections in place and keeps those two. That handler removes itself after its first run, so a
 * later restart relies on ReinitAll. The tests fill an instance with non-default values, trigger
 * one of the two ways and look at what is left.
 */
#include <gtest/gtest.h>

#include "game/data/level.h"
#include "game/data/prefabs.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"

namespace Kelvara {
namespace {

class GameDataTest : public ::testing::Test {
protected:
    // GameData is shared by the whole process, so each test starts with a new instance and leaves
    // a new one for the tests after it.
    void SetUp() override { GameData::RecreateForTests(); }
    void TearDown() override { GameData::RecreateForTests(); }

    // Fills the fields a level start would write.
    static void FillLikeAStartUp(GameData& d, PrefabsSO& prefabs, Levels& levels) {
        // ReinitAll must have run before this, since the collections are null until then and are
        // dereferenced below. The first level needs at least one step, because front() is
        // undefined on an empty vector. The prefabs and levels are borrowed and must outlive their
        // use through d.
        d.Prefabs = &prefabs;
        d.Levels = &levels;
        d.CurrentLevel = &levels.levels.front();
        d.CurStep = &levels.levels.front().steps.front();
        d.LevelIndex = 4;
        d.Coins = 30;
        d.Sounds = d.Vibrations = 1;
        d.RealLevelIndex = 5;
        d.LevelCount = 9;
        d.LevelLoop = 1;
        d.GameStarted = d.TaskPanelShowingNow = d.needShowHints = d.IsGameDesigner = true;
        d.CurrentColor = Rgba(0.2f, 0.3f, 0.4f, 1);
        d.TargetPoints->emplace_back(3, Vec3(1, 2, 3));
        d.ActivePoints->push_back(nullptr);
        d.AllPlaceAbles->Add(nullptr, nullptr);
    }
};

TEST_F(GameDataTest, AFreshInstanceHasNoCollectionsUntilTheFirstReinit) {
    GameData& d = GameData::Instance();
    EXPECT_EQ(d.TargetPoints, nullptr);
    EXPECT_EQ(d.ActivePoints, nullptr);
    EXPECT_EQ(d.AllPlaceAbles, nullptr);
    EXPECT_EQ(d.CurrentColor, Rgba(0, 0, 0, 0));
    d.ReinitAll();
    ASSERT_NE(d.TargetPoints, nullptr);
    EXPECT_TRUE(d.TargetPoints->empty());
    EXPECT_TRUE(d.AllPlaceAbles->Empty());
    EXPECT_EQ(d.CurrentColor, Rgba(1, 1, 1, 1));
}

TEST_F(GameDataTest, ReinitAllReplacesTheCollectionsAndClearsTheCatalogue) {
    GameData& d = GameData::Instance();
    d.ReinitAll();
    PrefabsSO prefabs;
    Levels levels;
    levels.levels.resize(1);
    levels.levels[0].steps.resize(1);
    FillLikeAStartUp(d, prefabs, levels);
    // Kept for comparing addresses and not dereferenced after ReinitAll, which lets go of the old
    // list.
    auto* oldTargets = d.TargetPoints.get();

    d.ReinitAll();
    EXPECT_NE(d.TargetPoints.get(), oldTargets);
    EXPECT_TRUE(d.TargetPoints->empty());
    EXPECT_EQ(d.Prefabs, nullptr);
    EXPECT_EQ(d.Levels, nullptr);
    EXPECT_EQ(d.CurStep, nullptr);
    EXPECT_EQ(d.LevelIndex, 0);
    EXPECT_EQ(d.Coins, 0);
    EXPECT_FALSE(d.GameStarted);
    EXPECT_EQ(d.CurrentColor, Rgba(1, 1, 1, 1));
}

TEST_F(GameDataTest, OnlyTheFirstRestartOfAProcessRunsUnsubscribe) {
    GameData& d = GameData::Instance();
    d.ReinitAll();
    PrefabsSO prefabs;
    Levels levels;
    levels.levels.resize(1);
    levels.levels[0].steps.resize(1);
    FillLikeAStartUp(d, prefabs, levels);
    // Here the addresses must survive: holders of these pointers see the same collections, now
    // empty.
    auto* targets = d.TargetPoints.get();
    auto* active = d.ActivePoints.get();
    auto* placeables = d.AllPlaceAbles.get();

    auto& unsubscribe = EventSystem::Instance().MainEvents.Unsubscribe;
    unsubscribe.Publish();
    // Emptied in place, the catalogue and level list kept, the scene references gone.
    EXPECT_EQ(d.TargetPoints.get(), targets);
    EXPECT_EQ(d.ActivePoints.get(), active);
    EXPECT_EQ(d.AllPlaceAbles.get(), placeables);
    EXPECT_TRUE(targets->empty() && active->empty() && placeables->Empty());
    EXPECT_EQ(d.Prefabs, &prefabs);
    EXPECT_EQ(d.Levels, &levels);
    EXPECT_EQ(d.CurrentLevel, nullptr);
    EXPECT_EQ(d.CurStep, nullptr);
    // Was 9 after the fill, so the handler really did reset it; the same field shows below that
    // the second publication did not.
    EXPECT_EQ(d.LevelCount, 0);
    EXPECT_EQ(d.CurrentColor, Rgba(1, 1, 1, 1));

    // The second restart in the same process leaves everything to the next ReinitAll.
    FillLikeAStartUp(d, prefabs, levels);
    // Nothing is subscribed for d any more, so the refilled values stay: LevelCount 9, one target
    // point and the current step.
    unsubscribe.Publish();
    EXPECT_EQ(d.LevelCount, 9);
    EXPECT_EQ(d.TargetPoints->size(), 1u);
    EXPECT_EQ(d.CurStep, &levels.levels[0].steps[0]);
    EXPECT_FALSE(unsubscribe.IsSubscribed(&d));
}

}  // namespace
}  // namespace Kelvara
