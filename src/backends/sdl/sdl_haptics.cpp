/*
 * Finds the first SDL haptic device that can rumble and wraps it for the light tap; the wrapper
 * owns the open handle and closes it when destroyed.
 */
#include <SDL2/SDL.h>

#include "backends/sdl/desktop.h"

namespace Kelvara {

namespace {

class SdlHapticDevice final : public HapticDevice {
public:
    explicit SdlHapticDevice(SDL_Haptic* haptic) : haptic_(haptic) {}
    ~SdlHapticDevice() override { SDL_HapticClose(haptic_); }
    std::string_view GetName() const override { return "sdl"; }
    // A light tap: a third of full strength for 25 ms.
    bool PlayLightImpact() override { return SDL_HapticRumblePlay(haptic_, 0.33f, 25) == 0; }

private:
    SDL_Haptic* haptic_;
};

}  // namespace

std::unique_ptr<HapticDevice> CreateSdlHapticDevice() {
    if (SDL_WasInit(SDL_INIT_HAPTIC) == 0 && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0)
        return nullptr;
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (h == nullptr)
            continue;
        // SDL plays a rumble only on a device that has been through SDL_HapticRumbleInit. One that
        // fails either test is closed here, and the next index is tried.
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
            return std::make_unique<SdlHapticDevice>(h);
        SDL_HapticClose(h);
    }
    return nullptr;
}

}  // namespace Kelvara
