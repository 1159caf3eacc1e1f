#pragma once
// LevelFinishActions: the end-of-level show. When the last step is done it hides the main
// screen, puts the finished head on a character (arms and legs at the sides of the head, or a
// celebrity's body under it), and plays one TweenSequence: a pause, the camera's turn about its
// pivot (regular levels only), the results and coin panels, one mark per step (appended by the
// UI while the sequence is built), the coins, and the level-complete screen.
//
// Timeline for n steps: 1.5 s pause, 3 s turn, panels at 4.5 s, marks 0.3 s each from 4.9 s,
// coins at 4.9 + 0.3 n s, the level-complete screen 3 s later; 3 s earlier on a celebrity level.
//
// Ownership: holds no scene references of its own beyond the body it made (a weak reference).

#include <array>
#include <cstdint>
#include <optional>

#include "engine/base/math.h"
#include "engine/scene/scene.h"
#include "game/data/level.h"

namespace Kelvara {

class FaceView;

class LevelFinishActions : public ComponentT<LevelFinishActions, Behaviour> {
public:
    static constexpr float kStartPause = 1.5f;
    static constexpr float kTurnSeconds = 3.0f;
    static constexpr float kMarksPause = 0.4f;
    static constexpr float kCoinsToScreen = 3.0f;
    static constexpr float kCastRadius = 0.1f;
    static constexpr float kCastDistance = 10.0f;
    static constexpr float kCastStandOff = 0.5f;  // how far outside the head the casts start
    static constexpr float kTableDrop = 4.26f;    // below the lower left point
    static constexpr float kTableSeconds = 1.0f;
    static constexpr float kHairSeconds = 0.2f;
    static constexpr float kFrameSeconds = 1.0f;  // the camera backing off to frame the body

    uint32_t faceMask = 0;

    void OnEnable() override;
    void OnDisable() override;

    void StartFinishActions();
    void SpawnCharacter();
    void SpawnCelebCharacter();
    // Moves the camera rig (under its pivot, from `rigStart`, where it stood when the show
    // began) so the character fits the screen.
    void FrameCharacter(Vec3 rigStart);

    // A painting step counts above 0.19 (the right colour and more than 90 % painted); any
    // other step when it was scored at all.
    static bool IsStepComplete(const Step& step);
    // The four cast origins beside the head's bounds (world min and max): upper right, lower
    // right, upper left, lower left, all in the plane z = `z`.
    static std::array<Vec3, 4> SideCastOrigins(Vec3 min, Vec3 max, float z);

    // Run-time, for the state dump and tests.
    bool started = false;
    bool characterMade = false;
    std::optional<EmotionType> emotion;  // the emotion switched on, when a character was made
    Ref<SceneObject> character;          // the body made, regular or celebrity

private:
    // The world-space box of the view's mesh: the mesh's own bounds through the view's transform.
    static void WorldBounds(FaceView& view, bool recalculate, Vec3& min, Vec3& max);
};

}  // namespace Kelvara
