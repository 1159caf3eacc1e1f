#include "engine/audio/haptics.h"

#include "engine/base/event_log.h"

namespace Kelvara {

namespace {
std::unique_ptr<HapticDevice>& Device() {
    static std::unique_ptr<HapticDevice> device;
    return device;
}
}  // namespace

void Haptics::LightImpact() {
    if (EventLog::IsOpen())
        EventLog::WritePlatform("haptic", {{"kind", "light"}});
    // Without a device (a desktop, a headless run) the impact is only on the event log: no
    // vibration motor is the normal case there, nothing to report.
    if (Device())
        Device()->PlayLightImpact();
}

void Haptics::SetDevice(std::unique_ptr<HapticDevice> device) {
    Device() = std::move(device);
}

HapticDevice* Haptics::GetDevice() {
    return Device().get();
}

}  // namespace Kelvara
