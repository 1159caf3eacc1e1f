/*
 * Turns the parsed catalogue JSON into named template trees, then into the prefab fields that
 * point at them. Load works in two passes: it first builds one entry per template, refusing
 * repeated names and unknown kinds, then resolves the names under "prefabs" against the finished
 * entries and checks the numbers those templates carry. The helpers write a bare description of
 * the fault, and Load adds the source and the place. The first fault ends the load, so the caller
 * gets either a complete catalogue or null.
 */
#include "game/data/catalogue.h"

#include "engine/scene/scene.h"

namespace Kelvara {

namespace {

// Joins the parts with ": " and leaves out an empty place. Source "a.json", place "template 3" and
// fault "not an object" give "content: a.json: template 3: not an object"; without a place the
// middle part and its separator disappear.
std::string Where(std::string_view source, std::string_view where, std::string_view what) {
    std::string s = "content: ";
    s += source;
    if (!where.empty()) {
        s += ": ";
        s += where;
    }
    s += ": ";
    s += what;
    return s;
}

// The template a prefab slot names, which must be of the slot's kind: a face view in the spray's
// slot would be built as a spray.
const SceneObject* ResolveName(const Catalogue& cat, const Json::Value& name, const char* kind,
                               std::string& what) {
    // A value that is not a string takes the same path as an unknown name, so get<std::string> is
    // not called on another JSON type.
    const Catalogue::Entry* e = name.is_string() ? cat.FindEntry(name.get<std::string>()) : nullptr;
    if (e == nullptr) {
        what = "no template named " + Json::Brief(name);
        return nullptr;
    }
    if (e->kind != kind) {
        what = "\"" + Json::Clip(e->name) + "\" is a " + e->kind + " template, not a " + kind;
        return nullptr;
    }
    return e->root.get();
}

// Resolves a required single slot. ResolveName describes only the template, so its text is
// prefixed with the field name here before it goes up to Load.
bool ResolveOne(const Catalogue& cat, const Json::Value& prefabs, const char* field,
                const char* kind, const SceneObject*& out, std::string& what) {
    auto it = prefabs.find(field);
    if (it == prefabs.end() || !it->is_string()) {
        what = std::string("prefabs: \"") + field + "\" is missing or not a template name";
        return false;
    }
    out = ResolveName(cat, *it, kind, what);
    if (out == nullptr) {
        what = std::string("prefabs: \"") + field + "\": " + what;
        return false;
    }
    return true;
}

// Resolves a required, non-empty list and keeps its order: entry i of the JSON becomes element i
// of out. CheckPlaces and the targetIndex of a level step both count on that. A bad entry leaves
// out partly filled, which does no harm because Load then drops the whole catalogue.
bool ResolveList(const Catalogue& cat, const Json::Value& prefabs, const char* field,
                 const char* kind, std::vector<const SceneObject*>& out, std::string& what) {
    auto it = prefabs.find(field);
    if (it == prefabs.end() || !it->is_array() || it->empty()) {
        what = std::string("prefabs: \"") + field + "\" is missing or not a list of templates";
        return false;
    }
    out.clear();
    for (size_t i = 0; i < it->size(); ++i) {
        const SceneObject* t = ResolveName(cat, (*it)[i], kind, what);
        if (t == nullptr) {
            what =
                std::string("prefabs: \"") + field + "\" entry " + std::to_string(i) + ": " + what;
            return false;
        }
        out.push_back(t);
    }
    return true;
}

// The row is built from a list's places and scored by the number the template carries: a
// template whose number is not its place would score the wrong choice as right.
bool CheckPlaces(const Json::Value& templates, const Json::Value& prefabs, const char* field,
                 const char* key, std::string& what) {
    // Indexing a const JSON object needs the key to exist, so this must run after ResolveList has
    // accepted the same field.
    const Json::Value& list = prefabs[field];
    for (size_t i = 0; i < list.size(); ++i) {
        for (const Json::Value& t : templates) {
            if (!t.is_object() || t.value("name", Json::Value()) != list[i])
                continue;
            auto number = t.find(key);
            const std::optional<int64_t> n =
                number != t.end() ? Json::ToInteger(*number) : std::nullopt;
            // Entry 2 of eyesPrefabs must name a template whose "index" is 2; a missing or
            // non-integer number fails as well. Listing one template twice therefore fails too,
            // since its single number cannot equal both places.
            if (n && *n == int64_t(i))
                break;
            what = std::string("prefabs: \"") + field + "\" entry " + std::to_string(i) + ": \"" +
                   Json::Clip(list[i].get<std::string>()) + "\" has \"" + key + "\" " +
                   (number != t.end() ? Json::Brief(*number) : std::string("missing")) +
                   ", not its place " + std::to_string(i);
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<Catalogue> Catalogue::Load(const Json::Value& json, std::string_view source,
                                           const TemplateBuilders& builders, std::string* error) {
    // Returning nullptr from here lets each check below report and leave in one statement. A null
    // error pointer is accepted, and then the text is dropped.
    auto fail = [&](std::string_view where, std::string_view what) {
        if (error)
            *error = Where(source, where, what);
        return nullptr;
    };
    if (!json.is_object())
        return fail("", "the top level is not an object");
    auto templates = json.find("templates");
    if (templates == json.end() || !templates->is_array())
        return fail("", "\"templates\" is missing or not a list");

    auto cat = std::make_unique<Catalogue>();
    for (size_t i = 0; i < templates->size(); ++i) {
        const Json::Value& t = (*templates)[i];
        std::string where = "template " + std::to_string(i);
        if (!t.is_object())
            return fail(where, "not an object");
        auto name = t.find("name");
        auto kind = t.find("kind");
        if (name == t.end() || !name->is_string() || name->get<std::string>().empty())
            return fail(where, "\"name\" is missing or empty");
        where += " (" + Json::Clip(name->get<std::string>()) + ")";
        if (kind == t.end() || !kind->is_string())
            return fail(where, "\"kind\" is missing");
        // References go by name and FindEntry stops at the first match, so a second template with
        // the same name could never be reached.
        if (cat->FindEntry(name->get<std::string>()) != nullptr)
            return fail(where, "a second template with this name");
        auto builder = builders.find(kind->get<std::string>());
        if (builder == builders.end())
            return fail(where, "unknown kind \"" + Json::Clip(kind->get<std::string>()) + "\"");

        // Entries live on the heap behind unique_ptr, so the Entry and root pointers handed out
        // stay valid while entries_ grows.
        auto entry = std::make_unique<Entry>();
        entry->name = name->get<std::string>();
        entry->kind = kind->get<std::string>();
        // Optional; without it the count stays 0. The level reader uses it as the exclusive upper
        // bound of a step's browsIndex.
        if (auto b = t.find("brows"); b != t.end()) {
            const std::optional<int64_t> n = Json::ToInteger(*b);
            if (!n || *n < 0 || *n > 16)
                return fail(where, "\"brows\" is not a count 0..16");
            entry->brows = int(*n);
        }
        if (auto st = t.find("stage"); st != t.end() && st->is_string())
            entry->stage = st->get<std::string>();
        // The root gets the entry's own name because the level reader goes from a listed root back
        // to its Entry through that name.
        entry->root = SceneObject::CreateTemplate(entry->name);
        std::string what;
        // The entry joins the catalogue after its builder succeeds, so a half-built tree is freed
        // with the local entry.
        if (!builder->second(*entry->root, t, what))
            return fail(where, what);
        cat->entries_.push_back(std::move(entry));
    }

    auto prefabs = json.find("prefabs");
    if (prefabs == json.end() || !prefabs->is_object())
        return fail("", "\"prefabs\" is missing or not an object");
    PrefabsSO& p = cat->prefabs;
    std::string what;
    // The && chain stops at the first fault, so what describes that one. The order matters: each
    // CheckPlaces call indexes a field that a ResolveList above it has already proved to be a list
    // of known template names.
    bool ok =
        ResolveOne(*cat, *prefabs, "sprayPrefab", "spray", p.sprayPrefab, what) &&
        ResolveList(*cat, *prefabs, "eyesPrefabs", "eyes", p.eyesPrefabs, what) &&
        ResolveList(*cat, *prefabs, "nosesPrefabs", "nose", p.nosesPrefabs, what) &&
        ResolveList(*cat, *prefabs, "mouthesPrefabs", "mouth", p.mouthesPrefabs, what) &&
        ResolveOne(*cat, *prefabs, "flyingCoinPrefab", "flyingCoin", p.flyingCoinPrefab, what) &&
        ResolveList(*cat, *prefabs, "painColorButtonPrefabs", "paintColorButton",
                    p.painColorButtonPrefabs, what) &&
        ResolveOne(*cat, *prefabs, "characterPrefab", "character", p.characterPrefab, what) &&
        ResolveOne(*cat, *prefabs, "tappingHandPrefab", "tappingHand", p.tappingHandPrefab, what) &&
        ResolveList(*cat, *prefabs, "earsPrefabs", "ears", p.earsPrefabs, what) &&
        CheckPlaces(*templates, *prefabs, "eyesPrefabs", "index", what) &&
        CheckPlaces(*templates, *prefabs, "nosesPrefabs", "index", what) &&
        CheckPlaces(*templates, *prefabs, "mouthesPrefabs", "index", what) &&
        CheckPlaces(*templates, *prefabs, "earsPrefabs", "index", what) &&
        CheckPlaces(*templates, *prefabs, "painColorButtonPrefabs", "buttonIndex", what);
    if (!ok)
        return fail("", what);
    return cat;
}

// Linear search for an exact, case-sensitive match; null when there is none. Load also calls it on
// the partly built catalogue to detect repeated names.
const Catalogue::Entry* Catalogue::FindEntry(std::string_view name) const {
    for (const auto& e : entries_)
        if (e->name == name)
            return e.get();
    return nullptr;
}

const SceneObject* Catalogue::Find(std::string_view name) const {
    const Entry* e = FindEntry(name);
    return e ? e->root.get() : nullptr;
}

// The names here match the kinds Load demands for the same lists. The pointer refers to a member
// of this catalogue, so it is valid only as long as the catalogue is.
const std::vector<const SceneObject*>* Catalogue::FindPlaceableList(std::string_view kind) const {
    if (kind == "eyes")
        return &prefabs.eyesPrefabs;
    if (kind == "nose")
        return &prefabs.nosesPrefabs;
    if (kind == "mouth")
        return &prefabs.mouthesPrefabs;
    if (kind == "ears")
        return &prefabs.earsPrefabs;
    return nullptr;
}

}  // namespace Kelvara
