/*
 * Builds one ordered JSON object from the running game. DumpGameState takes the shared GameData
 * and the current scene, finds the step controller and the level finish in that scene, and hands
 * each to a helper that returns its own part. What is absent mostly becomes null, while the lists
 * in the GameData part stay empty arrays. Helpers that need pixels fetch the main camera
 * themselves and cope without one. The UI part does more than read: it runs a layout pass and
 * refreshes rects, so it takes the scene as non-const.
 */
#include "game/debug/state_dump.h"

#include <optional>
#include <string>
#include <unordered_map>

#include "engine/geom/material.h"
#include "engine/geom/mesh.h"
#include "engine/geom/mesh_deform.h"
#include "engine/geom/paint.h"
#include "engine/render/screen_bounds.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/data/event_args_json.h"
#include "game/data/level.h"
#include "game/data/spray.h"
#include "game/finish/choose_room_skin.h"
#include "game/finish/level_finish_actions.h"
#include "game/head/face.h"
#include "game/head/placeable.h"
#include "game/head/placeable_view.h"
#include "game/state/game_data.h"
#include "game/steps/step_controller.h"

namespace Kelvara {

namespace {

using Json = nlohmann::ordered_json;

Json DumpCamera() {
    Camera* cam = Camera::Main();
    if (cam == nullptr)
        return nullptr;
    const Transform& t = cam->GetTransform();
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, and
    // the ordered type keeps the keys in the order written. The other keyed lists in these helpers
    // rely on the same rule: one element that is not such a pair would turn the whole result into
    // an array.
    return {{"position", EventArgToJson(t.GetPosition())},
            {"rotation", EventArgToJson(t.GetEulerAngles())},
            {"fieldOfView", EventArgToJson(cam->fieldOfView)},
            {"near", EventArgToJson(cam->nearClipPlane)},
            {"far", EventArgToJson(cam->farClipPlane)}};
}

Json RectJson(const std::optional<ScreenRect>& r) {
    if (!r)
        return nullptr;
    // These four values are not key pairs, so the list becomes an array. A rect at x 100, y 50,
    // 200 wide and 80 high gives those four values in that order, and covers x 100 to 300 and y 50
    // to 130.
    return {EventArgToJson(r->x), EventArgToJson(r->y), EventArgToJson(r->width),
            EventArgToJson(r->height)};
}

// [x, y, w, h] in pixels from the bottom left: the on-screen bounds of every mesh drawn in the
// object's tree, through the main camera; null when nothing of it shows or no camera is there.
Json ScreenRectOf(const SceneObject& obj) {
    const Camera* cam = Camera::Main();
    if (cam == nullptr)
        return nullptr;
    return RectJson(TreeScreenRect(obj, *cam, Camera::GetScreenSize()));
}

// Each feature choice with where it shows on screen, so a script can aim at it.
Json DumpPlaceAbles(const GameData& d) {
    Json items = Json::array();
    // Unset choices give an empty array, not null, so a reader can loop over the result in both
    // cases.
    if (!d.AllPlaceAbles)
        return items;
    const Camera* cam = Camera::Main();
    for (const auto& [view, item] : *d.AllPlaceAbles) {
        // A pair with either half missing is left out, so an entry's place in the array need not
        // match its place in AllPlaceAbles.
        if (view == nullptr || item == nullptr)
            continue;
        const Vec3 at = view->GetTransform().GetPosition();
        // Stays null without a camera; the world position and the item's own fields are still
        // written.
        Json screen = nullptr;
        if (cam != nullptr) {
            const Vec3 s = cam->WorldToScreenPoint(at);
            screen = {EventArgToJson(s.x), EventArgToJson(s.y)};
        }
        // "screen" is the projected origin of the view, while "screenRect" bounds the meshes drawn
        // in its tree, so the first can hold a point while the second is null. "active" is the
        // object's own flag and can be true under a hidden parent.
        items.push_back({{"name", view->GetGameObject().GetName()},
                         {"kind", std::string(PlaceableTypeName(item->GetType()))},
                         {"index", item->GetIndex()},
                         {"StartPos", EventArgToJson(item->StartPos)},
                         {"BeginPos", EventArgToJson(item->BeginPos)},
                         {"OnFace", item->OnFace},
                         {"position", EventArgToJson(at)},
                         {"screen", std::move(screen)},
                         {"screenRect", ScreenRectOf(view->GetGameObject())},
                         {"active", view->GetGameObject().IsActiveSelf()},
                         {"browInd", view->browInd}});
    }
    return items;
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
    // Both branches are wrapped in Json because an index and nullptr have no common type for the
    // conditional. The same wrapping recurs wherever a value may be null.
    j["CurStep"] = d.CurStep ? Json(d.CurStep->index) : Json(nullptr);
    // Target points carry their position here. The active points below are cut down to their
    // index, which can be matched with the "index" of the deformation points listed per view in
    // the face part.
    Json targets = Json::array();
    if (d.TargetPoints)
        for (const auto& p : *d.TargetPoints)
            targets.push_back({{"index", p.index}, {"pos", EventArgToJson(p.pos)}});
    j["TargetPoints"] = std::move(targets);
    Json active = Json::array();
    if (d.ActivePoints)
        for (const FaceDeformationPoint* p : *d.ActivePoints)
            active.push_back(p->index);
    j["ActivePoints"] = std::move(active);
    j["AllPlaceAbles"] = DumpPlaceAbles(d);
    return j;
}

// The spray can by where it is: in the world and on the screen.
Json DumpSpray(const Step& s) {
    const Spray* spray = s.spray;
    if (spray == nullptr)
        return nullptr;
    const Vec3 at = spray->GetTransform().GetPosition();
    const Camera* cam = Camera::Main();
    // Without a camera this gives [0, 0], unlike ScreenOf, which gives null, so a reader has to
    // check the "camera" part before taking the pair as a real spot.
    const Vec3 screen = cam != nullptr ? cam->WorldToScreenPoint(at) : Vec3(0, 0, 0);
    return {{"position", EventArgToJson(at)},
            {"screen", {EventArgToJson(screen.x), EventArgToJson(screen.y)}}};
}

Json DumpLevel(const Level& lv) {
    Json steps = Json::array();
    for (const Step& s : lv.steps) {
        // Each step writes the same keys whatever its type, so a field such as "placeAbleType" or
        // "paintColor" also appears on steps of other kinds; read "type" first. Enum values go out
        // as names, copied into a std::string that the JSON then owns.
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
                         {"spray", DumpSpray(s)}});
    }
    return {{"id", lv.id},
            {"levelTaskSprite", lv.levelTaskSprite},
            {"haveNose", lv.haveNose},
            {"haveEars", lv.haveEars},
            {"isCelebrity", lv.isCelebrity},
            {"celebChar", lv.celebCharName},
            {"emotionType", std::string(EmotionTypeName(lv.emotionType))},
            {"steps", std::move(steps)}};
}

