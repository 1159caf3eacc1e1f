/*
 * Converts sculpting targets between JSON text and lists in memory. Two readers share the same
 * list and record checks: Parse skips bad records and keeps the rest, while ParseStrict gives up
 * at the first fault. Loading goes from a level's resource text through Parse into the shared game
 * data; saving goes from the current step's face view through Serialize into a new time-stamped
 * file. Both are driven by bus events, so they react only between OnEnable and OnDisable.
 */
#include "game/services/save_face_points_manager.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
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
    // Checked while still a double, so the narrowing below cannot overflow a float. The bound is
    // inclusive: 1000000 passes, 1000001 is refused, and `out` keeps its old value on refusal.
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

// Mirrors OnEnable pair for pair; a handler left subscribed would be called on a behaviour that
// may already be gone.
void SaveFacePointsManager::OnDisable() {
    auto& bus = EventSystem::Instance();
    bus.UiEvents.SaveFacePoints.Unsubscribe(this, &SaveFacePointsManager::SavePoints);
    bus.GameStepsEvents.LoadTargetPoints.Unsubscribe(this, &SaveFacePointsManager::LoadPoints);
}

std::string SaveFacePointsManager::ResourceName(int levelId) {
    return "FacePointsData" + std::to_string(levelId);
}

namespace {

// What is wrong with one record, or null when it is whole; `out` is its reading.
const char* ReadRecord(const Json::Value& r, int& index, Vec3& pos) {
    if (!r.is_object())
        return "is not an object";
    auto i = r.find("index");
    auto p = r.find("pos");
    // The range is tested at 64 bits before the cast to int below; otherwise 4294967298 could wrap
    // to 2 and pass for a real lattice point.
    if (i == r.end() || !i->is_number_integer() || i->get<int64_t>() < INT32_MIN ||
        i->get<int64_t>() > INT32_MAX)
        return "has no whole \"index\"";
    // The coordinates are written one by one, so a record with a good x and a bad y leaves `pos`
    // half filled. Callers must drop `pos` whenever a message comes back; `index` is written only
    // once everything has passed.
    if (p == r.end() || !p->is_object() || !ReadCoordinate(*p, "x", pos.x) ||
        !ReadCoordinate(*p, "y", pos.y) || !ReadCoordinate(*p, "z", pos.z))
        return "has no \"pos\" with numbers x, y and z";
    index = static_cast<int>(i->get<int64_t>());
    return nullptr;
}

// The file's list of records, or nothing with `error`: not JSON, not a list, or more records
// than a lattice has points (nothing a designer made, and every set-up and every look at the
// state would go through all of them); `tooLong` ends that message.
std::optional<Json::Value> RecordList(std::string_view text, std::string_view source,
                                      std::string_view tooLong, std::string& error) {
    auto json = Json::Parse(text, source, &error);
    if (!json)
        return std::nullopt;
    if (!json->is_array()) {
        error = std::string(source) + ": not a list of points";
        return std::nullopt;
    }
    // Counts records, not distinct indexes: exactly kLatticePoints records pass, one more refuses
    // the whole list before any record is read.
    if (json->size() > size_t(SaveFacePointsManager::kLatticePoints)) {
        error = std::string(source) + ": holds " + std::to_string(json->size()) +
                " records; a lattice has " + std::to_string(SaveFacePointsManager::kLatticePoints) +
                " points" + std::string(tooLong);
        return std::nullopt;
    }
    return json;
}

}  // namespace

// An empty result has two meanings, told apart by `error`: the text "[]" leaves it empty, a
// refused list fills it. Index range and repeats are not checked here, only in ParseStrict, so
// callers cannot assume either.
std::vector<FaceDeformationTargetPoint> SaveFacePointsManager::Parse(std::string_view text,
                                                                     std::string_view source,
                                                                     std::string& error) {
    std::vector<FaceDeformationTargetPoint> out;
    error.clear();
    const std::optional<Json::Value> json = RecordList(text, source, ", so none is read", error);
    if (!json)
        return out;
    size_t bad = 0;
    for (size_t i = 0; i < json->size(); ++i) {
        int index = 0;
        Vec3 p(0);
        if (const char* what = ReadRecord((*json)[i], index, p)) {
            // Only the first bad record is described; later ones just raise the count, which keeps
            // the report to one line.
            if (bad++ == 0)
                error = std::string(source) + ": record " + std::to_string(i) + " " + what;
            continue;
        }
        out.emplace_back(index, p);
    }
    // With records 2 and 5 bad out of six, the message names record 2, ends in "(2 bad records
    // skipped in all)", and four targets are returned.
    if (bad > 1)
        error += " (" + std::to_string(bad) + " bad records skipped in all)";
    else if (bad == 1)
        error += " (skipped)";
    return out;
}

