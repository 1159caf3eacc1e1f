#include "game/assembly/task_picture.h"

#include "game/ui/task_sprite_source.h"

#include <map>
#include <optional>
#include <string>

#include "engine/geom/material.h"
#include "engine/geom/mesh_shapes.h"
#include "engine/render/preview.h"
#include "engine/runtime/app.h"
#include "engine/scene/scene.h"
#include "game/assembly/feature_templates.h"
#include "game/assembly/game_content.h"
#include "game/assembly/task_head_shape.h"
#include "game/data/level.h"
#include "game/data/prefabs.h"
#include "game/head/placeable_view.h"
#include "game/ui/view_records.h"  // Required for: PaintColorButton

namespace Kelvara {

namespace {

constexpr float kHeadRadius = 0.5f;  // the painted face view's sphere
const Rgba kClay(1, 1, 1, 1);        // the head is white until sprayed
const Rgba kBackdrop(0.86f, 0.93f, 1.0f, 1.0f);

// Where each feature sits: a direction from the head's centre (face towards -z). The ears'
// height is where the side rays of the place-items step would put them.
Vec3 FeatureDirection(PlaceableType kind) {
    switch (kind) {
        case PlaceableType::eyes:
            return glm::normalize(Vec3(0, 0.34f, -1));
        case PlaceableType::nose:
            return glm::normalize(Vec3(0, 0.02f, -1));
        case PlaceableType::mouth:
            return glm::normalize(Vec3(0, -0.56f, -1));
        case PlaceableType::ears:
            return Vec3(0, 0.06f, 0);
    }
    return Vec3(0, 0, -1);
}

const std::vector<const SceneObject*>& TemplatesOf(const PrefabsSO& prefabs, PlaceableType kind) {
    switch (kind) {
        case PlaceableType::eyes:
            return prefabs.eyesPrefabs;
        case PlaceableType::nose:
            return prefabs.nosesPrefabs;
        case PlaceableType::mouth:
            return prefabs.mouthesPrefabs;
        case PlaceableType::ears:
            break;
    }
    return prefabs.earsPrefabs;
}

std::string Where(const Level& level) {
    return "task picture: level " + std::to_string(level.id) + ": ";
}

// The colour button's own colour: its record when it has one, else the colour it is drawn in.
std::optional<Rgba> ButtonColor(const SceneObject& button) {
    if (const auto* record = button.GetComponentInChildren<PaintColorButton>(true))
        return record->curColor;
    if (const auto* rend = button.GetComponentInChildren<MeshRenderer>(true);
        rend != nullptr && rend->GetMaterialCount() > 0)
        return rend->GetMaterial(0).GetColor();
    return std::nullopt;
}

Rgba TargetColor(const Level& level, const PrefabsSO& prefabs) {
    for (const Step& step : level.steps) {
        if (step.type != StepType::painting)
            continue;
        const auto& buttons = prefabs.painColorButtonPrefabs;
        if (step.targetIndex < 0 || step.targetIndex >= int(buttons.size()) ||
            buttons[size_t(step.targetIndex)] == nullptr) {
            Log::Write(Where(level) + "step " + std::to_string(step.index) + ": targetIndex " +
                       std::to_string(step.targetIndex) + " is not one of the " +
                       std::to_string(buttons.size()) + " colour buttons; the head stays white");
            return kClay;
        }
        if (auto color = ButtonColor(*buttons[size_t(step.targetIndex)]))
            return *color;
        Log::Write(Where(level) + "colour button " + std::to_string(step.targetIndex) +
                   " has no colour; the head stays white");
        return kClay;
    }
    return kClay;  // a level without a painting step keeps the clay white
}

// The head colour goes where the game puts it when it creates an item of that kind: on the
// renderers the template lists (all of them when it lists none).
void Tint(SceneObject& item, PlaceableType kind, Rgba head) {
    auto tint = [&](MeshRenderer& rend) {
        auto& materials = rend.GetMaterials();
        for (size_t i = 0; i < materials.size(); ++i) {
            const bool take = kind == PlaceableType::ears ||
                              (kind == PlaceableType::nose && i == 0) ||
                              (kind == PlaceableType::eyes &&
                               materials[i].GetName().find("EyesSkin") != std::string::npos);
            if (take)
                materials[i].SetColor(head);
        }
    };
    if (auto* parts = item.GetComponent<FeatureParts>();
        parts != nullptr && !parts->renderers.empty()) {
        for (MeshRenderer* rend : parts->renderers)
            tint(*rend);
        return;
    }
    auto visit = [&](auto& self, SceneObject& obj) -> void {
        if (auto* rend = obj.GetComponent<MeshRenderer>())
            tint(*rend);
        for (Transform* child : obj.GetTransform().GetChildren())
            self(self, child->GetGameObject());
    };
    visit(visit, item);
}

// A clone of the template on the head's surface, facing into it as a placed item does. An
// ears item stays at the head's centre and its two ears go onto the sides, as the place-items
// step puts them; a template without ear parts is put on the +x side.
std::unique_ptr<SceneObject> PlaceOnHead(const SceneObject& templ, PlaceableType kind, Vec3 dir,
                                         Rgba head) {
    std::unique_ptr<SceneObject> item = templ.CloneTree();
    item->SetActive(true);
    // The backing tile stays with the row; a growing part shows at its placed size.
    if (auto* view = item->GetComponent<PlayceableView>(); view != nullptr) {
        if (view->squareBG != nullptr)
            view->squareBG->SetActive(false);
        if (view->needToScale && view->objectToScale != nullptr)
            view->objectToScale->GetTransform().SetLocalScale(Vec3(view->placedScale));
    }
    Tint(*item, kind, head);
    Transform& t = item->GetTransform();
    const auto* parts = item->GetComponent<FeatureParts>();
    const float zDelta = parts != nullptr ? parts->zDelta : 0.0f;
    if (kind == PlaceableType::ears) {
        const float side = kHeadRadius + zDelta;
        if (parts != nullptr && parts->leftEar != nullptr && parts->rightEar != nullptr) {
            t.SetPosition(Vec3(0));
            parts->leftEar->GetTransform().SetPosition(Vec3(side, dir.y, 0));
            parts->rightEar->GetTransform().SetPosition(Vec3(-side, dir.y, 0));
        } else {
            t.SetPosition(Vec3(side, dir.y, 0));
        }
        return item;
    }
    t.SetPosition(dir * (kHeadRadius + zDelta));
    t.LookAt(t.GetPosition() - dir);  // forward is minus the surface normal
    if (kind == PlaceableType::eyes) {
        // As the game does when it places eyes: no tilt about their own x axis.
        const Vec3 e = t.GetLocalEulerAngles();
        t.SetLocalEulerAngles(Vec3(0, e.y, e.z));
    }
    return item;
}

// The target brows of an eyes step (-1: none).
void ShowBrows(SceneObject& eyes, const Step& step, const Level& level) {
    auto* parts = eyes.GetComponent<FeatureParts>();
    const size_t count = parts != nullptr ? parts->brows.size() : 0;
    if (step.browsIndex < 0 || size_t(step.browsIndex) >= count) {
        Log::Write(Where(level) + "step " + std::to_string(step.index) + ": browsIndex " +
                   std::to_string(step.browsIndex) + " is not one of the " + std::to_string(count) +
                   " brows of the target eyes; no brows");
        return;
    }
    parts->brows[size_t(step.browsIndex)]->SetActive(true);
}

}  // namespace

std::vector<const SceneObject*> TaskHead::GetRoots() const {
    std::vector<const SceneObject*> roots;
    if (head)
        roots.push_back(head.get());
    for (const auto& f : features)
        roots.push_back(f.get());
    return roots;
}

TaskHead BuildTaskHead(const Level& level, const PrefabsSO& prefabs) {
    TaskHead result;
    result.color = TargetColor(level, prefabs);
    result.head = SceneObject::CreateTemplate("TaskHead");
    Material clay("Clay", result.color);
    clay.SetSmoothness(0.1f);
    result.head->AddComponent<MeshFilter>(
        std::make_shared<Mesh>(BuildTargetShapedHead(level, kHeadRadius)));
    result.head->AddComponent<MeshRenderer>(std::vector<Material>{clay});

    for (const Step& step : level.steps) {
        if (step.type != StepType::placeItems)
            continue;
        const PlaceableType kind = step.placeAbleType;
        const auto& templates = TemplatesOf(prefabs, kind);
        if (step.targetIndex < 0 || step.targetIndex >= int(templates.size()) ||
            templates[size_t(step.targetIndex)] == nullptr) {
            Log::Write(Where(level) + "step " + std::to_string(step.index) + ": targetIndex " +
                       std::to_string(step.targetIndex) + " is not one of the " +
                       std::to_string(templates.size()) + " " +
                       std::string(PlaceableTypeName(kind)) + " templates; left out");
            continue;
        }
        const SceneObject& templ = *templates[size_t(step.targetIndex)];
        auto item = PlaceOnHead(templ, kind, FeatureDirection(kind), result.color);
        if (kind == PlaceableType::eyes && step.browsIndex != -1)
            ShowBrows(*item, step, level);
        result.features.push_back(std::move(item));
    }
    return result;
}

namespace {

std::map<int, std::shared_ptr<Sprite>>& Cache() {
    static std::map<int, std::shared_ptr<Sprite>> cache;
    return cache;
}

std::string SpriteName(const Level& level) {
    return level.levelTaskSprite.empty() ? "LevelTask" + std::to_string(level.id)
                                         : level.levelTaskSprite;
}

}  // namespace

std::shared_ptr<Sprite> MakeTaskSprite(const Level& level, const PrefabsSO& prefabs) {
    if (auto it = Cache().find(level.id); it != Cache().end())
        return it->second;
    if (!HasPreviewRenderer())
        return Sprite::MakeCircle(SpriteName(level));  // headless: no picture, same name

    const TaskHead head = BuildTaskHead(level, prefabs);
    PreviewCamera camera;
    camera.position = Vec3(0, 0.12f, -3.4f);
    camera.target = Vec3(0, 0, 0);
    camera.fieldOfView = 26.0f;
    camera.background = kBackdrop;
    camera.roundBackground = true;
    auto texture = RenderPreview(head.GetRoots(), camera, kTaskPictureSize, kTaskPictureSize);
    if (!texture)
        return Sprite::MakeCircle(SpriteName(level));
    auto sprite = Sprite::MakeTexture(SpriteName(level), std::move(texture));
    Cache().emplace(level.id, sprite);
    return sprite;
}

std::shared_ptr<Sprite> MakeTaskSprite(const Level& level) {
    std::string error;
    const GameContent* content = GetGameContent(&error);
    if (content == nullptr || !content->catalogue) {
        Log::Write(Where(level) + "no catalogue (" + error + "); a plain sprite instead");
        return Sprite::MakeCircle(SpriteName(level));
    }
    return MakeTaskSprite(level, content->catalogue->prefabs);
}

void ClearTaskSpriteCache() {
    Cache().clear();
}

void InstallTaskSpriteMaker() {
    SetTaskSpriteMaker([](const Level& level, const PrefabsSO* prefabs) {
        return prefabs != nullptr ? MakeTaskSprite(level, *prefabs) : MakeTaskSprite(level);
    });
}

}  // namespace Kelvara
