#pragma once
// The whole process back to a fresh start, game first (its shared state drops what it holds of
// the scene and the bus), then the engine. For tests; the game itself never needs it.

namespace Kelvara {

void ResetProcessForTests();

}  // namespace Kelvara
