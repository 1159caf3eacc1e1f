// The settings file as the game reads it at start: whatever is in it, the store loads (or
// moves the file aside) and saves without crashing.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/data_dir.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"

using namespace Kelvara;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = [] {
        Log::SetQuiet(true);
        // Memory-backed where there is one: every save syncs to the disk.
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        const auto d = base / ("kelvara-fuzz-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove(e.path(), ec);
    std::ofstream(dir / "settings.json", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    DataDir::Set(dir);
    Settings::GetInt("Level");
    Settings::SetInt("Level", 2);
    Settings::ReloadForTests();
    if (Settings::GetInt("Level") != 2)
        __builtin_trap();  // a save that does not read back is lost progress
    return 0;
}
