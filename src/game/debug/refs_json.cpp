/*
 * Collects a component's references by passing a visitor to its VisitRefs and writes them as one
 * JSON object.
 */
#include "game/debug/refs_json.h"

#include <vector>

#include "engine/scene/scene.h"

namespace Kelvara {

namespace {

using Json = nlohmann::ordered_json;

class DumpVisitor final : public RefVisitor {
public:
    Json result = Json::object();

    void VisitObject(const char* field, SceneObject*& obj) override {
        Put(field, obj != nullptr ? Json(obj->GetName()) : Json(nullptr));
    }
    void VisitComponent(const char* field, Component*& c) override {
        Put(field, c != nullptr ? Json(c->GetGameObject().GetName()) : Json(nullptr));
    }
    void VisitTransform(const char* field, Transform*& t) override {
        Put(field, t != nullptr ? Json(t->GetGameObject().GetName()) : Json(nullptr));
    }
    void BeginList(const char* field) override {
        // Only the pointer is kept, so the field name must stay alive until EndList.
        lists_.push_back(field);
        result[field] = Json::array();
    }
    void EndList() override { lists_.pop_back(); }

private:
    void Put(const char* field, Json value) {
        // Inside a list the element's own field name is ignored and the value joins the innermost
        // open list.
        if (!lists_.empty())
            result[lists_.back()].push_back(std::move(value));
        else
            result[field] = std::move(value);
    }
    std::vector<const char*> lists_;
};

}  // namespace

Json RefsToJson(Component& component) {
    DumpVisitor dump;
    component.VisitRefs(dump);
    // A member of a local is not moved by a plain return, so the explicit move avoids a deep copy.
    return std::move(dump.result);
}

}  // namespace Kelvara