Json DumpPlaced(const PlayceableView* item) {
    return item == nullptr ? Json(nullptr) : Json(item->GetGameObject().GetName());
}

// Pixels through the main camera, origin bottom left: where a finger would touch it.
Json ScreenOf(Vec3 world) {
    const Camera* cam = Camera::Main();
    if (cam == nullptr)
        return nullptr;
    // Only x and y are kept. The depth is not written and nothing is clipped, so the pair can lie
    // outside the screen's pixel range.
    const Vec3 s = cam->WorldToScreenPoint(world);
    return Json::array({EventArgToJson(s.x), EventArgToJson(s.y)});
}

// The ring a sculpting point shows at its target: null for a point without one.
Json DumpTargetRing(const SceneObject* ring) {
    if (ring == nullptr)
        return nullptr;
    const Vec3 at = ring->GetTransform().GetPosition();
    // "active" counts the parents here, while a deformation point's own "active" in DumpFace does
    // not: a ring switched on under a hidden parent reads false.
    return {{"name", ring->GetName()},
            {"active", ring->IsActiveInHierarchy()},
            {"position", EventArgToJson(at)},
            {"screen", ScreenOf(at)}};
}

// The head alone, as the view's mesh shows it: not the points, outlines or features on it.
// Null while the view is hidden.
Json HeadScreenRect(const FaceView& view) {
    const Camera* cam = Camera::Main();
    const Mesh* mesh = view.filter != nullptr ? view.filter->GetMesh() : nullptr;
    // The order matters: a mesh that is not null proves that filter is not null, so the last test
    // may go through filter. The vertex count likewise comes after the null test on mesh. A mesh
    // without vertices has no bounds and gives null.
    if (cam == nullptr || mesh == nullptr || mesh->GetVertexCount() == 0 ||
        !view.filter->GetGameObject().IsActiveInHierarchy())
        return nullptr;
    return RectJson(
        MeshScreenRect(view.filter->GetTransform(), *mesh, *cam, Camera::GetScreenSize()));
}