std::optional<std::vector<FaceDeformationTargetPoint>> SaveFacePointsManager::ParseStrict(
    std::string_view text, std::string_view source, std::string& error) {
    error.clear();
    const std::optional<Json::Value> json = RecordList(text, source, "", error);
    if (!json)
        return std::nullopt;
    const std::string file(source);
    std::vector<FaceDeformationTargetPoint> out;
    // For each lattice index, the number of the record that gave it, or -1 while none has.
    std::vector<int> recordOf(size_t(kLatticePoints), -1);
    for (size_t i = 0; i < json->size(); ++i) {
        const std::string where = file + ": record " + std::to_string(i);
        int index = 0;
        Vec3 p(0);
        if (const char* what = ReadRecord((*json)[i], index, p)) {
            error = where + " " + what;
            return std::nullopt;
        }
        // Must come before the table lookup below, which uses the index as a subscript.
        if (index < 0 || index >= kLatticePoints) {
            error = where + ": \"index\" " + std::to_string(index) + " is not a lattice point 0.." +
                    std::to_string(kLatticePoints - 1);
            return std::nullopt;
        }
        // `first` is a reference into the table, so the else branch records the owner. If records
        // 0 and 3 both give index 5, record 3 is refused and the message points back to record 0.
        if (int& first = recordOf[size_t(index)]; first >= 0) {
            error = where + ": \"index\" " + std::to_string(index) + " is given again (record " +
                    std::to_string(first) + " has it)";
            return std::nullopt;
        } else {
            first = int(i);
        }
        out.emplace_back(index, p);
    }
    return out;
}

void SaveFacePointsManager::LoadPoints(int levelId) {
    GameData& data = GameData::Instance();
    const std::string name = ResourceName(levelId);
    // Stays empty when the resource is missing, and still replaces the shared list at the end, so
    // the previous level's targets never linger.
    std::vector<FaceDeformationTargetPoint> points;
    // A missing resource is already logged by the loader, with its path.
    if (auto text = Resources::LoadText(name)) {
        std::string error;
        // The path is only a label for messages; the text has already been loaded by name.
        points = Parse(*text, "resources/" + name + ".json", error);
        if (!error.empty())
            Log::Write(std::string(kArea) + ": " + error + "; level " + std::to_string(levelId) +
                       " goes on with " + std::to_string(points.size()) + " targets");
    }
    *data.TargetPoints = std::move(points);
}

std::string SaveFacePointsManager::Serialize(const FaceView& view) {
    std::string s = "[";
    bool first = true;
    for (const FaceDeformationPoint* p : view.deformationPoints) {
        if (p == nullptr)
            continue;
        const Vec3 at = p->GetTransform().GetPosition();
        // The comma depends on what has been written, not on the loop position, because null
        // entries are skipped: a null first entry must not leave a leading comma. A view with only
        // null entries gives "[]".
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
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch());
    // Nanoseconds divided by 100 give the interval count: one second after 1970 adds 10000000 to
    // the gap.
    return kEpochGap + static_cast<uint64_t>(since1970.count() / 100);
}

std::filesystem::path SaveFacePointsManager::SavePath(uint64_t fileTime) {
    // The number is a time, not a level id, so each save normally gets a name of its own.
    // LoadPoints does not read these files back; it looks up a resource by level id.
    return DataDir::Get() / "GAME" / "FaceJsons" /
           ("FacePointsData" + std::to_string(fileTime) + ".json");
}

void SaveFacePointsManager::SavePoints() {
    GameData& data = GameData::Instance();
    if (!data.IsGameDesigner)
        return;  // the button exists only for the designer
    const Face* face = data.CurFace.get();
    // Without a current step the index is -1, which the range check below turns into the same
    // logged refusal as a missing view.
    const int i = data.CurStep != nullptr ? data.CurStep->index : -1;
    if (face == nullptr || i < 0 || i >= static_cast<int>(face->Views.size()) ||
        face->Views[size_t(i)] == nullptr) {
        Log::Write(std::string(kArea) + ": the current step has no face view; nothing saved");
        return;
    }
    const FaceView& view = *face->Views[size_t(i)];
    if (view.deformationPoints.empty()) {
        // CurStep cannot be null here: without a step the index was -1 and the function has
        // already returned.
        Log::Write(std::string(kArea) + ": the " + std::string(StepTypeName(data.CurStep->type)) +
                   " step has no points; nothing to save");
        return;
    }
    const std::filesystem::path path = SavePath(FileTimeNow());
    std::error_code ec;
    // The folder must exist before the write. With the error_code overload a failure is reported
    // in `ec` instead of thrown, and a folder that already exists is no error.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        Log::Write(std::string(kArea) + ": cannot create " + path.parent_path().string() + ": " +
                   ec.message() + "; nothing saved");
        return;
    }
    // Written beside the target and renamed over it: a crash never leaves half a file.
    if (!WriteFileAtomically(path, Serialize(view), kArea))
        return;
    // Reached only after a successful write, so a failed save leaves the earlier path in place.
    lastSaved_ = path;
    Log::Write(std::string(kArea) + ": saved " + path.string());
}

}  // namespace Kelvara
