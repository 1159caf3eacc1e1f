#pragma once
// The application shell the game sees: scene reloads, screen capture, and the frame loop's
// pluggable platform back end (headless, offscreen or a window). The log and the data folder
// are in engine/base.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/data_dir.h"
#include "engine/base/log.h"
#include "engine/base/screen.h"

namespace Kelvara {

class Scene;

// ---- Platform back end ------------------------------------------------------------------
// What differs between headless, offscreen and windowed runs.
class PlatformBackend : public ScreenSource {
public:
    virtual ~PlatformBackend() = default;
    // Feeds this frame's platform input into Input (Input::Feed*). False: quit requested.
    virtual bool PollEvents() = 0;
    // Length of the frame that just ended: real time, or exactly 1/60 s when simulated.
    virtual double FrameSeconds() = 0;
    // Screen size in pixels.
    int ScreenWidth() const override = 0;
    int ScreenHeight() const override = 0;
    // Draws the scene and the UI, and presents (nothing in headless).
    virtual void Render(Scene& scene) = 0;
    // Writes the last rendered frame as a PNG; headless writes nothing and returns false.
    virtual bool CaptureScreen(const std::filesystem::path& file) = 0;
};

// ---- Application ------------------------------------------------------------------------
namespace App {
PlatformBackend* Backend();  // nullptr before the frame loop is made
void SetBackend(PlatformBackend* backend);
int ScreenWidth();   // from the back end, 1080 without one
int ScreenHeight();  // from the back end, 1920 without one

// The game scene's reload: tears the scene down and assembles it again at step 7 of the
// frame (after LateUpdate). The assembler is set by the game.
void RequestSceneReload();
bool IsSceneReloadRequested();
void SetSceneAssembler(std::function<void(Scene&)> assemble);

// Captures the screen into the file after this frame renders; logs the name in headless.
void RequestScreenCapture(std::filesystem::path file);
}  // namespace App

}  // namespace Kelvara