Json DumpFace(const Face& face) {
    Json views = Json::array();
    Json cur = nullptr;
    for (size_t i = 0; i < face.Views.size(); ++i) {
        const FaceView* view = face.Views[i];
        // The current view is written as its index in Views, found by comparing pointers. If the
        // third view is current, "CurView" is 2; if no entry matches, it stays null.
        if (view == face.CurView)
            cur = static_cast<int>(i);
        const SceneObject& obj = view->GetGameObject();
        Json points = Json::array();
        for (const FaceDeformationPoint* p : view->deformationPoints) {
            points.push_back({{"index", p->index},
                              {"position", EventArgToJson(p->GetTransform().GetPosition())},
                              {"screen", ScreenOf(p->GetTransform().GetPosition())},
                              {"targetPos", EventArgToJson(p->targetPos)},
                              {"offset", EventArgToJson(p->offset)},
                              {"pointStartPos", EventArgToJson(p->pointStartPos)},
                              {"canMove", p->canMove},
                              {"rightPlace", p->rightPlace},
                              {"active", p->GetGameObject().IsActiveSelf()},
                              {"pointsToMoveIndexes", p->pointsToMoveIndexes},
                              {"targetRing", DumpTargetRing(p->targetRing)}});
        }
        Json lattice = nullptr;
        // A view without the modifier writes null, which tells it apart from one whose lattice is
        // merely undeformed. Otherwise element k of the array is control point k, so the loop
        // order is part of the format: a 3 by 3 by 3 lattice gives elements 0 to 26.
        if (view->ffd3X3X3 != nullptr) {
            lattice = Json::array();
            for (int k = 0; k < FfdModifier::kPointCount; ++k)
                lattice.push_back(EventArgToJson(view->ffd3X3X3->GetControlPointWorld(k)));
        }
        // The position and "screen" here are the view object's origin, while "screenRect" comes
        // from the head mesh and is null for a hidden view. The lattice and the points are moved
        // in, since both are built afresh on each turn of the loop.
        views.push_back({{"name", obj.GetName()},
                         {"active", obj.IsActiveSelf()},
                         {"position", EventArgToJson(obj.GetTransform().GetPosition())},
                         {"screen", ScreenOf(obj.GetTransform().GetPosition())},
                         {"screenRect", HeadScreenRect(*view)},
                         {"rotation", EventArgToJson(obj.GetTransform().GetEulerAngles())},
                         {"spherify", view->_spherify != nullptr
                                          ? EventArgToJson(view->_spherify->GetPercentage())
                                          : Json(nullptr)},
                         {"lattice", std::move(lattice)},
                         {"deformationPoints", std::move(points)},
                         {"eyes", DumpPlaced(view->eyes)},
                         {"nose", DumpPlaced(view->nose)},
                         {"mouth", DumpPlaced(view->mouth)},
                         {"ears", DumpPlaced(view->ears)}});
    }
    // The share of the current view that the brush has painted, as the step reads it.
    Json ratio = nullptr;
    // CurView has to be tested first because the counter is reached through it. Null means there
    // is no current view or it has no counter, which differs from a ratio of 0.
    if (face.CurView != nullptr && face.CurView->painCounter != nullptr)
        ratio = EventArgToJson(face.CurView->painCounter->GetLastRatio());
    return {{"CurView", cur}, {"paintRatio", ratio}, {"views", std::move(views)}};
}

