// The content files: after a first byte that picks the kind ('c' a catalogue file, any other a
// levels file; the seeds use 'l'), the input is a catalogue or a levels file read against the
// game's own catalogue. Bad content must give a message, never a crash.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/base/resources.h"
#include "game/assembly/feature_templates.h"
#include "game/assembly/game_content.h"
#include "game/assembly/scene_values.h"
#include "game/assembly/template_builders.h"
#include "game/assembly/ui_layout.h"
#include "game/data/catalogue.h"
#include "game/data/content_loader.h"

using namespace Kelvara;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<GameContent> game = [] {
        Log::SetQuiet(true);
        std::string error;
        auto content = LoadGameContent(Resources::AssetsRoot(), &error);
        if (!content)
            __builtin_trap();  // the game's own content must load
        return content;
    }();
    if (size == 0)
        return 0;
    const bool catalogue = data[0] == 'c';
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    const auto json = Json::Parse(text, "fuzz.json", &error);
    if (!json)
        return 0;
    if (catalogue) {
        auto cat = Catalogue::Load(*json, "catalogue.json", CurrentTemplateBuilders(), &error);
        if (cat && json->contains("scene"))
            SceneValues::Check((*json)["scene"]);
        if (!cat && error.empty())
            __builtin_trap();  // a refusal always says why
    } else {
        auto levels = LoadLevels(*json, "levels.json", *game->catalogue, &error);
        if (!levels && error.empty())
            __builtin_trap();
    }
    return 0;
}
