#include "game/state/event_system.h"

namespace Kelvara {

EventSystem& EventSystem::Instance() {
    // Intentionally leaked: handlers may still unsubscribe from static destructors at exit.
    static EventSystem* instance = new EventSystem();
    return *instance;
}

}  // namespace Kelvara
