#pragma once
// The kelvara command line. Kept stable: scripts, tests and bots depend on it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Kelvara {

enum class BackendKind { Window, Offscreen, Headless };
enum class AutoplayMode { Off, Good, Bad };

struct ScreenshotRequest {
    double time = 0;  // simulated seconds
    std::filesystem::path file;
};

struct Options {
    BackendKind backend = BackendKind::Window;
    int width = 1080, height = 1920;
    std::optional<std::filesystem::path> dataDir;
    std::optional<uint32_t> seed;
    bool designer = false;
    std::optional<std::filesystem::path> script;
    AutoplayMode autoplay = AutoplayMode::Off;
    std::optional<double> seconds;
    std::optional<int64_t> frames;
    std::optional<std::filesystem::path> events;
    std::vector<ScreenshotRequest> screenshots;  // in the order given
    std::optional<std::filesystem::path> state;
    bool help = false;
    bool checkContent = false;  // play every level with the built-in player and report
};

struct UsageError {
    std::string message;  // "kelvara: --size: expected WxH, got \"12\""
};

std::variant<Options, UsageError> ParseCommandLine(const std::vector<std::string>& args);
const char* HelpText();

}  // namespace Kelvara
