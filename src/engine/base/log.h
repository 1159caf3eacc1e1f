#pragma once
// The log: one line on stderr, mirrored to every listener (the event log writes each as a
// platform line).

#include <functional>
#include <string_view>

namespace Kelvara {

// ---- Log --------------------------------------------------------------------------------
namespace Log {
// One line on stderr, and to every listener (the event log mirrors it as a platform line).
void Write(std::string_view text);
using Listener = std::function<void(std::string_view)>;
int AddListener(Listener listener);  // returns an id for RemoveListener
void RemoveListener(int id);
void SetQuiet(bool quiet);  // stderr off (tests); listeners still get every line
}  // namespace Log

}  // namespace Kelvara
