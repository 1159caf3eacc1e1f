#pragma once
// The desktop and offscreen back ends: an SDL2 window (or SDL's offscreen driver on EGL) with a
// GLES 3.0 context, the GL renderer, OpenAL audio and SDL haptics.
//
// Implemented: [x] portrait window scaled to fit the desktop  [x] vsync, real frame time
//              [x] mouse, first touch, keys A S D LeftShift, wheel  [x] offscreen rendering
//              [x] PNG capture of the last frame  [x] 4x MSAA when available
//
// The game always sees width x height pixels: the frame is drawn at that size and scaled into
// the window, and pointer positions are scaled back, with the origin at the bottom left.

#include <memory>
#include <string>
#include <string_view>

#include "backends/openal/openal_audio.h"
#include "engine/audio/audio.h"
#include "engine/audio/haptics.h"
#include "engine/runtime/app.h"

namespace Kelvara {

struct DesktopOptions {
    bool offscreen = false;
    int width = 1080;
    int height = 1920;
    bool vsync = true;           // windowed only
    bool simulatedTime = false;  // every frame exactly 1/60 s (scripted and screenshot runs)
    int msaaSamples = 4;
    std::string title = "Kelvara";
    bool openAudio = true;    // an OpenAL device for Audio (the null device when none opens)
    bool openHaptics = true;  // an SDL haptic device for Haptics (none when there is none)
};

// nullptr when the window or the GLES 3 context cannot be made; DesktopFailureReason() then
// says why, in one line.
std::unique_ptr<PlatformBackend> CreateDesktopBackend(const DesktopOptions& options);
const std::string& DesktopFailureReason();

// The first SDL haptic device that can rumble; nullptr when there is none.
std::unique_ptr<HapticDevice> CreateSdlHapticDevice();

}  // namespace Kelvara