Json DumpController(const StepController& c) {
    // Pointers are never written as such: a step or point becomes its index, the contour its
    // object's name, and curPlaceable just whether it is set.
    return {{"curStep", c.curStep ? Json(c.curStep->index) : Json(nullptr)},
            {"started", c.started},
            {"stepDoneButtonShowed", c.stepDoneButtonShowed},
            {"hintShowed", c.hintShowed},
            {"tapPoint", EventArgToJson(c.tapPoint)},
            {"curMousePoint", EventArgToJson(c.curMousePoint)},
            {"deltaY", EventArgToJson(c.deltaY)},
            {"deltaMove", EventArgToJson(c.deltaMove)},
            {"deformPointsMask", c.deformPointsMask},
            {"curDeformPoint", c.curDeformPoint ? Json(c.curDeformPoint->index) : Json(nullptr)},
            {"curContour", c.curContour ? Json(c.curContour->GetName()) : Json(nullptr)},
            {"colorChoosed", c.colorChoosed},
            {"touchedPoints", c.touchedPoints},
            {"sculptTutorHandShowed", c.sculptTutorHandShowed},
            {"screenBoundsMax", EventArgToJson(c.screenBoundsMax)},
            {"screenBoundsMin", EventArgToJson(c.screenBoundsMin)},
            {"placeAbleItemMask", c.placeAbleItemMask},
            {"curPlaceable", c.curPlaceable != nullptr},
            {"faceMask", c.faceMask},
            {"canMovePlaceables", c.canMovePlaceables},
            {"placedMask", c.placedMask},
            {"lastPaintFillAmount", EventArgToJson(c.lastPaintFillAmount)},
            {"placeItemsYOffset", EventArgToJson(c.placeItemsYOffset)},
            {"firstItemPlaced", c.firstItemPlaced},
            {"infinityHandShowing", c.infinityHandShowing},
            {"curPoints", [&] {
                 // The lambda is called on the spot, so the array is built inside the braced list
                 // and the reference to c does not outlive this call.
                 Json ids = Json::array();
                 for (const FaceDeformationPoint* p : c.curPoints)
                     ids.push_back(p->index);
                 return ids;
             }()}};
}

// One UI object as a script sees it. Its rect is brought up to date first, as the layout
// would do when the object shows (the layout pass skips inactive objects).
Json DumpUiObject(SceneObject& obj) {
    Json j = Json::object();
    j["active"] = obj.IsActiveInHierarchy();
    j["alpha"] = EventArgToJson(GetEffectiveAlpha(obj));
    // "text", "fillAmount" and "rect" appear only on objects that have the matching component, so
    // a missing key means no such component, not an empty value.
    if (const Text* text = obj.GetComponent<Text>())
        j["text"] = text->text;
    if (const Image* image = obj.GetComponent<Image>())
        j["fillAmount"] = EventArgToJson(image->GetFillAmount());
    if (RectTransform* rect = obj.GetComponent<RectTransform>()) {
        // Must come before GetScreenRect, or an inactive object would report the rect left from
        // its last layout.
        rect->RefreshAnchors();
        const ScreenRect r = rect->GetScreenRect();
        j["rect"] = {EventArgToJson(r.x), EventArgToJson(r.y), EventArgToJson(r.width),
                     EventArgToJson(r.height)};
    }
    return j;
}

// Every object below a canvas, parents first, keyed by name; a name seen again gets "#2",
// "#3"... in the same order, so nothing is dropped.
void DumpUiTree(SceneObject& obj, Json& out, std::unordered_map<std::string, int>& seen) {
    // Leaves out the whole subtree, since the children are reached only through this object.
    if (obj.IsDestroyed())
        return;
    const std::string& name = obj.GetName();
    // A nameless object gets no entry of its own, but its children are still walked below.
    if (!name.empty()) {
        // A new name starts at 0 in the map, so its first sight gives n = 1 and the bare name; a
        // third "Icon" gives n = 3 and the key "Icon#3". The numbers follow the walk, so putting a
        // namesake earlier in the tree shifts the later ones.
        const int n = ++seen[name];
        out[n == 1 ? name : name + "#" + std::to_string(n)] = DumpUiObject(obj);
    }
    for (Transform* child : obj.GetTransform().GetChildren())
        DumpUiTree(child->GetGameObject(), out, seen);
}

