// Lists of points and colours as the designer saves hold them, through the engine's reader:
// parse, read every item as a vector or a colour, and quote it in a message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/json.h"

using namespace Kelvara;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto json = Json::Parse(text, "fuzz.json", &error);
    Json::ParseSorted(text, "fuzz.json");
    if (!json) {
        if (error.size() > 400)
            __builtin_trap();  // messages quote a short piece of the input only
        return 0;
    }
    if (Json::Brief(*json).size() > 200)
        __builtin_trap();
    if (json->is_array()) {
        for (const Json::Value& item : *json) {
            Json::ToVec2(item);
            Json::ToVec3(item);
            Json::ToRgba(item);
            Json::ToInteger(item);
            Json::ToNumber(item, -1, 1);
            if (item.is_object())
                for (const auto& [key, value] : item.items())
                    Json::ToVec3(value);
        }
    }
    return 0;
}
