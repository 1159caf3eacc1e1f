/*
 * Answers each frame request with a fixed simulated time, and each capture with a log line and
 * false, since no pixels exist.
 */
#include "backends/headless/headless_backend.h"

#include "engine/base/clock.h"

namespace Kelvara {

double HeadlessBackend::FrameSeconds() {
    return Time::kSimulatedFrame;
}

bool HeadlessBackend::CaptureScreen(const std::filesystem::path& file) {
    Log::Write("screenshot: headless run, nothing drawn; would have written " + file.string());
    return false;
}

}  // namespace Kelvara
