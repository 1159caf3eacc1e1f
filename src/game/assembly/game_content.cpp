/*
 * Reads the catalogue and then the level list from a folder, checks them, and hands out one shared
 * copy. A static slot holds that copy, the error text and a flag for whether loading was
 * attempted. A load is all or nothing: the first failure returns null and drops whatever was read
 * so far. The levels come last because LoadLevels needs the finished catalogue.
 */
#include "game/assembly/game_content.h"

#include "engine/base/resources.h"
#include "engine/scene/scene.h"
#include "game/assembly/character_templates.h"
#include "game/assembly/feature_templates.h"
#include "game/assembly/scene_values.h"
#include "game/assembly/template_builders.h"
#include "game/assembly/ui_layout.h"
#include "game/data/content_loader.h"

namespace Kelvara {

namespace {
struct Slot {
    bool tried = false;
    std::unique_ptr<GameContent> content;
    std::string error;
};
Slot& TheSlot() {
    static Slot slot;
    return slot;
}
}  // namespace

std::unique_ptr<GameContent> LoadGameContent(const std::filesystem::path& dir, std::string* error) {
    auto content = std::make_unique<GameContent>();
    // Messages show only the last folder name: for a folder game/assets they say
    // assets/catalogue.json.
    const std::string catalogueName = (dir.filename() / "catalogue.json").string();
    const std::string levelsName = (dir.filename() / "levels.json").string();
    std::string parseError;
    // The template builders come first: the catalogue names their templates.
    RegisterFeatureTemplates();
    RegisterUiTemplateBuilders();
    RegisterCharacterTemplates();
    auto catJson = Json::ReadFile(dir / "catalogue.json", &parseError);
    if (!catJson) {
        if (error)
            *error = "content: " + parseError;
        return nullptr;
    }
    content->catalogue = Catalogue::Load(*catJson, catalogueName, CurrentTemplateBuilders(), error);
    if (!content->catalogue)
        return nullptr;
    // The scene object is optional; without it, the code that builds the scene uses its own
    // defaults.
    if (auto it = catJson->find("scene"); it != catJson->end()) {
        if (std::string what = SceneValues::Check(*it); !what.empty()) {
            if (error)
                *error = "content: " + catalogueName + ": scene: " + what;
            return nullptr;
        }
        content->sceneValues = *it;
    }

    auto levelsJson = Json::ReadFile(dir / "levels.json", &parseError);
    if (!levelsJson) {
        if (error)
            *error = "content: " + parseError;
        return nullptr;
    }
    content->levels = LoadLevels(*levelsJson, levelsName, *content->catalogue, error);
    if (!content->levels)
        return nullptr;
    return content;
}

const GameContent* GetGameContent(std::string* error) {
    Slot& slot = TheSlot();
    if (!slot.tried) {
        // Set before the load, so a failure is remembered and the files are not read again.
        slot.tried = true;
        slot.content = LoadGameContent(Resources::AssetsRoot(), &slot.error);
    }
    if (!slot.content && error)
        *error = slot.error;
    return slot.content.get();
}

// Destroys the content held before, so pointers from earlier GetGameContent calls dangle. Passing
// null makes later calls fail instead of loading from the assets root.
void SetGameContentForTests(std::unique_ptr<GameContent> content) {
    Slot& slot = TheSlot();
    slot.tried = true;
    slot.error = content ? "" : "content: none loaded";
    slot.content = std::move(content);
}

}  // namespace Kelvara
