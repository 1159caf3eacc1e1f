/*
 * Forwards size queries to the registered ScreenSource on every call, caching nothing; a source
 * must stay alive until it is replaced or cleared with nullptr.
 */
#include "engine/base/screen.h"

namespace Kelvara {

namespace {
const ScreenSource*& CurrentSource() {
    static const ScreenSource* source = nullptr;
    return source;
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

}  // namespace Kelvara
