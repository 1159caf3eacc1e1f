#pragma once
// Small pieces of the browser back end, each in a file of its own.

#include <memory>

#include "engine/audio/haptics.h"
#include "engine/base/screen.h"

namespace Kelvara {

// navigator.vibrate as the light haptic; nullptr when the browser has no vibrate.
std::unique_ptr<HapticDevice> CreateVibrateHapticDevice();

// Browsers keep audio suspended until the page is touched: called from within a touch, click
// or key event, where a resume is allowed.
void ResumeBrowserAudio();

// A page in the background is still: its sound is suspended (and resumed when it is back).
void SuspendBrowserAudio();

// The animation-frame loop held and let go again (a page in the background).
void PauseAnimationFrames();
void ResumeAnimationFrames();

// The phone's notch, home bar and rounded corners (the page's env(safe-area-inset-*)) as far
// as they reach into the canvas, in game pixels of a gameW x gameH screen.
Screen::SafeInsets ReadSafeInsets(const char* canvas, int gameW, int gameH);

// Tells the page the first frame is drawn (it hides the loading text; tests time it).
void MarkFirstFrame();

}  // namespace Kelvara
