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

void SuspendBrowserAudio() {
    // clang-format off
    EM_ASM({
        if (typeof AL === 'undefined' || !AL.contexts) return;
        for (var id in AL.contexts) {
            var c = AL.contexts[id];
            if (c && c.audioCtx && c.audioCtx.state === 'running') c.audioCtx.suspend();
        }
    });
    // clang-format on
}

Screen::SafeInsets ReadSafeInsets(const char* canvas, int gameW, int gameH) {
    // Left, top, right, bottom in CSS pixels, then the canvas's CSS width and height. (Commas
    // outside brackets would split the macro's arguments: one declaration a line.)
    double edges[6] = {0, 0, 0, 0, 0, 0};
    // clang-format off
    EM_ASM({
        var c = document.querySelector(UTF8ToString($0));
        var probe = document.getElementById('safe-area');
        if (!c || !probe) return;
        var r = c.getBoundingClientRect();
        var st = getComputedStyle(probe);
        var px = function (v) { return parseFloat(v) || 0; };
        // A letterboxed column is already clear of the screen's edges by its bars.
        HEAPF64[($1 >> 3) + 0] = Math.max(0, px(st.paddingLeft) - r.left);
        HEAPF64[($1 >> 3) + 1] = Math.max(0, px(st.paddingTop) - r.top);
        HEAPF64[($1 >> 3) + 2] = Math.max(0, px(st.paddingRight) - (innerWidth - r.right));
        HEAPF64[($1 >> 3) + 3] = Math.max(0, px(st.paddingBottom) - (innerHeight - r.bottom));
        HEAPF64[($1 >> 3) + 4] = r.width;
        HEAPF64[($1 >> 3) + 5] = r.height;
    }, canvas, edges);
    // clang-format on
    if (edges[4] <= 0 || edges[5] <= 0)
        return {};
    const double sx = gameW / edges[4], sy = gameH / edges[5];
    return {float(edges[0] * sx), float(edges[1] * sy), float(edges[2] * sx), float(edges[3] * sy)};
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
