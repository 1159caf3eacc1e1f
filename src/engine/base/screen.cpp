/*
 * Answers size queries by asking the registered source on each call, so a resize shows up at once,
 * and falls back to a fixed size without one. The source must outlive its registration, since only
 * its pointer is kept.
 */
#include "engine/base/screen.h"

namespace Kelvara {

namespace {
const ScreenSource*& CurrentSource() {
    static const ScreenSource* source = nullptr;
    return source;
}
Screen::SafeInsets& CurrentInsets() {
    static Screen::SafeInsets insets;
    return insets;
}
}  // namespace

int Screen::Width() {
    const ScreenSource* s = CurrentSource();
    return s != nullptr ? s->ScreenWidth() : 1080;
}

int Screen::Height() {
    const ScreenSource* s = CurrentSource();
    return s != nullptr ? s->ScreenHeight() : 1920;
}

void Screen::SetSource(const ScreenSource* source) {
    CurrentSource() = source;
}

Screen::SafeInsets Screen::GetSafeInsets() {
    return CurrentInsets();
}

void Screen::SetSafeInsets(SafeInsets insets) {
    // Written as v > 0 so that NaN, which fails the comparison, becomes 0 too.
    auto clear = [](float v) { return v > 0 ? v : 0.0f; };
    CurrentInsets() = {clear(insets.left), clear(insets.top), clear(insets.right),
                       clear(insets.bottom)};
}

}  // namespace Kelvara
