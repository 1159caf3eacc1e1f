/*
 * Bridges from the game to the page: vibration, waking suspended audio, and news passed through
 * optional hooks on Module. Each hook is tested before it is called, so a page without it simply
 * hears nothing.
 */
#include <emscripten.h>
#include <emscripten/html5.h>

#include "backends/web/internal/web_parts.h"
#include "backends/web/web_backend.h"
#include "engine/base/data_dir.h"

namespace Kelvara {

namespace {

class VibrateHapticDevice final : public HapticDevice {
public:
    std::string_view GetName() const override { return "vibrate"; }
    // A light tap: 25 ms, the shortest pulse phones make reliably.
    bool PlayLightImpact() override { return emscripten_vibrate(25) == EMSCRIPTEN_RESULT_SUCCESS; }
};

}  // namespace

std::unique_ptr<HapticDevice> CreateVibrateHapticDevice() {
    // clang-format off
    const int has = EM_ASM_INT({
        return (typeof navigator !== 'undefined' && navigator.vibrate) ? 1 : 0;
    });
    // clang-format on
    if (has == 0)
        return nullptr;
    return std::make_unique<VibrateHapticDevice>();
}

void ResumeBrowserAudio() {
    // clang-format off
    EM_ASM({
        if (typeof AL === 'undefined' || !AL.contexts) return;
        for (var id in AL.contexts) {
            var c = AL.contexts[id];
            // Contexts already running are left alone, so this can be called on every press.
            if (c && c.audioCtx && c.audioCtx.state === 'suspended') c.audioCtx.resume();
        }
    });
    // clang-format on
}

void MarkFirstFrame() {
    EM_ASM({
        Module.kelvaraFirstFrameMs = performance.now();
        if (Module.onFirstFrame)
            Module.onFirstFrame();
    });
}

void ShowStartFailure(const std::string& why) {
    // UTF8ToString copies the text into a JavaScript string during the call, so the page may keep
    // it after why is gone.
    EM_ASM(
        {
            if (Module.onStartFailure)
                Module.onStartFailure(UTF8ToString($0));
        },
        why.c_str());
}

void KeepDataFolderInBrowserStorage() {
    // The plus turns the lambda into a plain function pointer, which works only while it captures
    // nothing.
    DataDir::SetChangeListener(+[] {
        EM_ASM({
            if (Module.kelvaraSyncStorage)
                Module.kelvaraSyncStorage();
        });
    });
}

}  // namespace Kelvara
