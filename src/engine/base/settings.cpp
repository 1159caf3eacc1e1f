#include "engine/base/settings.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "engine/base/data_dir.h"
#include "engine/base/json.h"
#include "engine/base/log.h"

namespace Kelvara {

namespace {

struct Store {
    bool loaded = false;
    bool unsaved = false;  // the last write failed: the file is behind the store
    // The file is there but could not be read (its permissions): it is never written over, so
    // what it holds is still there once the player fixes it.
    bool keepFile = false;
    std::map<std::string, int32_t, std::less<>> values;
};

Store& GetStore() {
    static Store store;
    return store;
}

// settings.json.corrupt-<seconds>, with a counter when that name is taken already.
std::filesystem::path CorruptName(const std::filesystem::path& file) {
    const std::string base = file.string() + ".corrupt-" + std::to_string(std::time(nullptr));
    std::filesystem::path candidate = base;
    std::error_code ec;
    for (int i = 1; std::filesystem::exists(candidate, ec); ++i)
        candidate = base + "-" + std::to_string(i);
    return candidate;
}

// Moves the bad file out of the way so nothing the player had is lost; returns the new name.
std::string MoveAside(const std::filesystem::path& file) {
    const std::filesystem::path aside = CorruptName(file);
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec)
        return "could not be moved aside (" + ec.message() + ")";
    DataDir::NotifyChanged();
    return "kept as " + aside.filename().string();
}

std::optional<int32_t> ToInt32(const nlohmann::json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        const int64_t i = v.get<int64_t>();
        if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
            return int32_t(i);
        return std::nullopt;
    }
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u <= uint64_t(std::numeric_limits<int32_t>::max()))
            return int32_t(u);
    }
    return std::nullopt;
}

// Written key by key from the sorted store: one pass, whatever the number of keys.
std::string Serialise(const Store& s) {
    if (s.values.empty())
        return "{}\n";
    std::string text = "{";
    const char* separator = "\n";
    for (const auto& [key, value] : s.values) {
        text += separator;
        text += "  ";
        text += nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        text += ": ";
        text += std::to_string(value);
        separator = ",\n";
    }
    return text + "\n}\n";
}

bool Save(Store& s) {
    if (s.keepFile) {
        s.unsaved = true;
        return false;
    }
    // A folder that refused a save refuses the ones after it for the same reason (nine keys
    // are stored at start): stderr hears it once, until a save goes through again.
    const bool saidAlready = s.unsaved;
    const bool wasQuiet = Log::IsQuiet();
    if (saidAlready)
        Log::SetQuiet(true);
    s.unsaved = !WriteFileAtomically(Settings::FilePath(), Serialise(s), "settings");
    Log::SetQuiet(wasQuiet);
    return !s.unsaved;
}

void Load(Store& s) {
    s.loaded = true;
    s.values.clear();
    const std::filesystem::path file = Settings::FilePath();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return;  // first run: defaults

    const std::string where = "settings: " + file.string() + ": ";
    std::string why;
    const std::optional<std::string> text = Json::ReadText(file, &why);
    if (!text && (errno == EACCES || errno == EPERM)) {
        // Nothing is wrong with what it holds: it stays as it is, and this run saves nothing.
        s.keepFile = true;
        Log::Write(where + "cannot be read (" + why +
                   "); left as it is, playing with defaults and saving nothing");
        return;
    }
    if (!text) {
        Log::Write(where + "cannot be read (" + why + "); " + MoveAside(file) +
                   ", starting with defaults");
        return;
    }
    std::string error;
    const std::optional<nlohmann::json> json = Json::ParseSorted(*text, file.string(), &error);
    if (!json) {
        Log::Write("settings: " + error + "; " + MoveAside(file) + ", starting with defaults");
        return;
    }
    if (!json->is_object()) {
        Log::Write(where + "expected an object of integers, found " +
                   std::string(json->type_name()) + "; " + MoveAside(file) +
                   ", starting with defaults");
        return;
    }
    bool dropped = false;
    for (const auto& [key, value] : json->items()) {
        if (std::optional<int32_t> i = ToInt32(value)) {
            s.values[key] = *i;
        } else {
            Log::Write(where + "\"" + Json::Clip(key) + "\" is not a 32-bit integer (" +
                       Json::Brief(value) + "), dropped");
            dropped = true;
        }
    }
    if (dropped) {
        // The original stays beside it; the store file is rewritten with what was good.
        Log::Write(where + MoveAside(file) + ", the other keys kept");
        Save(s);
    }
}

Store& LoadedStore() {
    Store& s = GetStore();
    if (!s.loaded)
        Load(s);
    return s;
}

}  // namespace

std::filesystem::path Settings::FilePath() {
    return DataDir::Get() / "settings.json";
}

bool Settings::HasKey(std::string_view key) {
    const Store& s = LoadedStore();
    return s.values.find(key) != s.values.end();
}

int32_t Settings::GetInt(std::string_view key, int32_t defaultValue) {
    const Store& s = LoadedStore();
    auto it = s.values.find(key);
    return it != s.values.end() ? it->second : defaultValue;
}

bool Settings::SetInt(std::string_view key, int32_t value) {
    const Entry entry{key, value};
    return SetInts({&entry, 1});
}

bool Settings::SetInts(std::span<const Entry> entries) {
    Store& s = LoadedStore();
    bool changed = false;
    for (const Entry& e : entries) {
        auto it = s.values.find(e.key);
        if (it == s.values.end()) {
            s.values.emplace(std::string(e.key), e.value);
            changed = true;
        } else if (it->second != e.value) {
            it->second = e.value;
            changed = true;
        }
    }
    if (!changed && !s.unsaved)
        return true;
    return Save(s);
}

bool Settings::DeleteKey(std::string_view key) {
    Store& s = LoadedStore();
    auto it = s.values.find(key);
    if (it == s.values.end())
        return !s.unsaved || Save(s);
    s.values.erase(it);
    return Save(s);
}

bool Settings::DeleteAll() {
    Store& s = LoadedStore();
    s.values.clear();
    return Save(s);
}

bool Settings::HasUnsavedChanges() {
    const Store& s = GetStore();
    return s.loaded && s.unsaved;
}

void Settings::ReloadForTests() {
    GetStore() = Store{};
}

}  // namespace Kelvara
