#pragma once
// The authored level records: the level list, each level with its steps, and their
// enumerations. Loaded once with the game scene (content_loader.h) and only read afterwards,
// except the run-time fields of Step, which the step play writes into the records.
//
// Ownership: Levels owns its levels and each Level its steps; the template pointers point into
// the catalogue (catalogue.h), which outlives them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/ref.h"
#include "game/data/placeable_type.h"

namespace Kelvara {

class SceneObject;
class Spray;

enum class StepType { fromBoxToSphere = 0, sculpting = 1, painting = 2, placeItems = 3 };

// No value 0: the finish turns the number into the animation switch "Emotion<n>".
enum class EmotionType { happy = 1, evil = 2, cute = 3, hello = 4, what = 5 };

std::string_view StepTypeName(StepType t);
std::optional<StepType> StepTypeFromName(std::string_view name);
std::string_view EmotionTypeName(EmotionType e);
std::optional<EmotionType> EmotionTypeFromName(std::string_view name);

// The value a step reset writes into chooseIndex: it matches no choice.
inline constexpr int kNoChoice = 10;

class Step {
public:
    // Authored.
    int index = 0;  // equals the step's position in Level::steps
    StepType type = StepType::fromBoxToSphere;
    const SceneObject* facePrefab = nullptr;  // FaceView template; may be none
    std::string hintText;
    const SceneObject* faceContour = nullptr;  // outline template, sculpting only
    PlaceableType placeAbleType = PlaceableType::eyes;
    int targetIndex = 0;
    float paintFillAmount = 0;
    int browsIndex = 0;

    // Run-time, written during play and never reset at a level start.
    Ref<Spray> spray;  // the can lives in the scene, the record outlives it
    Rgba paintColor{0, 0, 0, 0};
    int chooseIndex = 0;
    float score = 0;

    // Template names as authored, for the state dump and messages.
    std::string facePrefabName;
    std::string faceContourName;
};

class Level {
public:
    int id = 0;
    std::string levelTaskSprite;  // name of the task picture
    bool haveNose = false;
    bool haveEars = false;
    bool isCelebrity = false;
    const SceneObject* celebChar = nullptr;  // CelebCharacter template
    std::string celebCharName;
    EmotionType emotionType = EmotionType::happy;
    std::vector<Step> steps;
};

class Levels {
public:
    static constexpr int kSlotCount = 31;  // slots 0..30
    std::vector<Level> levels;
};

}  // namespace Kelvara
