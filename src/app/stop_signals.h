#pragma once
// SIGINT and SIGTERM end a run the way its limit would: the frame loop stops, the state and the
// event log are written, and the program exits with 128 + the signal's number.

namespace Kelvara::StopSignals {

// Installs the handlers (before the window library, which then leaves them alone).
void Install();
// The signal that asked the run to stop, or 0.
int Received();
// Forgets a received signal (tests run several games in one process).
void Reset();

}  // namespace Kelvara::StopSignals
