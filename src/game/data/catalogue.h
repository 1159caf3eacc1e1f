#pragma once
// The catalogue of templates: every template tree of the game by name, built from
// assets/catalogue.json by the builder registered for its "kind", and the PrefabsSO fields that
// name them.
//
//   {"templates":[{"name":"Eyes0","kind":"eyes","brows":3,...}, ...],
//    "prefabs":{"sprayPrefab":"Spray","eyesPrefabs":["Eyes0","Eyes1",...], ...}}
//
// Ownership: the catalogue owns the template trees; PrefabsSO and the level records point into
// it, so it must outlive them (the scene assembly keeps both for the scene's life).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/json.h"
#include "engine/scene/scene.h"
#include "game/data/prefabs.h"

namespace Kelvara {

class SceneObject;

// Fills a fresh template root from its catalogue entry. Returns false with `error` set (what is
// wrong, without the file name) for an entry it cannot build.
using TemplateBuilder =
    std::function<bool(SceneObject& root, const Json::Value& entry, std::string& error)>;
using TemplateBuilders = std::map<std::string, TemplateBuilder, std::less<>>;

class Catalogue {
public:
    struct Entry {
        std::string name;
        std::string kind;
        int brows = 0;      // brows variants of an eyes template
        std::string stage;  // a face view's "stage" (box, sculpt, paint)
        std::unique_ptr<SceneObject> root;
    };

    // Builds every template and the prefab fields. On failure returns nullptr and sets `error`
    // to "content: <source>: <where>: <what>".
    static std::unique_ptr<Catalogue> Load(const Json::Value& json, std::string_view source,
                                           const TemplateBuilders& builders, std::string* error);

    const SceneObject* Find(std::string_view name) const;
    const Entry* FindEntry(std::string_view name) const;
    const std::vector<std::unique_ptr<Entry>>& GetEntries() const { return entries_; }
    // The catalogue list of templates of a feature kind name ("eyes", ...), or null.
    const std::vector<const SceneObject*>* FindPlaceableList(std::string_view kind) const;

    PrefabsSO prefabs;

private:
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace Kelvara
