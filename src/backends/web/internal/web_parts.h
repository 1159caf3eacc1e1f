#pragma once
// Small pieces of the browser back end, each in a file of its own.

#include <memory>

#include "engine/audio/haptics.h"

namespace Kelvara {

// navigator.vibrate as the light haptic; nullptr when the browser has no vibrate.
std::unique_ptr<HapticDevice> CreateVibrateHapticDevice();

// Browsers keep audio suspended until the page is touched: called from within a touch, click
// or key event, where a resume is allowed.
void ResumeBrowserAudio();

// Tells the page the first frame is drawn (it hides the loading text; tests time it).
void MarkFirstFrame();

}  // namespace Kelvara
