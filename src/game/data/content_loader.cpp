/*
 * Turns the parsed level list into Level and Step records, refusing the whole list at the first
 * fault. LoadLevels hands each list entry to ReadLevel, which fills the level's own fields, has
 * ReadStep check each step by itself, then walks the steps again to check their order against each
 * other and the level's flags. One Reader goes through all of them by reference, holding the
 * current place and the first message, while a false return unwinds the calls. Template names
 * become plain pointers into the Catalogue, so that must be fully built before the call and
 * outlive the records.
 */
#include "game/data/content_loader.h"

#include <initializer_list>
#include <map>
#include <optional>

#include "engine/scene/scene.h"
#include "game/data/catalogue.h"

namespace Kelvara {

namespace {

// Collects the first fault with its place; every reader below returns false once it has one.
class Reader {
public:
    // Keeps only a view of the source name, so that text must live as long as the Reader.
    Reader(std::string_view source) : source_(source) {}

    // Returns false in every case, so a caller can report and leave in one return statement. The
    // place is read at the moment of the call, so SetWhere has to run before the check it
    // describes. A later fault does not replace the first message.
    bool Fail(std::string_view what) {
        if (error_.empty()) {
            error_ = "content: " + std::string(source_);
            if (!where_.empty())
                error_ += ": " + where_;
            error_ += ": ";
            error_ += what;
        }
        return false;
    }
    bool Field(const Json::Value&, const char* key, std::string_view what) {
        return Fail(std::string("\"") + key + "\": " + std::string(what));
    }
    // The place stays in force until the next call, so code that goes from a step back to its
    // level must set it again.
    void SetWhere(std::string where) { where_ = std::move(where); }
    const std::string& Error() const { return error_; }

    // Refuses keys outside the list. Without this a misspelled optional key would pass unnoticed
    // and its field would quietly keep the default.
    bool CheckKeys(const Json::Value& obj, std::initializer_list<const char*> known) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            for (const char* k : known)
                ok = ok || it.key() == k;
            if (!ok)
                return Fail("unknown field \"" + Json::Clip(it.key()) + "\"");
        }
        return true;
    }
    // The fallback decides whether the key is required: with nullopt a missing key is a fault,
    // otherwise the fallback is written to out.
    bool Int(const Json::Value& obj, const char* key, int& out, std::optional<int> fallback) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (!fallback)
                return Field(obj, key, "is missing");
            out = *fallback;
            return true;
        }
        // Read as 64 bits first, so that a value such as 3000000000 is reported here instead of
        // being changed by the narrowing to int.
        const std::optional<int64_t> i = Json::ToInteger(*it);
        if (!i || *i < INT32_MIN || *i > INT32_MAX)
            return Field(obj, key, "is not a 32-bit integer");
        out = int(*i);
        return true;
    }
    // An absent key succeeds and leaves out untouched, so the default in the record stands. Only a
    // value that is present is held to min and max.
    bool Float(const Json::Value& obj, const char* key, float& out, double min, double max) {
        auto it = obj.find(key);
        if (it == obj.end())
            return true;
        const std::optional<double> d = Json::ToNumber(*it, min, max);
        if (!d)
            return Field(
                obj, key,
                "is not a number from " + Json::FormatFloat(min) + " to " + Json::FormatFloat(max));
        out = float(*d);
        return true;
    }
    bool Bool(const Json::Value& obj, const char* key, bool& out) {
        auto it = obj.find(key);
        if (it == obj.end())
            return Field(obj, key, "is missing");
        if (!it->is_boolean())
            return Field(obj, key, "is not true or false");
        out = it->get<bool>();
        return true;
    }
    // Only presence and type are checked. An empty text passes even when the key is required, and
    // an absent optional key leaves out as it was.
    bool String(const Json::Value& obj, const char* key, std::string& out, bool required) {
        auto it = obj.find(key);
        if (it == obj.end())
            return required ? Field(obj, key, "is missing") : true;
        if (!it->is_string())
            return Field(obj, key, "is not a string");
        out = it->get<std::string>();
        return true;
    }
    // An optional template reference of the given kind; empty or absent is none.
    bool Template(const Json::Value& obj, const char* key, const Catalogue& cat,
                  std::string_view kind, const SceneObject*& out, std::string& name) {
        // Both outputs are cleared first, so an absent or null key succeeds with a null pointer. A
        // caller that cannot do without the template has to test the pointer itself.
        out = nullptr;
        name.clear();
        auto it = obj.find(key);
        if (it == obj.end() || it->is_null())
            return true;
        if (!it->is_string())
            return Field(obj, key, "is not a template name");
        name = it->get<std::string>();
        const Catalogue::Entry* e = cat.FindEntry(name);
        if (e == nullptr)
            return Field(obj, key, "no template named \"" + Json::Clip(name) + "\"");
        // Every template is held as a plain SceneObject pointer, which says nothing of its kind,
        // so a contour named where a face view belongs has to be caught here.
        if (e->kind != kind)
            return Field(
                obj, key,
                "\"" + name + "\" is a " + e->kind + " template, not a " + std::string(kind));
        out = e->root.get();
        return true;
    }

