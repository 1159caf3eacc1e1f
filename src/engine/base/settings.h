#pragma once
// The player's stored settings: 32-bit integers by key, kept in `settings.json` in the data
// folder (DataDir::Get()). Every change rewrites the file atomically, so a crash or a kill
// never leaves half a file. A file that cannot be read is moved aside as
// `settings.json.corrupt-<seconds since epoch>`, reported once on the log, and the store starts
// empty; a single bad value is dropped and the rest kept.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace Kelvara {

class Settings {
public:
    static bool HasKey(std::string_view key);
    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    // Stores the value and writes the file. False when the file could not be written (the value
    // is still kept for this run, and the failure is on the log).
    static bool SetInt(std::string_view key, int32_t value);
    // Stores several values and writes the file once: values that belong together (a level
    // moved on and the coins earned in it) are never found half saved. False as SetInt.
    struct Entry {
        std::string_view key;
        int32_t value = 0;
    };
    static bool SetInts(std::span<const Entry> entries);
    static bool DeleteKey(std::string_view key);
    // Removes every key and writes the empty store.
    static bool DeleteAll();

    // True when the last change could not be written (the file is behind the store).
    static bool HasUnsavedChanges();

    // The file the store lives in (DataDir::Get() / "settings.json").
    static std::filesystem::path FilePath();
    // Forgets what was loaded: the next call reads the file again. Tests, and a data folder
    // change (DataDir::Set calls it).
    static void ReloadForTests();
};

}  // namespace Kelvara
