#pragma once
// The event log (--events FILE): every bus publication and every platform feedback, one JSON
// object a line, in order. Nothing is serialised while no log is open, so callers check
// IsOpen() before building their arguments.
//
//   {"t":3.517,"frame":211,"event":"MainEvents.GameStarted","args":[]}
//   {"t":3.6,"frame":216,"platform":"haptic","kind":"light"}

#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Kelvara::EventLog {

bool Open(const std::filesystem::path& file);  // false (and a log line) when it cannot be made
// False when a line of the log could not be written (a full disk) or the file not closed.
bool Close();
bool IsOpen();
void WriteEvent(std::string_view fullName, const nlohmann::ordered_json& args);
// `fields` is an object; "t", "frame" and "platform": kind come first.
void WritePlatform(std::string_view kind, const nlohmann::ordered_json& fields = {});

}  // namespace Kelvara::EventLog
