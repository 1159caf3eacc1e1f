// A script file: checked whole, then fed frame by frame for a few simulated seconds with no
// game behind it (every button missing, no camera).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/script_driver.h"
#include "engine/base/input.h"

using namespace Kelvara;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = ScriptDriver::Parse(text, "fuzz.jsonl", &error);
    if (!script) {
        if (error.empty() || error.size() > 600)
            __builtin_trap();
        return 0;
    }
    Input::Reset();
    script->worldToScreen = [](Vec3 w) -> std::optional<Vec2> {
        if (w.z > 0)
            return std::nullopt;
        return Vec2(w.x, w.y);
    };
    int frame = 0;
    for (; frame < 600 && !script->IsFinished(); ++frame) {
        Input::BeginFrame();
        if (!script->Feed(double(frame) / 60.0))
            break;
    }
    return 0;
}
