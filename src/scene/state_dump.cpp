/*
 * Builds a JSON snapshot of the running game from the shared GameData and the main camera.
 * DumpGameState gathers four sections, each made by its own helper, and writes null for a level,
 * face or camera that is not there, so the top-level keys stay the same in any state. The ordered
 * JSON type keeps keys in the order they are added, which makes two dumps easy to compare. Game
 * objects are only read.
 */
#include "scene/state_dump.h"

#include <string>

#include "content/face.h"
#include "content/level.h"
#include "core/event_args_json.h"
#include "core/game_data.h"
#include "platform/camera.h"

namespace Kelvara {

namespace {

using Json = nlohmann::ordered_json;

// Position and rotation are read through the transform's getters, the lens values straight from
// the camera. The nullptr returned without a camera turns into JSON null.
Json DumpCamera() {
    Camera* cam = Camera::Main();
    if (cam == nullptr)
        return nullptr;
    const Transform& t = cam->GetTransform();
    return {{"position", EventArgToJson(t.GetPosition())},
            {"rotation", EventArgToJson(t.GetEulerAngles())},
            {"fieldOfView", EventArgToJson(cam->fieldOfView)},
            {"near", EventArgToJson(cam->nearClipPlane)},
            {"far", EventArgToJson(cam->farClipPlane)}};
}

Json DumpGameData(const GameData& d) {
    Json j = Json::object();
    j["LevelIndex"] = d.LevelIndex;
    j["RealLevelIndex"] = d.RealLevelIndex;
    j["LevelCount"] = d.LevelCount;
    j["LevelLoop"] = d.LevelLoop;
    j["Coins"] = d.Coins;
    j["Sounds"] = d.Sounds;
    j["Vibrations"] = d.Vibrations;
    j["needShowHints"] = d.needShowHints;
    j["needShowHintsLevel2"] = d.needShowHintsLevel2;
    j["IsGameDesigner"] = d.IsGameDesigner;
    j["GameStarted"] = d.GameStarted;
    j["TaskPanelShowingNow"] = d.TaskPanelShowingNow;
    j["CurrentColor"] = EventArgToJson(d.CurrentColor);
    // Only the step's index is written here; its fields appear in the level section's steps.
    j["CurStep"] = d.CurStep ? Json(d.CurStep->index) : Json(nullptr);
    // Started as an explicit array because a default Json is null. A missing point list and an
    // empty one both come out as [].
    Json targets = Json::array();
    if (d.TargetPoints)
        for (const auto& p : *d.TargetPoints)
            targets.push_back({{"index", p.index}, {"pos", EventArgToJson(p.pos)}});
    j["TargetPoints"] = std::move(targets);
    Json active = Json::array();
    // Points are named by index alone; their positions can be looked up under the same index in
    // the face section.
    if (d.ActivePoints)
        for (const FaceDeformationPoint* p : *d.ActivePoints)
            active.push_back(p->index);
    j["ActivePoints"] = std::move(active);
    // Placeable records belong to the step module, which adds their fields when it lands.
    j["AllPlaceAbles"] = Json::array();
    return j;
}

// Types are written by name rather than number, so the dump stays readable if an enum is
// reordered. The face prefab and contour appear by their stored names, and the spray only as a
// flag telling whether the step has one.
Json DumpLevel(const Level& lv) {
    Json steps = Json::array();
    for (const Step& s : lv.steps) {
        steps.push_back({{"index", s.index},
                         {"type", std::string(StepTypeName(s.type))},
                         {"score", EventArgToJson(s.score)},
                         {"chooseIndex", s.chooseIndex},
                         {"targetIndex", s.targetIndex},
                         {"placeAbleType", std::string(PlaceableTypeName(s.placeAbleType))},
                         {"browsIndex", s.browsIndex},
                         {"hintText", s.hintText},
                         {"facePrefab", s.facePrefabName},
                         {"faceContour", s.faceContourName},
                         {"paintColor", EventArgToJson(s.paintColor)},
                         {"paintFillAmount", EventArgToJson(s.paintFillAmount)},
                         {"spray", s.spray != nullptr}});
    }
    // The finished steps array is moved in, which saves copying a list that is not used again.
    return {{"id", lv.id},
            {"levelTaskSprite", lv.levelTaskSprite},
            {"haveNose", lv.haveNose},
            {"haveEars", lv.haveEars},
            {"isCelebrity", lv.isCelebrity},
            {"celebChar", lv.celebCharName},
            {"emotionType", std::string(EmotionTypeName(lv.emotionType))},
            {"steps", std::move(steps)}};
}

// CurView is a pointer, so its index is found by comparing it with each view during the walk: if
// it equals the second entry, the dump says 1. It stays null when no view matches. Entries in
// Views must not be null, as each one is dereferenced.
Json DumpFace(const Face& face) {
    Json views = Json::array();
    Json cur = nullptr;
    for (size_t i = 0; i < face.Views.size(); ++i) {
        const FaceView* view = face.Views[i];
        if (view == face.CurView)
            cur = static_cast<int>(i);
        const SceneObject& obj = view->GetGameObject();
        Json points = Json::array();
        // Inactive points are listed too, with their own active flag, so handles that are hidden
        // can still be inspected.
        for (const FaceDeformationPoint* p : view->deformationPoints) {
            points.push_back({{"index", p->index},
                              {"position", EventArgToJson(p->GetTransform().GetPosition())},
                              {"targetPos", EventArgToJson(p->targetPos)},
                              {"offset", EventArgToJson(p->offset)},
                              {"pointStartPos", EventArgToJson(p->pointStartPos)},
                              {"canMove", p->canMove},
                              {"rightPlace", p->rightPlace},
                              {"active", p->GetGameObject().IsActiveSelf()},
                              {"pointsToMoveIndexes", p->pointsToMoveIndexes}});
        }
        views.push_back({{"name", obj.GetName()},
                         {"active", obj.IsActiveSelf()},
                         {"position", EventArgToJson(obj.GetTransform().GetPosition())},
                         {"rotation", EventArgToJson(obj.GetTransform().GetEulerAngles())},
                         {"deformationPoints", std::move(points)}});
    }
    return {{"CurView", cur}, {"views", std::move(views)}};
}

}  // namespace

// Level and face are tested before they are dereferenced, so a dump taken before a level is loaded
// still works.
nlohmann::ordered_json DumpGameState() {
    const GameData& d = GameData::Instance();
    Json state = Json::object();
    state["camera"] = DumpCamera();
    state["GameData"] = DumpGameData(d);
    state["level"] = d.CurrentLevel ? DumpLevel(*d.CurrentLevel) : Json(nullptr);
    state["face"] = d.CurFace ? DumpFace(*d.CurFace) : Json(nullptr);
    return state;
}

}  // namespace Kelvara
