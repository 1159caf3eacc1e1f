/*
 * Puts the process-wide services back to a starting condition through one fixed sequence of static
 * calls, keeping no state of its own.
 */
#include "engine/runtime/process_state.h"

#include "engine/base/clock.h"
#include "engine/base/input.h"
#include "engine/base/screen.h"
#include "engine/base/settings.h"
#include "engine/runtime/internal/app_state.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"

namespace Kelvara {

void ProcessState::ResetEngine() {
    Tweens::Init();
    Tweens::KillAll();
    // Only unsets the pointer; the scene itself is neither torn down nor freed here.
    Scene::SetCurrent(nullptr);
    AppState::ResetForTests();
    Input::Reset();
    UiInput::Reset();
    UiScreen::SetSize(1080, 1920);
    Screen::SetSafeInsets({});
    Time::Reset();
    Settings::ReloadForTests();
}

}  // namespace Kelvara
