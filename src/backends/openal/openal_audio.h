#pragma once
// Audio through OpenAL Soft (the desktop; Emscripten ships an OpenAL too).
//
// Implemented: [x] sources that play on creation  [x] volume  [x] looping  [x] no device: null

#include <memory>
#include <string>

#include "engine/audio/audio.h"

namespace Kelvara {

// OpenAL Soft's default device; nullptr (with the reason in *whyNot) when none opens.
std::unique_ptr<AudioDevice> CreateOpenAlAudioDevice(std::string* whyNot = nullptr);

}  // namespace Kelvara
