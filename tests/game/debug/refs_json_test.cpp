/*
 * Checks that a single VisitRefs declaration drives both the remapping of references in a clone
 * and their JSON dump. A template holder points at its own children and at one object outside;
 * after instantiation the clone must point at its own children, yet still at the same outside
 * object, and its dump must name them.
 */
#include "game/debug/refs_json.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/scene.h"

namespace Kelvara {
namespace {

class Marker : public ComponentT<Marker> {};

// One declaration of its references serves both the clone and the dump.
class Holder : public ComponentT<Holder> {
public:
    SceneObject* part = nullptr;
    Marker* marker = nullptr;
    Transform* pivot = nullptr;
    std::vector<SceneObject*> list;
    SceneObject* outside = nullptr;  // points out of the tree: a clone keeps it
    // The strings become the JSON keys, and the expected dump lists them in this visiting order.
    void VisitRefs(RefVisitor& v) override {
        v("part", part);
        v("marker", marker);
        v("pivot", pivot);
        v("list", list);
        v("outside", outside);
    }
};

TEST(RefsJson, TheCloneAndTheDumpFollowTheSameDeclaration) {
    Scene scene;
    SceneObject& shared = scene.CreateObject("Shared");
    auto root = SceneObject::CreateTemplate("Item");
    SceneObject& part = root->CreateChild("Part");
    SceneObject& other = root->CreateChild("Other");
    Holder& h = root->AddComponent<Holder>();
    h.part = &part;
    h.marker = &other.AddComponent<Marker>();
    h.pivot = &part.GetTransform();
    h.list = {&part, &other};
    h.outside = &shared;

    SceneObject& clone = scene.Instantiate(*root);
    Holder& c = *clone.GetComponent<Holder>();
    EXPECT_EQ(c.part, clone.FindDescendant("Part"));
    EXPECT_EQ(c.marker, clone.FindDescendant("Other")->GetComponent<Marker>());
    EXPECT_EQ(c.pivot, &clone.FindDescendant("Part")->GetTransform());
    EXPECT_EQ(c.list[1], clone.FindDescendant("Other"));
    EXPECT_EQ(c.outside, &shared);

    // A null reference is dumped as null, not left out, while the Transform appears under its
    // object's name.
    c.marker = nullptr;
    const auto json = RefsToJson(c);
    EXPECT_EQ(json.dump(), R"({"part":"Part","marker":null,"pivot":"Part","list":["Part","Other"],)"
                           R"("outside":"Shared"})");
}

}  // namespace
}  // namespace Kelvara
