/*
 * Writes each light impact to the event log when that is open, then passes it to the current
 * device, if one is set.
 */
#include "engine/audio/haptics.h"

#include "engine/base/event_log.h"
#include "engine/base/log.h"

namespace Kelvara {

namespace {
std::unique_ptr<HapticDevice>& Device() {
    static std::unique_ptr<HapticDevice> device;
    return device;
}
// Not reset by SetDevice, so the message appears once per process even if a device is set and
// removed later.
bool saidNoDevice = false;
}  // namespace

void Haptics::LightImpact() {
    if (EventLog::IsOpen())
        EventLog::WritePlatform("haptic", {{"kind", "light"}});
    if (Device()) {
        Device()->PlayLightImpact();
        return;
    }
    if (!saidNoDevice) {
        saidNoDevice = true;
        Log::Write("haptics: no haptic device; haptics are silent");
    }
}

void Haptics::SetDevice(std::unique_ptr<HapticDevice> device) {
    Device() = std::move(device);
}

HapticDevice* Haptics::GetDevice() {
    return Device().get();
}

}  // namespace Kelvara
