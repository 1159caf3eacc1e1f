#pragma once
// The scene graph: objects, transforms, components and behaviours, templates and destruction.
//
// Implemented: [x] transforms with parents  [x] components and behaviour hooks
//              [x] templates and deep clones with references remapped  [x] deferred destroy
//              [x] layers by name  [x] teardown and re-assembly of the scene
//
// Ownership: a Scene owns its root objects, every SceneObject owns its children and its
// components. A template is a SceneObject tree owned by whoever made it (a catalogue), outside
// any scene: its behaviours never run. Destroying is deferred to the end of the frame; until
// then a destroyed object still exists but reports IsDestroyed(). Nothing may keep a pointer
// to an object after its destruction: owners clear such fields themselves.
//
// Section index: layers, Transform, Component and Behaviour, CloneMap, SceneObject, Scene.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/ref.h"

namespace Kelvara {

class SceneObject;
class Scene;
class Component;
class Behaviour;
class Collider;

// ---- Layers ---------------------------------------------------------------------------------
namespace Layers {
inline constexpr int Default = 0;
inline constexpr int UI = 5;
inline constexpr int Face = 8;
inline constexpr int PlacedItem = 9;
inline constexpr int DeformationPoints = 10;
inline constexpr int Placeable = 11;
inline constexpr int kCount = 32;
inline constexpr uint32_t kAll = 0xffffffffu;

// -1 for an unknown name.
int NameToLayer(std::string_view name);
std::string_view LayerToName(int layer);
// A mask with the bits of the named layers; unknown names add nothing.
uint32_t GetMask(std::initializer_list<std::string_view> names);
}  // namespace Layers

// ---- Transform ------------------------------------------------------------------------------
// Every SceneObject has exactly one, reached with obj.GetTransform(). World values are derived
// from the parent chain on demand.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& GetGameObject() const { return *owner_; }

