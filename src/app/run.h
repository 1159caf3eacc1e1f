#pragma once
// One run of the game for a parsed command line. Exit codes: 0 done, 1 the run could not be
// set up or its results not written, 2 a bad script.

#include "app/options.h"

namespace Kelvara {

int RunGame(const Options& options);

}  // namespace Kelvara
