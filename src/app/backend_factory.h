#pragma once
// Makes the platform back end a run asks for: headless here, the window and the offscreen
// renderer from the desktop back end when this build has one.

#include <memory>
#include <string>

#include "app/options.h"
#include "engine/runtime/app.h"

namespace Kelvara {

// nullptr and `error` when that back end cannot be made.
std::unique_ptr<PlatformBackend> CreateBackend(const Options& options, std::string* error);

}  // namespace Kelvara
