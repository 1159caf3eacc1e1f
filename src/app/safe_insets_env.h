#pragma once
// KELVARA_SAFE_INSETS=top,right,bottom,left, in game pixels: a notch and a home bar for runs off
// the phone (headless, offscreen, the desktop window), to see and test the layout keep clear of
// them. A phone's browser tells the game its own; elsewhere the insets are zero.

#include <optional>
#include <string>
#include <string_view>

#include "engine/base/screen.h"

namespace Kelvara {

// The insets the text names, or nullopt with `error` saying what is wrong with it.
std::optional<Screen::SafeInsets> ParseSafeInsets(std::string_view text, std::string& error);

// Reads the variable and sets the screen's insets from it. False, with `error`, for a value that
// is not four numbers of at least 0; an unset or empty variable changes nothing.
bool ApplySafeInsetsFromEnvironment(std::string& error);

}  // namespace Kelvara
