#pragma once
#include <filesystem>

namespace Kelvara {
// Writes RGBA8 rows given bottom row first (as GL reads them) as a top-down PNG, atomically.
// False (and a "screenshot: ..." log line) when it cannot be written.
bool WritePngBottomUp(const std::filesystem::path& file, const unsigned char* rgba, int width,
                      int height);
}  // namespace Kelvara
