#pragma once
// Collects the log lines written while it lives, and keeps stderr quiet.

#include <string>
#include <vector>

#include "engine/base/log.h"

namespace Kelvara::Testing {

class LogCapture {
public:
    LogCapture() {
        Log::SetQuiet(true);
        id_ = Log::AddListener([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() {
        Log::RemoveListener(id_);
        Log::SetQuiet(false);
    }
    std::vector<std::string> lines;

private:
    int id_;
};

}  // namespace Kelvara::Testing
