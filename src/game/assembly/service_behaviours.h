#pragma once
// The scene's service behaviours: the sound manager with its four sound templates, the
// vibration manager and the analytics reporter.

namespace Kelvara {

class Scene;

void AddServiceBehaviours(Scene& scene);

}  // namespace Kelvara