    Vec3 GetLocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Quat GetLocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q);
    Vec3 GetLocalEulerAngles() const { return QuatToEuler(localRotation_); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(EulerToQuat(degrees)); }
    Vec3 GetLocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);

    Vec3 GetPosition() const;
    void SetPosition(Vec3 p);
    Quat GetRotation() const;
    void SetRotation(Quat q);
    Vec3 GetEulerAngles() const { return QuatToEuler(GetRotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(EulerToQuat(degrees)); }
    Vec3 GetLossyScale() const;
    void SetPositionAndRotation(Vec3 p, Quat q);

    Vec3 GetForward() const { return GetRotation() * Vec3(0, 0, 1); }
    Vec3 GetRight() const { return GetRotation() * Vec3(1, 0, 0); }
    Vec3 GetUp() const { return GetRotation() * Vec3(0, 1, 0); }

    Mat4 GetLocalMatrix() const;
    Mat4 GetLocalToWorldMatrix() const;
    Mat4 GetWorldToLocalMatrix() const;
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const { return GetRotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const;
    Vec3 TransformVector(Vec3 v) const;  // with scale, without translation

    // Turns forward towards the world point.
    void LookAt(Vec3 worldPoint, Vec3 worldUp = Vec3(0, 1, 0));
    // Euler degrees, in local space (self) or world space.
    void Rotate(Vec3 eulerDegrees, bool worldSpace = false);
    void Translate(Vec3 delta, bool worldSpace = true);

    Transform* GetParent() const { return parent_; }
    // Re-parents (nullptr: to the scene root). With worldPositionStays the world pose is kept,
    // else the local values are kept. The object must belong to the same scene or template.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t GetChildCount() const { return children_.size(); }
    Transform& GetChild(size_t i) const { return *children_[i]; }
    const std::vector<Transform*>& GetChildren() const { return children_; }
    size_t GetSiblingIndex() const;
    bool IsChildOf(const Transform& other) const;  // true for itself too
    // A direct or deeper child by name ("a/b" walks a path), nullptr if none.
    Transform* Find(std::string_view nameOrPath) const;

    // Bumped on every change of this transform or of a parent's; caches compare it.
    uint64_t GetVersion() const;

private:
    friend class SceneObject;
    friend class Scene;

    SceneObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_ = kIdentityQuat;
    Vec3 localScale_{1, 1, 1};
    uint64_t localVersion_ = 1;
};

// ---- Components and behaviours --------------------------------------------------------------
class CloneMap;
class RefVisitor;

// A part of a SceneObject. Copyable components derive from ComponentT<Self> which supplies the
// clone; a component holding pointers to objects or components of its own tree overrides
// RemapReferences so that clones point into the clone.
class Component : public RefTarget {
public:
    virtual ~Component() = default;
    SceneObject& GetGameObject() const { return *owner_; }
    Transform& GetTransform() const;
    template <class T>
    T* GetComponent() const;

    virtual std::unique_ptr<Component> Clone() const = 0;
    // The component's references to objects and components, each declared once by field name:
    //   void VisitRefs(RefVisitor& v) override { v("rend", rend); v("points", points); }
    // The clone remap and the state dump both walk them.
    virtual void VisitRefs(RefVisitor&) {}
    // Called on the clone, after the whole tree is cloned: remaps what VisitRefs declares.
    // Override only for what is more than a pointer (a shared mesh to re-bind, run-time state a
    // copy must not keep), and call Component::RemapReferences from there.
    virtual void RemapReferences(const CloneMap& map);
    // Called once when the object is really destroyed (end of frame or teardown).
    virtual void OnDestroy() {}
    // This component as a behaviour, or nullptr: what dynamic_cast<Behaviour*> says, for the
    // walks that ask it of every component several times a frame (a cast there is a search
    // of the class's type information; in WebAssembly it was a third of the game's frame).
    virtual Behaviour* AsBehaviour() { return nullptr; }

protected:
    Component() = default;
    Component(const Component&) : RefTarget(), owner_(nullptr) {}
    Component& operator=(const Component&) = delete;

private:
    friend class SceneObject;
    SceneObject* owner_ = nullptr;
};

// The component as a T, or nullptr: what dynamic_cast<T*> says. A final class is matched by its
// exact type, a load and a compare, where a cast searches the class's type information; the UI
// and physics walks ask it of every component of every object each frame, and in WebAssembly
// those searches were a fifth of the game's frame.
template <class T, class C>
T* ComponentAs(C* c) {
    if constexpr (std::is_final_v<T>)
        return c != nullptr && typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}

template <class Derived, class Base = Component>
class ComponentT : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

// A component with lifecycle hooks. Hooks run only while the object is active in its hierarchy,
// belongs to a scene and the behaviour is enabled:
//   Awake       once, the first time the object is active in a scene;
//   OnEnable    on becoming active and enabled (after Awake), OnDisable on losing it;
//   Start       once, before the first Update;
//   Update, LateUpdate every frame; FixedUpdate every fixed step (0.02 s);
//   OnTrigger*/OnCollision* from the physics fixed step.
class Behaviour : public Component {
public:
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(Collider&) {}
    virtual void OnCollisionStay(Collider&) {}
    virtual void OnCollisionExit(Collider&) {}
    Behaviour* AsBehaviour() final { return this; }

    // The frame hooks a class overrides, so that the frame's passes call only those: most
    // behaviours have one of Update, LateUpdate and FixedUpdate or none, and in WebAssembly a
    // call through the function table is checked at every call.
    enum FrameHook : uint8_t { kUpdateHook = 1, kLateUpdateHook = 2, kFixedUpdateHook = 4 };
    template <class T>
    static constexpr uint8_t FrameHooksOf() {
        // &T::Update names Behaviour's own when neither T nor a class between leaves it alone;
        // one out of reach counts as overridden.
        uint8_t hooks = 0;
        if constexpr (!requires {
                          requires std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>;
                      })
            hooks |= kUpdateHook;
        if constexpr (!requires {
                          requires std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>;
                      })
            hooks |= kLateUpdateHook;
        if constexpr (!requires {
                          requires std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>;
                      })
            hooks |= kFixedUpdateHook;
        return hooks;
    }

protected:
    Behaviour() = default;
    Behaviour(const Behaviour& other)
        : Component(other), enabled_(other.enabled_), frameHooks_(other.frameHooks_) {}

private:
    friend class SceneObject;
    friend class Scene;
    bool enabled_ = true;
    // All three unless AddComponent<T> knew the class; a clone keeps its original's.
    uint8_t frameHooks_ = kUpdateHook | kLateUpdateHook | kFixedUpdateHook;
    bool awoken_ = false;
    bool started_ = false;
    bool hooksEnabled_ = false;  // OnEnable ran and OnDisable has not yet
};

// Walks the references a component declares in VisitRefs. A visitor may rewrite each one (the
// clone remap) or only read it (the state dump).
class RefVisitor {
public:
    virtual ~RefVisitor() = default;
    virtual void VisitObject(const char* field, SceneObject*& obj) = 0;
    virtual void VisitComponent(const char* field, Component*& component) = 0;
    virtual void VisitTransform(const char* field, Transform*& transform) = 0;
    // Around the entries of a list field.
    virtual void BeginList(const char* /*field*/) {}
    virtual void EndList() {}

    template <class T>
    void operator()(const char* field, T*& ptr) {
        if constexpr (std::is_base_of_v<SceneObject, T>) {
            SceneObject* obj = ptr;
            VisitObject(field, obj);
            ptr = static_cast<T*>(obj);
        } else if constexpr (std::is_same_v<T, Transform>) {
            VisitTransform(field, ptr);
        } else {
            static_assert(std::is_base_of_v<Component, T>, "a reference to a scene component");
            Component* c = ptr;
            VisitComponent(field, c);
            // The remap only ever swaps a component for its clone, of the same type.
            ptr = static_cast<T*>(c);
        }
    }
    template <class T>
    void operator()(const char* field, std::vector<T*>& list) {
        BeginList(field);
        for (T*& p : list)
            (*this)(field, p);
        EndList();
    }
};

// Maps the objects and components of a cloned tree to their copies.
class CloneMap {
public:
    // Points ptr at the clone when it points into the cloned tree; leaves it otherwise.
    template <class T>
    void Remap(T*& ptr) const {
        if (ptr == nullptr)
            return;
        if constexpr (std::is_base_of_v<SceneObject, T>) {
            if (auto it = objects.find(ptr); it != objects.end())
                ptr = it->second;
        } else if constexpr (std::is_same_v<T, Transform>) {
            ptr = RemapTransform(ptr);
        } else {
            if (auto it = components.find(ptr); it != components.end())
                ptr = static_cast<T*>(it->second);
        }
    }
    template <class T>
    void Remap(std::vector<T*>& ptrs) const {
        for (T*& p : ptrs)
            Remap(p);
    }
    Transform* RemapTransform(Transform* t) const;

    std::unordered_map<const SceneObject*, SceneObject*> objects;
    std::unordered_map<const Component*, Component*> components;
};

// ---- SceneObject ----------------------------------------------------------------------------
class SceneObject : public RefTarget {
public:
    explicit SceneObject(std::string name = "GameObject");
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // A standalone tree outside any scene: a template, or something being assembled.
    static std::unique_ptr<SceneObject> CreateTemplate(std::string name);

    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int GetLayer() const { return layer_; }
    void SetLayer(int layer);
    void SetLayerRecursively(int layer);

    bool IsActiveSelf() const { return activeSelf_; }
    bool IsActiveInHierarchy() const;
    void SetActive(bool active);

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }
    Scene* GetScene() const { return scene_; }
    bool IsDestroyed() const { return destroyed_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        if constexpr (std::is_base_of_v<Behaviour, T>)
            static_cast<Behaviour&>(ref).frameHooks_ = Behaviour::FrameHooksOf<T>();
        AttachComponent(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get()))
                return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get()))
                out.push_back(t);
    }
    // This object first, then its children depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !IsActiveInHierarchy() && scene_ != nullptr)
            return nullptr;
        if (T* t = GetComponent<T>())
            return t;
        for (Transform* child : transform_.GetChildren()) {
            SceneObject& o = child->GetGameObject();
            if (!includeInactive && !o.IsActiveSelf())
                continue;
            if (T* t = o.GetComponentInChildren<T>(includeInactive))
                return t;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeSelf_)
            return;
        GetComponents(out);
        for (Transform* child : transform_.GetChildren())
            child->GetGameObject().GetComponentsInChildren(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t != nullptr; t = t->GetParent())
            if (T* c = t->GetGameObject().GetComponent<T>())
                return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& GetAllComponents() const { return components_; }
    // Removes and destroys one component now (its OnDisable and OnDestroy run). Not from inside
    // a behaviour pass: the pass may still hold the component.
    void RemoveComponent(Component& c);

    // A descendant (not this object) by name, depth first, active or not; nullptr if none.
    SceneObject* FindDescendant(std::string_view name) const;

    // Deep copy of this tree (components cloned, references inside remapped), detached.
    std::unique_ptr<SceneObject> CloneTree(CloneMap* mapOut = nullptr) const;

    // Creates a child object.
    SceneObject& CreateChild(std::string name);

