#pragma once
// The log: one line on stderr (or, for a normal-case note, stdout), mirrored to every listener
// (the event log writes each as a platform line).

#include <functional>
#include <string>
#include <string_view>

namespace Kelvara {

// ---- Log --------------------------------------------------------------------------------
namespace Log {
// One line on stderr, and to every listener (the event log mirrors it as a platform line).
// For real problems only: a normal run writes nothing on stderr.
void Write(std::string_view text);
// A line of the normal case (the restart): on stdout, its rich-text colour tags drawn as
// terminal colours on a terminal and left out elsewhere; listeners get the text as it is.
void Note(std::string_view text);
// The text without its rich-text tags (<color=...>, </color>, <b>, </b>, <i>, </i>); with
// `ansi`, a named colour becomes the terminal's.
std::string RenderMarkup(std::string_view text, bool ansi);
using Listener = std::function<void(std::string_view)>;
int AddListener(Listener listener);  // returns an id for RemoveListener
void RemoveListener(int id);
void SetQuiet(bool quiet);  // stderr off (tests); listeners still get every line
bool IsQuiet();
// The text as stderr shows it: well-formed UTF-8 as it is; a byte that is not part of a
// well-formed sequence as \xHH, and a control character (which could move the cursor, clear
// or recolour the terminal, or break the line in two) as \xHH, or \u00HH above 0x7F.
std::string Printable(std::string_view text);
}  // namespace Log

}  // namespace Kelvara
