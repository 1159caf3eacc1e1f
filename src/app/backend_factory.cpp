#include "app/backend_factory.h"

#include "backends/headless/headless_backend.h"
#include "backends/headless/simulated_time_backend.h"
#include "engine/audio/audio.h"

// The node build (wasm speed runs) is headless only: it has no SDL.
#if __has_include("backends/sdl/desktop.h") && !defined(__EMSCRIPTEN__)
#include "backends/sdl/desktop.h"
#define KELVARA_HAS_DESKTOP 1
#endif

namespace Kelvara {

std::unique_ptr<PlatformBackend> CreateBackend(const Options& options, std::string* error) {
    if (options.backend == BackendKind::Headless) {
        // A headless run is silent by design: no sound device is the normal case, not news.
        Audio::SetDevice(CreateNullAudioDevice());
        return std::make_unique<HeadlessBackend>(options.width, options.height);
    }
#ifdef KELVARA_HAS_DESKTOP
    DesktopOptions desktop;
    desktop.width = options.width;
    desktop.height = options.height;
    desktop.offscreen = options.backend == BackendKind::Offscreen;
    std::unique_ptr<PlatformBackend> backend = CreateDesktopBackend(desktop);
    // Offscreen and scripted runs are simulated: their frames do not depend on the machine.
    if (backend && (desktop.offscreen || options.script))
        backend = std::make_unique<SimulatedTimeBackend>(std::move(backend));
    if (!backend && error != nullptr)
        *error = "kelvara: the window or the offscreen renderer could not be started: " +
                 DesktopFailureReason();
    return backend;
#else
    if (error != nullptr)
        *error = "kelvara: this build has no window or renderer yet; run with --headless";
    return nullptr;
#endif
}

}  // namespace Kelvara
