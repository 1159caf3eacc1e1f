#pragma once
// GameData: the one shared record of the game's state, read and written directly by every
// behaviour. Created on first use and never destroyed; it survives every scene reload.
//
// Ownership: GameData owns its three collections and the Face of the current level. Everything
// else it points at (catalogue, levels, camera rig, table, current level and step, the points
// and views in the collections) belongs to the scene or to the authored content and is only
// referenced; after a reload those pointers are stale until the next start-up rewrites them.
//
// Two resets: ReinitAll (every start-up, replaces the collections with new ones and clears
// Prefabs and Levels) and Unsubscribe (the handler of MainEvents.Unsubscribe, which empties the
// collections in place, keeps Prefabs and Levels, and runs only at the first restart of the
// process because it removes its own subscription).

#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/ref.h"
#include "game/head/target_point.h"
#include "game/state/placeable_map.h"

namespace Kelvara {

class PrefabsSO;
class Levels;
class Level;
class Step;
class Face;
class FaceDeformationPoint;
class VirtualCamera;
class SceneObject;
class PaintDecal;

class GameData {
public:
    static GameData& Instance();

    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // A brand-new instance, as in a new process (tests of the first-restart rule).
    static void RecreateForTests();

    void ReinitAll();
    // Handler of MainEvents.Unsubscribe; not called directly.
    void Unsubscribe();

    // Fields in declaration order.
    PrefabsSO* Prefabs = nullptr;
    Kelvara::Levels* Levels = nullptr;
    Ref<VirtualCamera> Cam;  // the scene's camera rig
    int LevelIndex = 0;
    Level* CurrentLevel = nullptr;
    // Owned; the views themselves are scene objects and go with the scene.
    std::unique_ptr<Face> CurFace;
    Step* CurStep = nullptr;
    // Absent (null) until the first ReinitAll.
    std::unique_ptr<std::vector<FaceDeformationTargetPoint>> TargetPoints;
    const ColorGradient* DeformationPointsColorGradient = nullptr;
    PaintDecal* Painter = nullptr;  // stored, never read
    std::unique_ptr<std::vector<FaceDeformationPoint*>> ActivePoints;
    std::unique_ptr<PlaceableMap> AllPlaceAbles;
    bool GameStarted = false;
    bool TaskPanelShowingNow = false;
    int Coins = 0;
    Rgba CurrentColor{0, 0, 0, 0};
    int Vibrations = 0;
    int Sounds = 0;
    bool needShowHints = false;
    bool needShowHintsLevel2 = false;
    bool IsGameDesigner = false;
    Ref<SceneObject> Table;
    int RealLevelIndex = 0;
    int LevelCount = 0;
    int LevelLoop = 0;

    // The current level's face, or none; a convenience over CurFace.get().
    Face* GetCurFace() const { return CurFace.get(); }

    // The game scene is being torn down: drops every reference into it (face, camera rig,
    // table, active points, placed items). A restart after the first keeps the plain values
    // until the next start-up, but must not keep pointers into a destroyed scene.
    void ForgetScene();

private:
    GameData();
    ~GameData();
    void ClearCommon();

    // A face cleared by a reset mid-frame stays alive until its scene goes: behaviours of that
    // scene may still hold it for the rest of the frame.
    std::unique_ptr<Face> retiredFace_;
};

}  // namespace Kelvara