// The wall's skin picked for this level and the colour it shows.
Json DumpRoom(const Scene& scene) {
    const SceneObject* wall = scene.Find("Wall");
    const ChooseRoomSkin* skin = wall != nullptr ? wall->GetComponent<ChooseRoomSkin>() : nullptr;
    const MeshRenderer* renderer = wall != nullptr ? wall->GetComponent<MeshRenderer>() : nullptr;
    // The material count is tested because material 0 is read below. A wall with only one of the
    // two components gives null as a whole, not half an entry.
    if (skin == nullptr || renderer == nullptr || renderer->GetMaterialCount() == 0)
        return nullptr;
    return {{"skin", skin->GetChosenIndex()},
            {"wallColor", EventArgToJson(renderer->GetMaterial(0).GetColor("_Color"))}};
}

Json DumpUi(Scene& scene) {
    // Runs before the walk so that rects are read for the current UI screen size.
    LayoutUi(scene, UiScreen::GetWidth(), UiScreen::GetHeight());
    Json ui = Json::object();
    // One map serves every canvas, so a name used under two canvases is numbered across both and
    // the second does not overwrite the first in the flat object.
    std::unordered_map<std::string, int> seen;
    for (const auto& root : scene.GetRoots())
        if (root->GetComponent<Canvas>() != nullptr)
            DumpUiTree(*root, ui, seen);
    return ui;
}

// The end-of-level show: whether it began, the body it made and the camera pivot's turn.
Json DumpFinish(const LevelFinishActions* finish, const GameData& d) {
    Json j = Json::object();
    // Without a finish object the flags read false and the body and emotion null, so the keys are
    // there in both cases.
    j["started"] = finish != nullptr && finish->started;
    j["characterMade"] = finish != nullptr && finish->characterMade;
    const SceneObject* body = finish != nullptr ? finish->character.Get() : nullptr;
    j["character"] = body != nullptr ? Json(body->GetName()) : Json(nullptr);
    // The whole body with the head on it: arms, hands, legs and feet.
    j["screenRect"] = body != nullptr ? ScreenRectOf(*body) : Json(nullptr);
    j["emotion"] = finish != nullptr && finish->emotion
                       ? Json(std::string(EmotionTypeName(*finish->emotion)))
                       : Json(nullptr);
    // Uses the camera held by GameData, not the main camera the other helpers ask for. The pivot
    // is that camera's parent, so a camera without a parent gives null.
    const Transform* pivot = d.Cam ? d.Cam->GetTransform().GetParent() : nullptr;
    j["cameraPivotRotation"] =
        pivot != nullptr ? EventArgToJson(pivot->GetEulerAngles()) : Json(nullptr);
    return j;
}

}  // namespace

nlohmann::ordered_json DumpGameState() {
    const GameData& d = GameData::Instance();
    Json state = Json::object();
    state["camera"] = DumpCamera();
    state["GameData"] = DumpGameData(d);
    Scene* scene = Scene::Current();
    const StepController* controller =
        scene != nullptr ? scene->FindObjectOfType<StepController>() : nullptr;
    state["controller"] = controller != nullptr ? DumpController(*controller) : Json(nullptr);
    state["level"] = d.CurrentLevel ? DumpLevel(*d.CurrentLevel) : Json(nullptr);
    state["face"] = d.CurFace ? DumpFace(*d.CurFace) : Json(nullptr);
    // DumpFinish is called even without a scene, since it accepts a null finish and still reads
    // the camera pivot from GameData. The controller, UI and room parts are null in that case.
    state["finish"] =
        DumpFinish(scene != nullptr ? scene->FindObjectOfType<LevelFinishActions>() : nullptr, d);
    state["ui"] = scene != nullptr ? DumpUi(*scene) : Json(nullptr);
    state["room"] = scene != nullptr ? DumpRoom(*scene) : Json(nullptr);
    return state;
}

}  // namespace Kelvara