private:
    friend class Scene;
    friend class Transform;
    void AttachComponent(std::unique_ptr<Component> c);
    std::unique_ptr<SceneObject> CloneInto(CloneMap& map) const;
    void SetSceneRecursive(Scene* scene);
    // Moves this tree out of its parent (or out of its scene's roots), detached.
    std::unique_ptr<SceneObject> TakeFromOwner();

    std::string name_;
    int layer_ = Layers::Default;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    Scene* scene_ = nullptr;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<SceneObject>> children_;  // owned, same order as transform's
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

// ---- Scene ----------------------------------------------------------------------------------
// The live world. Behaviour hooks run in scene order (roots in creation order, each tree depth
// first). Objects created or activated during a pass get their Start before their first Update.
class Scene {
public:
    Scene();
    ~Scene();  // tears down
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene the frame loop runs; set by the app. Free Instantiate/Destroy use it.
    static Scene* Current();
    static void SetCurrent(Scene* scene);

    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Clones a template or a live object (in its current state) into this scene. Without a
    // parent the clone is a root with the original's world pose; with one, the local pose is
    // kept unless worldPositionStays.
    SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr,
                             bool worldPositionStays = false);
    SceneObject& Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                             Transform* parent = nullptr);
    // Moves a detached tree into the scene (scene assembly).
    SceneObject& Adopt(std::unique_ptr<SceneObject> tree, Transform* parent = nullptr);

    // Marks the object and its children destroyed; they go at the end of the frame (or when
    // `delay` seconds of scaled time have passed). Destroying twice is harmless.
    void Destroy(SceneObject& obj, float delay = 0.0f);

    // The first active object with that name, roots first then depth first; nullptr if none.
    SceneObject* Find(std::string_view name) const;
    // Same, including inactive objects.
    SceneObject* FindIncludingInactive(std::string_view name) const;
    template <class T>
    T* FindObjectOfType() const {
        for (const auto& root : roots_)
            if (T* t = root->GetComponentInChildren<T>(false))
                return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<SceneObject>>& GetRoots() const { return roots_; }
    // Moves on whenever any scene's objects are made, moved, switched on or off or destroyed,
    // or their components or behaviours added, removed, enabled or disabled: a walk's result
    // kept from an earlier frame is good while it stands still.
    static uint64_t GetStructureVersion() { return structureVersion_; }

    // Frame passes, called by the frame loop.
    void RunStartAndUpdate();
    void RunLateUpdate();
    void RunFixedUpdate();
    // Removes what was destroyed this frame and what has waited out its delay.
    void FlushDestroyed(float now);

    // Disables every behaviour (each removes its subscriptions) in scene order, then destroys
    // every object. The scene is empty afterwards and can be assembled again.
    void TearDown();

    // Called for every object really destroyed (children first), e.g. to kill its tweens.
    using DestroyListener = std::function<void(SceneObject&)>;
    static void AddDestroyListener(DestroyListener listener);

    // Lifecycle bookkeeping, used by SceneObject.
    void OnActivationChanged(SceneObject& obj);

private:
    friend class SceneObject;
    friend class Behaviour;
    friend class Transform;
    void CollectBehaviours(std::vector<Behaviour*>& out) const;
    // The running behaviours in scene order, and those among them whose class has each frame
    // hook, collected again only after something that changes the list: an object made, moved,
    // switched on or off or destroyed, a component added or removed, a behaviour enabled or
    // disabled. A pass reads them three times a frame.
    struct Passes {
        std::vector<Behaviour*> all, update, lateUpdate, fixedUpdate;
    };
    const Passes& RunningBehaviours();
    // Called wherever the list may change; any scene's change drops every scene's list.
    static void NoteStructureChanged() { ++structureVersion_; }
    void ApplyActivation(SceneObject& obj, bool parentActive);
    void DestroyNow(SceneObject& obj);
    void MarkDestroyed(SceneObject& obj);

    std::vector<std::unique_ptr<SceneObject>> roots_;
    struct Pending {
        SceneObject* obj;
        float dueTime;
    };
    std::vector<Pending> pendingDestroys_;
    Passes running_;                   // reused, no allocation once warm
    uint64_t runningVersion_ = 0;      // structureVersion_ when running_ was collected
    std::vector<Behaviour*> recount_;  // the checked builds' fresh list, to compare
    static inline uint64_t structureVersion_ = 1;
};

// Shorthands on the current scene.
SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr,
                         bool worldPositionStays = false);
SceneObject& Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                         Transform* parent = nullptr);
void Destroy(SceneObject& obj, float delay = 0.0f);

}  // namespace Kelvara
