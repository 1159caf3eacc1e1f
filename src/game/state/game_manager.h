#pragma once
// GameManager: brings the game up once per scene load (services, shared state, stored
// settings, the level), relays the frame and physics ticks onto the bus, serves the designer
// keys A (restart), S (wipe the stored settings) and D (screenshot), and performs the restart:
// a reload of the game scene, after which a new GameManager starts everything again.
//
// It subscribes RestartGame during InitGame (not when enabled) and removes it when disabled.

#include "engine/base/math.h"
#include "engine/scene/scene.h"
#include "game/state/subscriptions.h"

namespace Kelvara {

class PrefabsSO;
class Levels;
class VirtualCamera;
class PaintDecal;

class GameManager : public ComponentT<GameManager, Behaviour> {
public:
    // Authored in the scene.
    PrefabsSO* prefabs = nullptr;
    Kelvara::Levels* levels = nullptr;
    VirtualCamera* cam = nullptr;
    ColorGradient deformationPointsColorGradient;
    PaintDecal* painter = nullptr;
    bool isGameDesigner = false;
    SceneObject* table = nullptr;

    // From the settings store.
    int levelIndex = 0;
    bool isTutorialComplete = false;
    bool isTutorialLevel2Complete = false;

    void InitGame();
    void SpawnLevel(int index);
    void LoadStoredSettings();
    void RestartGame();

    void Start() override { InitGame(); }
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void VisitRefs(RefVisitor& v) override;

private:
    Subscriptions subscriptions;
};

}  // namespace Kelvara
