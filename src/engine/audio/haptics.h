#pragma once
// Haptic feedback.
//
// Implemented: [x] light impact  [x] SDL rumble where a device has one (desktop)
//              [x] silent fallback, said once on the log
//
// Every haptic is an event log line {"platform":"haptic","kind":"light"}, device or not.

#include <memory>
#include <string_view>

namespace Kelvara {

class HapticDevice {
public:
    virtual ~HapticDevice() = default;
    virtual std::string_view GetName() const = 0;
    // A short, soft pulse. False when the device refused it.
    virtual bool PlayLightImpact() = 0;
};

namespace Haptics {
void LightImpact();
// nullptr: no device (the default).
void SetDevice(std::unique_ptr<HapticDevice> device);
HapticDevice* GetDevice();
}  // namespace Haptics

}  // namespace Kelvara
