#pragma once
// The application shell the game sees: the log, the data folder, scene reloads, screen
// capture, and the frame loop with its pluggable platform back end (headless, offscreen or a
// window).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Kelvara {

class Scene;

// ---- Log --------------------------------------------------------------------------------
namespace Log {
// One line on stderr, and to every listener (the event log mirrors it as a platform line).
void Write(std::string_view text);
using Listener = std::function<void(std::string_view)>;
int AddListener(Listener listener);  // returns an id for RemoveListener
void RemoveListener(int id);
void SetQuiet(bool quiet);  // stderr off (tests); listeners still get every line
}  // namespace Log

// ---- Data folder ------------------------------------------------------------------------
namespace DataDir {
// --data-dir, else $XDG_DATA_HOME/kelvara, else ~/.local/share/kelvara. Created on first use.
const std::filesystem::path& Get();
void Set(std::filesystem::path dir);
}  // namespace DataDir

// Writes the whole file to a temporary name beside it and renames it over the target, so a
// crash never leaves half a file. Returns false (and logs "<area>: ...") on failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string_view area);

// ---- Platform back end ------------------------------------------------------------------
// What differs between headless, offscreen and windowed runs.
class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;
    // Feeds this frame's platform input into Input (Input::Feed*). False: quit requested.
    virtual bool PollEvents() = 0;
    // Length of the frame that just ended: real time, or exactly 1/60 s when simulated.
    virtual double FrameSeconds() = 0;
    // Screen size in pixels.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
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
