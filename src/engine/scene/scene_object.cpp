/*
 * Builds the tree of scene objects and runs the lifecycle hooks of their components. Each object
 * owns its components and child objects, while the transforms hold a parallel tree of raw pointers
 * that has to change in step with it. Awake and OnEnable run here only for an object that is in a
 * scene, not destroyed and active up to its root; otherwise only the state is recorded. Cloning
 * copies a whole tree first and redirects references in a second pass.
 */
#include <algorithm>

#include "engine/base/assert.h"
#include "engine/scene/scene.h"

namespace Kelvara {

Transform& Component::GetTransform() const {
    return owner_->GetTransform();
}

// The flag is stored even when the object is outside a scene or inactive; the hooks are then
// skipped. hooksEnabled_ records whether OnEnable has run without a matching OnDisable, so the two
// stay paired.
void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    Scene::NoteStructureChanged();
    SceneObject& obj = GetGameObject();
    if (obj.GetScene() == nullptr || obj.IsDestroyed() || !obj.IsActiveInHierarchy())
        return;
    if (enabled) {
        if (!awoken_) {
            // Set before the call, so that a SetEnabled made from inside Awake cannot run Awake a
            // second time.
            awoken_ = true;
            Awake();
        }
        // Awake may itself have called SetEnabled. If it disabled the behaviour, OnEnable must not
        // run; if it toggled off and on again, the nested call has already run it.
        if (enabled_ && !hooksEnabled_) {
            hooksEnabled_ = true;
            OnEnable();
        }
    } else if (hooksEnabled_) {
        hooksEnabled_ = false;
        OnDisable();
    }
}

bool Behaviour::IsActiveAndEnabled() const {
    const SceneObject& obj = GetGameObject();
    return enabled_ && obj.GetScene() != nullptr && !obj.IsDestroyed() && obj.IsActiveInHierarchy();
}

SceneObject::SceneObject(std::string name) : name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

std::unique_ptr<SceneObject> SceneObject::CreateTemplate(std::string name) {
    return std::make_unique<SceneObject>(std::move(name));
}

void SceneObject::SetLayer(int layer) {
    KELVARA_ASSERT(layer >= 0 && layer < Layers::kCount, "layer out of range");
    layer_ = layer;
}

void SceneObject::SetLayerRecursively(int layer) {
    SetLayer(layer);
    for (auto& child : children_)
        child->SetLayerRecursively(layer);
}

// An object's own flag is not enough: with activeSelf_ true under a parent whose flag is false,
// the result is false.
bool SceneObject::IsActiveInHierarchy() const {
    for (const Transform* t = &transform_; t != nullptr; t = t->GetParent())
        if (!t->GetGameObject().activeSelf_)
            return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    Scene::NoteStructureChanged();
    if (scene_ != nullptr && !destroyed_)
        scene_->OnActivationChanged(*this);
}

// Takes ownership and sets owner_ before any hook runs, so Awake can already reach its object.
// Awake runs even for a disabled behaviour; OnEnable needs enabled_ as well.
void SceneObject::AttachComponent(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    Scene::NoteStructureChanged();
    if (scene_ == nullptr || destroyed_ || !IsActiveInHierarchy())
        return;
    if (auto* b = dynamic_cast<Behaviour*>(raw)) {
        if (!b->awoken_) {
            b->awoken_ = true;
            b->Awake();
        }
        if (b->enabled_ && !b->hooksEnabled_) {
            b->hooksEnabled_ = true;
            b->OnEnable();
        }
    }
}

// A component that this object does not own is ignored and gets no hooks. Otherwise OnDisable
// comes before OnDestroy, and the component is freed only after both have returned.
void SceneObject::RemoveComponent(Component& c) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [&](auto& p) { return p.get() == &c; });
    if (it == components_.end())
        return;
    if (auto* b = dynamic_cast<Behaviour*>(&c); b && b->hooksEnabled_) {
        b->hooksEnabled_ = false;
        b->OnDisable();
    }
    c.OnDestroy();
    // OnDisable may have added components: find it again.
    it = std::find_if(components_.begin(), components_.end(),
                      [&](auto& p) { return p.get() == &c; });
    components_.erase(it);
    Scene::NoteStructureChanged();
}