private:
    std::string_view source_;
    std::string where_;
    std::string error_;
};

// Normal play offers the correct choice and two decoys from the places 0..count-2.
bool HasTwoDecoys(int count, int target) {
    // The last place is left out of the pool, and so is the target if it lies in the pool. With
    // count 3, target 2 leaves places 0 and 1 and passes, but target 1 leaves only place 0 and
    // fails. With count 4 any target from 0 to 3 passes.
    int pool = count - 1;
    if (target >= 0 && target <= count - 2)
        --pool;
    return pool >= 2;
}

// Which step may follow which: the step change plays box, sculpting, painting, features.
constexpr const char* kPlayableOrder =
    "a level plays an optional fromBoxToSphere step, one sculpting step, one painting step, "
    "then its placeItems steps";

// No case accepts fromBoxToSphere as the later step, so it can only open a level. Only placeItems
// may follow itself.
bool CanFollow(StepType before, StepType after) {
    switch (before) {
        case StepType::fromBoxToSphere:
            return after == StepType::sculpting;
        case StepType::sculpting:
            return after == StepType::painting;
        case StepType::painting:
        case StepType::placeItems:
            return after == StepType::placeItems;
    }
    return false;
}

// The face view stage each step plays on: the box step rounds a box view's spherify, the
// sculpting step bends a sculpt view's lattice, the painting step sprays a paint view.
const char* ViewStageFor(StepType type) {
    switch (type) {
        case StepType::fromBoxToSphere:
            return "box";
        case StepType::sculpting:
            return "sculpt";
        // A placeItems step would land here too, but ReadLevel moves past those before it asks for
        // a stage.
        default:
            return "paint";
    }
}

// Checks what can be judged from one step alone; order and view stage need the neighbouring steps
// or the level and wait for ReadLevel. On false the step may be partly filled.
bool ReadStep(Reader& r, const Json::Value& j, size_t position, const Catalogue& cat, Step& s) {
    if (!j.is_object())
        return r.Fail("not an object");
    if (!r.CheckKeys(j, {"index", "type", "facePrefab", "hintText", "faceContour", "placeAbleType",
                         "targetIndex", "chooseIndex", "score", "paintFillAmount", "browsIndex"}))
        return false;
    if (!r.Int(j, "index", s.index, std::nullopt))
        return false;
    // Upholds the rule that a step's index equals its position. A step with index 3 found at
    // position 2 stops the load, which catches steps moved without renumbering.
    if (s.index != static_cast<int>(position))
        return r.Field(j, "index",
                       "is " + std::to_string(s.index) + " but the step is at position " +
                           std::to_string(position));
    std::string typeName;
    if (!r.String(j, "type", typeName, true))
        return false;
    auto type = StepTypeFromName(typeName);
    if (!type)
        return r.Field(j, "type", "unknown step type \"" + Json::Clip(typeName) + "\"");
    s.type = *type;
    // These fields are read for every step type, and the chain stops at the first fault. The
    // checks below rely on the defaults set here, such as 0 for an absent targetIndex or
    // browsIndex.
    if (!r.Template(j, "facePrefab", cat, "faceView", s.facePrefab, s.facePrefabName) ||
        !r.Template(j, "faceContour", cat, "contour", s.faceContour, s.faceContourName) ||
        !r.String(j, "hintText", s.hintText, false) || !r.Int(j, "targetIndex", s.targetIndex, 0) ||
        !r.Int(j, "chooseIndex", s.chooseIndex, 0) || !r.Int(j, "browsIndex", s.browsIndex, 0) ||
        !r.Float(j, "score", s.score, 0, 1) ||
        !r.Float(j, "paintFillAmount", s.paintFillAmount, 0, 1))
        return false;

    if (s.type == StepType::placeItems) {
        std::string kindName;
        if (!r.String(j, "placeAbleType", kindName, true))
            return false;
        auto kind = PlaceableTypeFromName(kindName);
        if (!kind)
            return r.Field(j, "placeAbleType", "unknown feature \"" + Json::Clip(kindName) + "\"");
        s.placeAbleType = *kind;
        // Every feature name that PlaceableTypeFromName accepts needs a list in the catalogue, so
        // a new feature has to be added to both.
        const auto& list = *cat.FindPlaceableList(kindName);
        const int count = static_cast<int>(list.size());
        // Must come before the brows check, which uses targetIndex to index the list.
        if (s.targetIndex < 0 || s.targetIndex >= count)
            return r.Field(j, "targetIndex",
                           std::to_string(s.targetIndex) + " is outside the " +
                               std::to_string(count) + " " + kindName + " templates");
        if (!HasTwoDecoys(count, s.targetIndex))
            return r.Field(j, "targetIndex",
                           "the " + kindName + " list is too short for two decoys");
        // The value -1 skips the brows check. With 3 brows, 0 to 2 are accepted. An absent
        // browsIndex counts as 0, so eyes without brows need an explicit -1.
        if (s.placeAbleType == PlaceableType::eyes && s.browsIndex != -1) {
            // The brow count is on the catalogue entry, not the tree, so the entry is found
            // through the tree's object name; the two names must agree.
            const Catalogue::Entry* e = cat.FindEntry(list[size_t(s.targetIndex)]->GetName());
            if (s.browsIndex < 0 || s.browsIndex >= e->brows)
                return r.Field(j, "browsIndex",
                               std::to_string(s.browsIndex) + " is not -1 or one of the " +
                                   std::to_string(e->brows) + " brows of \"" + e->name + "\"");
        }
    } else if (j.contains("placeAbleType")) {
        // Refused even when the value is null, because contains looks only for the key.
        return r.Field(j, "placeAbleType", "only a placeItems step places a feature");
    }
    // For a painting step targetIndex picks a colour button, under the same range and decoy rules
    // as a feature.
    if (s.type == StepType::painting) {
        const int count = static_cast<int>(cat.prefabs.painColorButtonPrefabs.size());
        if (s.targetIndex < 0 || s.targetIndex >= count)
            return r.Field(j, "targetIndex",
                           std::to_string(s.targetIndex) + " is outside the " +
                               std::to_string(count) + " colour buttons");
        if (!HasTwoDecoys(count, s.targetIndex))
            return r.Field(j, "targetIndex", "the colour list is too short for two decoys");
    }
    // Template accepts a missing outline, so the need for one is enforced here.
    if (s.type == StepType::sculpting && s.faceContour == nullptr)
        return r.Field(j, "faceContour", "a sculpting step needs its outline");
    return true;
}

