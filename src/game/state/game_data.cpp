/*
 * Creates the shared state record on demand and empties it in stages around a scene reload. On the
 * first restart Unsubscribe clears it while the old scene is still there. ForgetScene then drops
 * the face and the scene pointers as that scene goes, and ReinitAll gives the next start-up fresh
 * collections.
 */
#include "game/state/game_data.h"

#include "game/head/face.h"
#include "game/state/event_system.h"

namespace Kelvara {

namespace {
// Intentionally leaked, like the bus: it must outlive every scene, even at exit.
GameData* instance = nullptr;
}  // namespace

GameData& GameData::Instance() {
    if (instance == nullptr)
        instance = new GameData();
    return *instance;
}

// The old instance leaves the bus before it is deleted; otherwise the next Unsubscribe event would
// call into freed memory.
void GameData::RecreateForTests() {
    if (instance != nullptr) {
        EventSystem::Instance().MainEvents.Unsubscribe.Unsubscribe(instance,
                                                                   &GameData::Unsubscribe);
        delete instance;
    }
    instance = new GameData();
}

// The only place that subscribes, so ReinitAll does not bring the handler back.
GameData::GameData() {
    EventSystem::Instance().MainEvents.Unsubscribe.Subscribe(this, &GameData::Unsubscribe);
}

GameData::~GameData() = default;

void GameData::ClearCommon() {
    Cam = nullptr;
    CurrentLevel = nullptr;
    // Tested first because a second reset finds CurFace empty, and moving that null across would
    // free the parked face early.
    if (CurFace)
        retiredFace_ = std::move(CurFace);
    CurStep = nullptr;
    LevelIndex = 0;
    DeformationPointsColorGradient = nullptr;
    Painter = nullptr;
    Table = nullptr;
    Coins = Vibrations = Sounds = RealLevelIndex = LevelCount = LevelLoop = 0;
    GameStarted = TaskPanelShowingNow = needShowHints = needShowHintsLevel2 = IsGameDesigner =
        false;
    CurrentColor = Rgba(1, 1, 1, 1);
}

void GameData::ForgetScene() {
    CurFace.reset();
    retiredFace_.reset();
    Cam = nullptr;
    Painter = nullptr;
    Table = nullptr;
    if (ActivePoints)
        ActivePoints->clear();
    if (AllPlaceAbles)
        AllPlaceAbles->Clear();
}

void GameData::ReinitAll() {
    Prefabs = nullptr;
    Levels = nullptr;
    ClearCommon();
    TargetPoints = std::make_unique<std::vector<FaceDeformationTargetPoint>>();
    ActivePoints = std::make_unique<std::vector<FaceDeformationPoint*>>();
    AllPlaceAbles = std::make_unique<PlaceableMap>();
}

void GameData::Unsubscribe() {
    ClearCommon();
    if (TargetPoints)
        TargetPoints->clear();
    if (ActivePoints)
        ActivePoints->clear();
    if (AllPlaceAbles)
        AllPlaceAbles->Clear();
    EventSystem::Instance().MainEvents.Unsubscribe.Unsubscribe(this, &GameData::Unsubscribe);
}

}  // namespace Kelvara
