#pragma once
// One run of the game for a parsed command line. Exit codes: 0 done, 1 the run could not be
// set up or its results not written, 2 a bad script.

#include <functional>

#include "app/options.h"

namespace Kelvara {

// What a caller inside the program adds to a run (the content check): a further end.
struct RunExtras {
    std::function<bool()> isDone;  // checked with the run's own limits every frame
};

int RunGame(const Options& options, const RunExtras& extras = {});

}  // namespace Kelvara