// Runs in two passes: first the fields and each step alone, then the sequence. A failed level may
// be left half filled; LoadLevels then drops the whole list.
bool ReadLevel(Reader& r, const Json::Value& j, size_t slot, const Catalogue& cat, Level& lv) {
    const std::string where = "level " + std::to_string(slot);
    r.SetWhere(where);
    if (!j.is_object())
        return r.Fail("not an object");
    if (!r.CheckKeys(j, {"id", "levelTaskSprite", "haveNose", "haveEars", "isCelebrity",
                         "celebChar", "emotionType", "steps"}))
        return false;
    std::string emotion;
    if (!r.Int(j, "id", lv.id, std::nullopt) ||
        !r.String(j, "levelTaskSprite", lv.levelTaskSprite, false) ||
        !r.Bool(j, "haveNose", lv.haveNose) || !r.Bool(j, "haveEars", lv.haveEars) ||
        !r.Bool(j, "isCelebrity", lv.isCelebrity) ||
        !r.Template(j, "celebChar", cat, "celebCharacter", lv.celebChar, lv.celebCharName) ||
        !r.String(j, "emotionType", emotion, true))
        return false;
    auto e = EmotionTypeFromName(emotion);
    if (!e)
        return r.Field(j, "emotionType", "unknown emotion \"" + Json::Clip(emotion) + "\"");
    lv.emotionType = *e;
    // Checked in one direction only: a level that is not a celebrity level may still name a
    // character.
    if (lv.isCelebrity && lv.celebChar == nullptr)
        return r.Field(j, "celebChar", "a celebrity level needs its character");

    auto steps = j.find("steps");
    if (steps == j.end() || !steps->is_array() || steps->empty())
        return r.Field(j, "steps", "is missing or empty");
    lv.steps.resize(steps->size());
    for (size_t i = 0; i < steps->size(); ++i) {
        r.SetWhere(where + ": step " + std::to_string(i));
        if (!ReadStep(r, (*steps)[i], i, cat, lv.steps[i]))
            return false;
    }

    // The shape the step flow plays: an optional box step first, then one sculpting step and
    // one painting step, each on a face view of its own stage, then the feature steps. The
    // step change hands the head on along exactly that road; any other order would leave the
    // player on a step that never offers its step-done button.
    bool inFeatures = false, hasNose = false, hasEars = false;
    // For example, sculpting, painting, placeItems, placeItems passes, while sculpting followed by
    // placeItems fails at step 1.
    for (size_t i = 0; i < lv.steps.size(); ++i) {
        const Step& s = lv.steps[i];
        r.SetWhere(where + ": step " + std::to_string(i));
        // The first step has no predecessor for CanFollow to judge, so its type is tested
        // separately.
        if (i == 0 && s.type != StepType::fromBoxToSphere && s.type != StepType::sculpting)
            return r.Fail("\"type\": the first step must be fromBoxToSphere or sculpting");
        if (i > 0 && !CanFollow(lv.steps[i - 1].type, s.type))
            return r.Fail(
                "\"type\": a " + std::string(StepTypeName(s.type)) + " step cannot follow a " +
                std::string(StepTypeName(lv.steps[i - 1].type)) + " step; " + kPlayableOrder);
        // Feature steps skip the face view checks below, so they may go without a view.
        if (s.type == StepType::placeItems) {
            inFeatures = true;
            hasNose = hasNose || s.placeAbleType == PlaceableType::nose;
            hasEars = hasEars || s.placeAbleType == PlaceableType::ears;
            continue;
        }
        if (s.facePrefab == nullptr)
            return r.Fail("\"facePrefab\": every step before the features needs a face view");
        const Catalogue::Entry* view = cat.FindEntry(s.facePrefabName);
        const char* stage = ViewStageFor(s.type);
        if (view != nullptr && view->stage != stage)
            return r.Fail("\"facePrefab\": \"" + Json::Clip(s.facePrefabName) + "\" is a " +
                          view->stage + " view; a " + std::string(StepTypeName(s.type)) +
                          " step needs a " + stage + " view");
    }
    r.SetWhere(where);
    // Having seen one feature step is enough: CanFollow lets nothing but placeItems come after it,
    // so the last step is then one as well.
    if (!inFeatures)
        return r.Fail("\"steps\": the last step must be a placeItems step");
    // The flag must agree both ways: a nose step without the flag fails just as the flag without a
    // nose step does.
    if (lv.haveNose != hasNose)
        return r.Fail(std::string("\"haveNose\": is ") + (lv.haveNose ? "true" : "false") +
                      " but the level " + (hasNose ? "has" : "has no") + " nose step");
    if (lv.haveEars != hasEars)
        return r.Fail(std::string("\"haveEars\": is ") + (lv.haveEars ? "true" : "false") +
                      " but the level " + (hasEars ? "has" : "has no") + " ears step");
    return true;
}

}  // namespace

