#pragma once
// SaveFacePointsManager: the sculpting targets of each level. On GameStepsEvents.LoadTargetPoints
// it reads the read-only resource FacePointsData<level id> into GameData.TargetPoints; in
// designer mode, on UiEvents.SaveFacePoints, it writes the current positions of the sculpting
// points to <data>/GAME/FaceJsons/FacePointsData<file time>.json, the same format.
//
// Format: one compact JSON array of {"index":i,"pos":{"x":..,"y":..,"z":..}}; readers ignore
// every other member. A bad file loads what it can (nothing, or its good records) and says once
// on the log which file and what is wrong.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geom/mesh_deform.h"
#include "engine/scene/scene.h"
#include "game/head/target_point.h"

namespace Kelvara {

class FaceView;

class SaveFacePointsManager : public ComponentT<SaveFacePointsManager, Behaviour> {
public:
    void OnEnable() override;
    void OnDisable() override;

    // Replaces GameData.TargetPoints with the level's list (empty when it cannot be read).
    void LoadPoints(int levelId);
    // Writes the points of the current step's face view; nothing in play mode, and nothing
    // for a view without points (the lump, the painted head): a designer reads "nothing to
    // save" rather than finding an empty list among the targets.
    void SavePoints();

    // The resource name of a level's targets: FacePointsData7 for level id 7.
    static std::string ResourceName(int levelId);
    // Parses a list; bad records are skipped and described in `error` (empty when all good).
    static std::vector<FaceDeformationTargetPoint> Parse(std::string_view text,
                                                         std::string_view source,
                                                         std::string& error);
    // The reading of a level's targets when the content loads: the whole list or nothing.
    // Every record whole, each index a lattice point given once, at most one record a point.
    static std::optional<std::vector<FaceDeformationTargetPoint>> ParseStrict(
        std::string_view text, std::string_view source, std::string& error);
    static constexpr int kLatticePoints = FfdLattice::kPointCount;
    // The compact text of a view's points, in the order of its deformationPoints.
    static std::string Serialize(const FaceView& view);
    // 100-nanosecond intervals since 1601-01-01 UTC.
    static uint64_t FileTimeNow();
    // <data>/GAME/FaceJsons/FacePointsData<fileTime>.json
    static std::filesystem::path SavePath(uint64_t fileTime);
    // The path written by the last successful save (empty before one).
    const std::filesystem::path& GetLastSaved() const { return lastSaved_; }

private:
    std::filesystem::path lastSaved_;
};

}  // namespace Kelvara