// Depth-first search: a child's whole subtree is searched before its next sibling, and the object
// itself is never matched.
SceneObject* SceneObject::FindDescendant(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->name_ == name)
            return child.get();
        if (SceneObject* found = child->FindDescendant(name))
            return found;
    }
    return nullptr;
}

SceneObject& SceneObject::CreateChild(std::string name) {
    auto child = std::make_unique<SceneObject>(std::move(name));
    SceneObject& ref = *child;
    // The child inherits scene and layer, and is entered in both the transform list and the owning
    // list. Heap allocation keeps ref valid after the pointer moves.
    child->transform_.parent_ = &transform_;
    child->scene_ = scene_;
    child->layer_ = layer_;
    transform_.children_.push_back(&child->transform_);
    children_.push_back(std::move(child));
    Scene::NoteStructureChanged();
    return ref;
}

// Copies this object and everything below it, recording each original and its copy in the map.
// References inside the components may still point at the originals when this returns, because
// their targets may not have been copied yet.
std::unique_ptr<SceneObject> SceneObject::CloneInto(CloneMap& map) const {
    auto copy = std::make_unique<SceneObject>(name_);
    copy->layer_ = layer_;
    copy->activeSelf_ = activeSelf_;
    copy->transform_.localPosition_ = transform_.localPosition_;
    copy->transform_.localRotation_ = transform_.localRotation_;
    copy->transform_.localScale_ = transform_.localScale_;
    map.objects[this] = copy.get();
    for (const auto& c : components_) {
        std::unique_ptr<Component> clone = c->Clone();
        clone->owner_ = copy.get();
        if (auto* b = dynamic_cast<Behaviour*>(clone.get())) {
            // The copy has run no hooks of its own, so it must not inherit the original's
            // progress.
            b->awoken_ = b->started_ = b->hooksEnabled_ = false;
        }
        map.components[c.get()] = clone.get();
        copy->components_.push_back(std::move(clone));
    }
    for (const auto& child : children_) {
        std::unique_ptr<SceneObject> childCopy = child->CloneInto(map);
        childCopy->transform_.parent_ = &copy->transform_;
        copy->transform_.children_.push_back(&childCopy->transform_);
        copy->children_.push_back(std::move(childCopy));
    }
    return copy;
}

std::unique_ptr<SceneObject> SceneObject::CloneTree(CloneMap* mapOut) const {
    CloneMap local;
    CloneMap& map = mapOut ? *mapOut : local;
    std::unique_ptr<SceneObject> copy = CloneInto(map);
    // Runs only once the map covers the whole tree, so a component can refer to an object that was
    // cloned after it.
    for (auto& [original, clone] : map.components)
        clone->RemapReferences(map);
    return copy;
}

// Unlinks the object from its parent or from the scene's roots and hands ownership to the caller.
// scene_ is left as it was, so the caller has to update it if the scene changes.
std::unique_ptr<SceneObject> SceneObject::TakeFromOwner() {
    Transform* parent = transform_.parent_;
    KELVARA_ASSERT((parent != nullptr || scene_ != nullptr),
                   "a template root has no owner to leave");
    auto& list = parent != nullptr ? parent->owner_->children_ : scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
    KELVARA_ASSERT(it != list.end(), "an object is always in its owner's list");
    if (it == list.end())
        return nullptr;
    // Ownership moves out before the erase; erasing first would destroy this object while its own
    // method is running.
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list.erase(it);
    if (parent != nullptr)
        std::erase(parent->children_, &transform_);
    transform_.parent_ = nullptr;
    Scene::NoteStructureChanged();
    return owned;
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    Scene::NoteStructureChanged();
    scene_ = scene;
    for (auto& child : children_)
        child->SetSceneRecursive(scene);
}

}  // namespace Kelvara