std::unique_ptr<Levels> LoadLevels(const Json::Value& json, std::string_view source,
                                   const Catalogue& catalogue, std::string* error) {
    Reader r(source);
    // Every exit goes through here. The message is copied out only on failure, and a null error
    // pointer is allowed.
    auto done = [&](std::unique_ptr<Levels> result) {
        if (!result && error)
            *error = r.Error();
        return result;
    };
    // The comma runs Fail for its message, drops its false, and returns the null result of done.
    if (!json.is_object())
        return r.Fail("the top level is not an object"), done(nullptr);
    auto list = json.find("levels");
    if (list == json.end() || !list->is_array())
        return r.Fail("\"levels\" is missing or not a list"), done(nullptr);
    // More levels than slots are allowed, and the extra ones are loaded and checked like the rest.
    if (list->size() < size_t(Levels::kSlotCount))
        return r.Fail("\"levels\" holds " + std::to_string(list->size()) + " levels, " +
                      std::to_string(Levels::kSlotCount) + " slots are played"),
               done(nullptr);
    auto levels = std::make_unique<Levels>();
    levels->levels.resize(list->size());
    // A level's id names its sculpting targets: two levels of one id would share them.
    std::map<int, size_t> slotOfId;
    for (size_t i = 0; i < list->size(); ++i) {
        Level& level = levels->levels[i];
        if (!ReadLevel(r, (*list)[i], i, catalogue, level))
            return done(nullptr);
        // On a repeated id emplace keeps the earlier entry, so the message can name the first
        // holder: if slots 2 and 7 share an id, the fault is reported at level 7 and points to
        // level 2.
        const auto [seen, fresh] = slotOfId.emplace(level.id, i);
        if (!fresh) {
            r.SetWhere("level " + std::to_string(i));
            r.Fail("\"id\": " + std::to_string(level.id) + " is also the id of level " +
                   std::to_string(seen->second) + "; each level needs an id of its own");
            return done(nullptr);
        }
    }
    return done(std::move(levels));
}

}  // namespace Kelvara
