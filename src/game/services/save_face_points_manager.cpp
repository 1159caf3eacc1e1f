/*
 * Moves sculpting targets between JSON and the game: a load event replaces the shared target list
 * with the points of a level's resource, and a save event writes the handles of the current step's
 * face view to a new file. Serialize and Parse share one format, an array of records with an index
 * and a pos of x, y and z, so a change to one needs the same change in the other. Loading skips
 * bad records and goes on, while saving gives up at the first failure. The handlers are subscribed
 * when the component is enabled and removed when it is disabled.
 */
#include "game/services/save_face_points_manager.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "engine/base/data_dir.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/resources.h"
#include "game/data/level.h"
#include "game/head/face.h"
#include "game/state/event_system.h"
#include "game/state/game_data.h"

namespace Kelvara {

namespace {

constexpr std::string_view kArea = "face points";

// A finite number member of `obj`, or nothing.
bool ReadCoordinate(const Json::Value& obj, const char* key, float& out) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number())
        return false;
    const double v = it->get<double>();
    // Tested as a double, before narrowing: 1e39 is finite here but would not fit a float. Exactly
    // 1e6 passes and 1000001 does not; on failure `out` is left untouched.
    if (!std::isfinite(v) || std::abs(v) > 1e6)
        return false;
    out = static_cast<float>(v);
    return true;
}

}  // namespace

void SaveFacePointsManager::OnEnable() {
    auto& bus = EventSystem::Instance();
    bus.UiEvents.SaveFacePoints.Subscribe(this, &SaveFacePointsManager::SavePoints);
    bus.GameStepsEvents.LoadTargetPoints.Subscribe(this, &SaveFacePointsManager::LoadPoints);
}

// Mirrors OnEnable pair for pair; a subscription left behind could keep the bus calling this
// object after it is disabled or gone.
void SaveFacePointsManager::OnDisable() {
    auto& bus = EventSystem::Instance();
    bus.UiEvents.SaveFacePoints.Unsubscribe(this, &SaveFacePointsManager::SavePoints);
    bus.GameStepsEvents.LoadTargetPoints.Unsubscribe(this, &SaveFacePointsManager::LoadPoints);
}

std::string SaveFacePointsManager::ResourceName(int levelId) {
    return "FacePointsData" + std::to_string(levelId);
}

// Once the text is a JSON array, bad records are dropped and the good ones keep their file order.
// `error` can therefore be set beside a usable result, and callers should not take it to mean that
// nothing was read.
std::vector<FaceDeformationTargetPoint> SaveFacePointsManager::Parse(std::string_view text,
                                                                     std::string_view source,
                                                                     std::string& error) {
    std::vector<FaceDeformationTargetPoint> out;
    error.clear();
    auto json = Json::Parse(text, source, &error);
    if (!json)
        return out;
    if (!json->is_array()) {
        error = std::string(source) + ": not a list of points";
        return out;
    }
    size_t bad = 0;
    for (size_t i = 0; i < json->size(); ++i) {
        const Json::Value& r = (*json)[i];
        const char* what = nullptr;
        // Members are looked up only on objects; otherwise the end iterator stands in. The chain
        // below tests for the end before it dereferences, so the order of its conditions matters.
        auto index = r.is_object() ? r.find("index") : r.end();
        auto pos = r.is_object() ? r.find("pos") : r.end();
        Vec3 p(0);
        if (!r.is_object())
            what = "is not an object";
        else if (index == r.end() || !index->is_number_integer() ||
                 index->get<int64_t>() < INT32_MIN || index->get<int64_t>() > INT32_MAX)
            what = "has no whole \"index\"";
        else if (pos == r.end() || !pos->is_object() || !ReadCoordinate(*pos, "x", p.x) ||
                 !ReadCoordinate(*pos, "y", p.y) || !ReadCoordinate(*pos, "z", p.z))
            what = "has no \"pos\" with numbers x, y and z";
        if (what != nullptr) {
            // Only the first bad record is described; later ones are just counted. With records 3
            // and 5 bad, the text names record 3 and ends in "(2 bad records skipped in all)".
            if (bad++ == 0)
                error = std::string(source) + ": record " + std::to_string(i) + " " + what;
            continue;
        }
        out.emplace_back(static_cast<int>(index->get<int64_t>()), p);
    }
    if (bad > 1)
        error += " (" + std::to_string(bad) + " bad records skipped in all)";
    else if (bad == 1)
        error += " (skipped)";
    return out;
}

