#include "game/assembly/game_scene.h"

#include <optional>
#include <string>

#include "engine/runtime/app.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "game/assembly/game_content.h"
#include "game/assembly/room.h"
#include "game/assembly/scene_values.h"
#include "game/assembly/service_behaviours.h"
#include "game/assembly/ui_layout.h"
#include "game/finish/level_finish_actions.h"
#include "game/services/save_face_points_manager.h"
#include "game/state/game_manager.h"
#include "game/steps/step_controller_setup.h"

namespace Kelvara {

namespace {

// Three states: unset lets the content decide, while true or false overrides it. The value lasts
// for the process, so it also covers scene reloads.
std::optional<bool>& DesignerOverride() {
    static std::optional<bool> value;
    return value;
}

// A key without a time counts as 0, and one without a colour keeps the default of
// ColorGradient::Key. A missing or empty list ends in the two-key gradient below.
ColorGradient ReadGradient(const Json::Value& values) {
    ColorGradient g;
    if (auto it = values.find("deformationPointsColorGradient");
        it != values.end() && it->is_array()) {
        for (const auto& key : *it) {
            ColorGradient::Key k;
            k.time = SceneValues::GetNumber(key, "time", 0.0f);
            k.color = SceneValues::GetRgba(key, "color", k.color);
            g.keys.push_back(k);
        }
    }
    if (g.keys.empty()) {
        // Red far from the target, green on it.
        g.keys = {{0.0f, Rgba(0.2f, 0.85f, 0.3f, 1)}, {1.0f, Rgba(0.95f, 0.25f, 0.2f, 1)}};
    }
    return g;
}

}  // namespace

void SetDesignerModeOverride(bool designer) {
    DesignerOverride() = designer;
}

bool IsDesignerMode(const GameContent& content) {
    const Json::Value& v = content.sceneValues;
    return DesignerOverride().value_or(v.is_object() &&
                                       SceneValues::GetBool(v, "isGameDesigner", false));
}

void AssembleGameScene(Scene& scene) {
    std::string error;
    static bool reported = false;
    const GameContent* content = GetGameContent(&error);
    if (content == nullptr) {
        if (!reported)
            Log::Write(error);
        reported = true;
        return;
    }
    const Json::Value& values = content->sceneValues;
    const Json::Value empty = Json::Value::object();
    const Json::Value& v = values.is_object() ? values : empty;

    // The camera follows the rig; the rig's parent is the pivot the finish turns about.
    SceneObject& camObj = scene.CreateObject("Main Camera");
    Camera& camera = camObj.AddComponent<Camera>();
    camera.fieldOfView = SceneValues::GetNumber(v, "fieldOfView", 40.0f);
    // The scene is framed for 1080x1920. A taller phone (19.5:9, 20:9...) keeps that width and
    // sees more above and below, instead of losing the row's outer items off the sides.
    camera.keepWidthOfAspect = 1080.0f / 1920.0f;
    SceneObject& pivot = scene.CreateObject("CameraPivot");
    pivot.GetTransform().SetPosition(SceneValues::GetVec3(v, "cameraPivot", Vec3(0, 0, 0)));
    SceneObject& rigObj = scene.CreateObject("VirtualCamera", &pivot.GetTransform());
    VirtualCamera& rig = rigObj.AddComponent<VirtualCamera>();
    rig.fieldOfView = camera.fieldOfView;
    rigObj.GetTransform().SetPosition(
        SceneValues::GetVec3(v, "cameraPosition", Vec3(0, 1.2f, -4.5f)));
    rigObj.GetTransform().SetEulerAngles(SceneValues::GetVec3(v, "cameraEuler", Vec3(12, 0, 0)));

    SceneObject& table = BuildRoom(scene, v);
    CreateStepController(scene);
    // Sound, haptics and analytics: they only listen to the bus.
    AddServiceBehaviours(scene);

    // Before the manager, so the first level's targets are heard when it is spawned.
    scene.CreateObject("SaveFacePointsManager").AddComponent<SaveFacePointsManager>();
    scene.CreateObject("LevelFinishActions").AddComponent<LevelFinishActions>();

    SceneObject& managerObj = scene.CreateObject("GameManager");
    GameManager& manager = managerObj.AddComponent<GameManager>();
    manager.prefabs = &content->catalogue->prefabs;
    manager.levels = content->levels.get();
    manager.cam = &rig;
    manager.deformationPointsColorGradient = ReadGradient(v);
    manager.isGameDesigner = IsDesignerMode(*content);
    manager.table = &table;

    BuildUi(scene, {.designerButtons = manager.isGameDesigner});
}

}  // namespace Kelvara
