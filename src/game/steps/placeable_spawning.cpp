// Laying out the row of feature choices of a place-items step: three choices, the correct one
// among them (every template of the kind in designer mode), each rising into its slot.

#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/scene/camera.h"
#include "engine/tween/tween.h"
#include "game/data/level.h"
#include "game/data/list_extensions.h"
#include "game/head/face.h"
#include "game/head/placeable.h"
#include "game/head/placeable_view.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"
#include "game/steps/placeable_row.h"
#include "game/steps/step_controller.h"

namespace Kelvara {

namespace {

constexpr float kRiseSeconds = 0.5f;

int LevelIdOf(const GameData& data) {
    return data.CurrentLevel != nullptr ? data.CurrentLevel->id : -1;
}

}  // namespace

Placeable* StepController::AddPlaceable(PlaceableType type, int index,
                                        std::optional<int> browIndex) {
    GameData& data = GameData::Instance();
    Placeable::Source source;
    source.prefabs = data.Prefabs;
    source.headColor = data.CurrentColor;
    source.scene = GetGameObject().GetScene();
    std::shared_ptr<Placeable> item = Placeable::Create(type, index, index, browIndex, source);
    if (item == nullptr)
        return nullptr;
    Placeable* record = item.get();
    data.AllPlaceAbles->Add(record->View(), std::move(item));
    return record;
}

void StepController::PutInSlot(Placeable& item, int slot) {
    PlayceableView* view = item.View();
    Transform& t = view->GetTransform();
    item.StartPos = PlaceableRow::Slot(slot);
    item.BeginPos = item.StartPos;
    t.SetPosition(item.StartPos - Vec3(0, PlaceableRow::kRise, 0));
    // The backing tile stays in the slot once the item is up, so it is left behind on a drag.
    DOMove(t, item.StartPos, kRiseSeconds).OnComplete([view] {
        if (view->squareBG != nullptr)
            view->squareBG->GetTransform().SetParent(nullptr, true);
    });
}

void StepController::SpawnPlaceAbles(PlaceableType type) {
    GameData& data = GameData::Instance();
    data.AllPlaceAbles->Clear();
    const auto* list = data.Prefabs != nullptr ? PlaceableTemplates(*data.Prefabs, type) : nullptr;
    if (list == nullptr || curStep == nullptr) {
        Log::Write("steps: no catalogue list of " + std::string(PlaceableTypeName(type)) +
                   " templates; the row stays empty");
        return;
    }
    const int count = static_cast<int>(list->size());
    const int target = curStep->targetIndex;
    auto browsFor = [&](int t) -> std::optional<int> {
        if (type == PlaceableType::eyes && t == target)
            return curStep->browsIndex;
        return std::nullopt;
    };

    if (data.IsGameDesigner) {
        // Every template of the kind, ears too, so the designer sees them all side by side.
        for (int i = 0; i < count; ++i)
            if (Placeable* item = AddPlaceable(type, i, browsFor(i)))
                PutInSlot(*item, i);
        return;
    }

    // The last template is never a decoy; it can only be offered as the correct choice.
    std::vector<int> pool;
    for (int i = 0; i + 1 < count; ++i)
        if (i != target)
            pool.push_back(i);
    std::vector<int> row{target};
    for (int n = 0; n < 2; ++n) {
        if (pool.empty()) {
            Log::Write("steps: level " + std::to_string(LevelIdOf(data)) + ": step " +
                       std::to_string(curStep->index) + ": the " + std::to_string(count) + " " +
                       std::string(PlaceableTypeName(type)) +
                       " templates leave too few decoys; the row is shorter");
            break;
        }
        const int k = Random::Range(0, static_cast<int>(pool.size()));
        row.push_back(pool[size_t(k)]);
        pool.erase(pool.begin() + k);
    }
    IListExtensions::Shuffle(row);

    for (size_t c = 0; c < row.size(); ++c) {
        Placeable* item = AddPlaceable(type, row[c], browsFor(row[c]));
        if (item == nullptr)
            continue;
        PutInSlot(*item, static_cast<int>(c));
        if (data.LevelIndex == 0 && data.needShowHints && item->View()->index == target &&
            cam != nullptr && curFace != nullptr && curFace->CurView != nullptr) {
            const Vec3 from = cam->WorldToScreenPoint(item->StartPos);
            const Vec3 to = cam->WorldToScreenPoint(curFace->CurView->GetTransform().GetPosition());
            EventSystem::Instance().GameStepsEvents.HandTutorStateChange.Publish(
                true, Vec3(from.x, from.y, 0), Vec3(to.x, to.y, 0));
            sculptTutorHandShowed = true;
        }
    }
}

}  // namespace Kelvara
