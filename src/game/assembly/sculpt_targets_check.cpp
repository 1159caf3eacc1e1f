/*
 * Walks the levels and their steps in list order and returns at the first sculpting step that
 * fails, so later faults show only once earlier ones are gone. For each such step it looks at the
 * view's points first, then at the targets folder, then at the level's file. CheckTargetsFile
 * gives only the reason; CheckSculptTargets wraps it with the "content:" prefix and the step's
 * place. content.levels must be set, as it is dereferenced unchecked.
 */
#include "game/assembly/sculpt_targets_check.h"

#include <system_error>

#include "engine/base/json.h"
#include "game/head/face.h"
#include "game/services/save_face_points_manager.h"

namespace Kelvara {

namespace {

// "level 4 (id 5): step 1 (sculpting)": what a designer looks up in levels.json.
std::string StepPlace(size_t slot, const Level& level, const Step& step) {
    return "level " + std::to_string(slot) + " (id " + std::to_string(level.id) + "): step " +
           std::to_string(step.index) + " (sculpting)";
}

// What keeps the step's points from getting a target, or "".
std::string CheckTargetsFile(const std::filesystem::path& file, const std::string& shown,
                             const FaceView& view) {
    // With an error code the query doesn't throw; a path that can't be queried counts as missing.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return shown + ": is missing";
    std::string why;
    const std::optional<std::string> text = Json::ReadText(file, &why);
    if (!text)
        return shown + ": cannot be read" + (why.empty() ? "" : ": " + why);
    std::string error;
    const auto targets = SaveFacePointsManager::ParseStrict(*text, shown, error);
    if (!targets)
        return error;
    // One shared index is enough to pass. Null points are skipped, and an empty target list ends
    // in the message below.
    for (const FaceDeformationPoint* p : view.deformationPoints)
        for (const FaceDeformationTargetPoint& t : *targets)
            if (p != nullptr && t.index == p->index)
                return "";
    return shown + ": has a target for none of the points of the sculpting view";
}

}  // namespace

std::string CheckSculptTargets(const GameContent& content, const std::filesystem::path& assetsRoot,
                               bool designer) {
    const std::filesystem::path folder = assetsRoot / "resources";
    // For messages only: a root of "/data/assets" shows as "assets/resources".
    const std::string shownFolder = (assetsRoot.filename() / "resources").string();
    const auto& levels = content.levels->levels;
    for (size_t slot = 0; slot < levels.size(); ++slot) {
        const Level& level = levels[slot];
        for (const Step& step : level.steps) {
            if (step.type != StepType::sculpting)
                continue;
            const std::string place = StepPlace(slot, level, step);
            // A step without a prefab, or a prefab without a FaceView, gives null and is reported
            // like a view with no points.
            const FaceView* view =
                step.facePrefab != nullptr ? step.facePrefab->GetComponent<FaceView>() : nullptr;
            if (view == nullptr || view->deformationPoints.empty())
                return "content: " + (assetsRoot.filename() / "catalogue.json").string() + ": \"" +
                       step.facePrefabName + "\" has no \"deformationPoints\"; " + place +
                       " would have no point to drag";
            if (designer)
                continue;  // the designer poses every point; targets are what they make
            // Tested only once a sculpting step needs it, so levels without one load with no
            // folder.
            std::error_code ec;
            if (!std::filesystem::is_directory(folder, ec))
                return "content: " + shownFolder +
                       ": the folder of sculpting targets is missing; " + place +
                       " would have no point to drag";
            // Named by the level's id, not its slot: slot 4 with id 5 reads the file for 5.
            const std::string name = SaveFacePointsManager::ResourceName(level.id) + ".json";
            std::string what = CheckTargetsFile(folder / name, shownFolder + "/" + name, *view);
            if (!what.empty())
                return "content: " + what + "; " + place +
                       " would have no point to drag (--designer plays it without targets)";
        }
    }
    return "";
}

}  // namespace Kelvara
