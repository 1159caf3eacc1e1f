#pragma once
// The engine's process-wide state, reset in one call: tests use it to start every case as a
// fresh process would, instead of resetting each service by hand.
//
// Order: what refers to others goes first. Tweens point at scene objects, so they die before
// the current scene is unset; the back end goes before the screen size falls back to the
// reference; the settings are read again last, from whatever data folder is set.

namespace Kelvara::ProcessState {

void ResetEngine();

}  // namespace Kelvara::ProcessState