void SaveFacePointsManager::LoadPoints(int levelId) {
    GameData& data = GameData::Instance();
    const std::string name = ResourceName(levelId);
    // Stays empty when the resource is missing or unparsable and is still stored below, so the
    // previous level's targets do not linger.
    std::vector<FaceDeformationTargetPoint> points;
    // A missing resource is already logged by the loader, with its path.
    if (auto text = Resources::LoadText(name)) {
        std::string error;
        points = Parse(*text, "resources/" + name + ".json", error);
        if (!error.empty())
            Log::Write(std::string(kArea) + ": " + error + "; level " + std::to_string(levelId) +
                       " goes on with " + std::to_string(points.size()) + " targets");
    }
    *data.TargetPoints = std::move(points);
}

// Takes the handles where they stand now, in world space, which is what a target's position means.
// Null handles are skipped, and a view with none gives "[]", which Parse reads as an empty list.
std::string SaveFacePointsManager::Serialize(const FaceView& view) {
    std::string s = "[";
    bool first = true;
    for (const FaceDeformationPoint* p : view.deformationPoints) {
        if (p == nullptr)
            continue;
        const Vec3 at = p->GetTransform().GetPosition();
        // The comma depends on what has been written, not on the loop position, because the first
        // handles may be null.
        s += first ? "" : ",";
        first = false;
        s += "{\"index\":" + std::to_string(p->index) +
             ",\"pos\":{\"x\":" + Json::FormatFloat(at.x) + ",\"y\":" + Json::FormatFloat(at.y) +
             ",\"z\":" + Json::FormatFloat(at.z) + "}}";
    }
    s += "]";
    return s;
}

uint64_t SaveFacePointsManager::FileTimeNow() {
    using namespace std::chrono;
    // 1601-01-01 to 1970-01-01 in 100-nanosecond intervals.
    constexpr uint64_t kEpochGap = 116444736000000000ull;
    // The clock's tick length differs between platforms, so it is brought to nanoseconds before
    // the division by 100. One second after 1970 is 10000000 intervals, giving 116444736010000000.
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch());
    return kEpochGap + static_cast<uint64_t>(since1970.count() / 100);
}

std::filesystem::path SaveFacePointsManager::SavePath(uint64_t fileTime) {
    return DataDir::Get() / "GAME" / "FaceJsons" /
           ("FacePointsData" + std::to_string(fileTime) + ".json");
}

void SaveFacePointsManager::SavePoints() {
    GameData& data = GameData::Instance();
    if (!data.IsGameDesigner)
        return;  // the button exists only for the designer
    const Face* face = data.CurFace.get();
    // -1 stands for no current step and fails the range test below.
    const int i = data.CurStep != nullptr ? data.CurStep->index : -1;
    if (face == nullptr || i < 0 || i >= static_cast<int>(face->Views.size()) ||
        face->Views[size_t(i)] == nullptr) {
        Log::Write(std::string(kArea) + ": the current step has no face view; nothing saved");
        return;
    }
    // The time in the name gives repeated saves their own files instead of replacing the last one.
    const std::filesystem::path path = SavePath(FileTimeNow());
    std::error_code ec;
    // This overload reports through `ec` instead of throwing; folders that already exist are not
    // an error.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        Log::Write(std::string(kArea) + ": cannot create " + path.parent_path().string() + ": " +
                   ec.message() + "; nothing saved");
        return;
    }
    // Written beside the target and renamed over it: a crash never leaves half a file.
    if (!WriteFileAtomically(path, Serialize(*face->Views[size_t(i)]), kArea))
        return;
    // Set only after a successful write, so after a failed save it still names the last good file.
    lastSaved_ = path;
    Log::Write(std::string(kArea) + ": saved " + path.string());
}

}  // namespace Kelvara
