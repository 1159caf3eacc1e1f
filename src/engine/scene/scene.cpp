/*
 * Carries a scene's objects from adoption to destruction and runs their behaviours' hooks.
 * CreateObject and Instantiate both go through Adopt, where ApplyActivation fires Awake and
 * OnEnable. The frame passes then read cached lists, collected again once the static structure
 * version has moved on. Destroy only queues, and the tree is freed later by DestroyNow, called
 * from FlushDestroyed or TearDown. The passes hold raw behaviour pointers, so no behaviour may be
 * freed while one is running.
 */
#include <algorithm>
#include <limits>

#include "engine/base/assert.h"
#include "engine/base/clock.h"
#include "engine/scene/scene.h"

namespace Kelvara {

namespace {
// Not owned. A scene's destructor clears it if it still points there.
Scene* currentScene = nullptr;

// Shared by all scenes; a listener tells them apart by the object it is given.
std::vector<Scene::DestroyListener>& DestroyListeners() {
    static std::vector<Scene::DestroyListener> listeners;
    return listeners;
}

template <class Fn>
void ForEachBehaviour(SceneObject& obj, Fn&& fn) {
    // By index: a hook may add components.
    const auto& components = obj.GetAllComponents();
    for (size_t i = 0; i < components.size(); ++i)
        if (Behaviour* b = components[i]->AsBehaviour())
            fn(*b);
}
}  // namespace

Scene::Scene() {
    // A new scene may sit where a destroyed one was: nothing kept for that one holds here.
    NoteStructureChanged();
    for (std::vector<Behaviour*>* list :
         {&running_.all, &running_.update, &running_.lateUpdate, &running_.fixedUpdate})
        list->reserve(256);
    recount_.reserve(256);
}

Scene::~Scene() {
    // Runs while the pointer below is still set, so hooks fired by the teardown of the current
    // scene can still use Scene::Current().
    TearDown();
    if (currentScene == this)
        currentScene = nullptr;
}

Scene* Scene::Current() {
    return currentScene;
}
void Scene::SetCurrent(Scene* scene) {
    currentScene = scene;
}

void Scene::AddDestroyListener(DestroyListener listener) {
    DestroyListeners().push_back(std::move(listener));
}

SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<SceneObject>(std::move(name));
    return Adopt(std::move(obj), parent);
}

SceneObject& Scene::Adopt(std::unique_ptr<SceneObject> tree, Transform* parent) {
    KELVARA_ASSERT(tree && tree->GetTransform().GetParent() == nullptr, "adopt a detached tree");
    SceneObject& ref = *tree;
    if (parent != nullptr) {
        KELVARA_ASSERT(parent->GetGameObject().GetScene() == this, "parent in another scene");
        // The parent link and both child lists are set together: the transform's children and the
        // owned children must keep the same order.
        ref.transform_.parent_ = parent;
        parent->children_.push_back(&ref.transform_);
        parent->GetGameObject().children_.push_back(std::move(tree));
    } else {
        roots_.push_back(std::move(tree));
    }
    NoteStructureChanged();
    // Must come before the activation: ApplyActivation treats an object whose scene_ isn't this
    // scene as inactive, and no hook would run.
    ref.SetSceneRecursive(this);
    OnActivationChanged(ref);
    return ref;
}

SceneObject& Scene::Instantiate(const SceneObject& original, Transform* parent,
                                bool worldPositionStays) {
    // The clone is detached and has no parent chain, so the world pose has to come from the
    // original.
    const Vec3 worldPos = original.GetTransform().GetPosition();
    const Quat worldRot = original.GetTransform().GetRotation();
    std::unique_ptr<SceneObject> copy = original.CloneTree();
    Transform& t = copy->GetTransform();
    if (parent == nullptr) {
        // For a root, local and world pose are the same. Scale isn't converted: an original of
        // local scale 1 under a parent of scale 2 gives a root of scale 1.
        t.localPosition_ = worldPos;
        t.localRotation_ = worldRot;
    }
    // Hooks must not run before the pose is final: adopt inactive, then restore.
    const bool active = copy->activeSelf_;
    // The flag is written directly, and the saved value is put back through SetActive, which is
    // what lets the hooks run.
    copy->activeSelf_ = false;
    SceneObject& ref = Adopt(std::move(copy), parent);
    if (parent != nullptr && worldPositionStays) {
        t.SetPosition(worldPos);
        t.SetRotation(worldRot);
    }
    ref.SetActive(active);
    return ref;
}

SceneObject& Scene::Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                                Transform* parent) {
    std::unique_ptr<SceneObject> copy = original.CloneTree();
    const bool active = copy->activeSelf_;
    copy->activeSelf_ = false;
    SceneObject& ref = Adopt(std::move(copy), parent);
    // The pose is in world space even with a parent, so it is set only after Adopt has linked the
    // parent.
    ref.GetTransform().SetPosition(position);
    ref.GetTransform().SetRotation(rotation);
    ref.SetActive(active);
    return ref;
}

// A delayed object isn't marked yet: it keeps running and can be found until its time comes. Asked
// at time 10 with a delay of 2, it goes at the first flush with now >= 12. Queuing it twice is
// fine, as DestroyNow drops the remaining entries.
void Scene::Destroy(SceneObject& obj, float delay) {
    KELVARA_ASSERT(obj.GetScene() == this, "destroying an object of another scene or a template");
    if (obj.IsDestroyed())
        return;
    if (delay <= 0.0f) {
        MarkDestroyed(obj);
        // Minus infinity is due at any flush time, whatever the clock reads.
        pendingDestroys_.push_back({&obj, -std::numeric_limits<float>::infinity()});
    } else {
        pendingDestroys_.push_back({&obj, Time::GetTime() + delay});
    }
}

// Marks the whole subtree, so the passes need to check only a behaviour's own object and not its
// parents. OnDisable isn't called here; it waits for DestroyNow.
void Scene::MarkDestroyed(SceneObject& obj) {
    NoteStructureChanged();
    obj.destroyed_ = true;
    for (auto& child : obj.children_)
        MarkDestroyed(*child);
}

namespace {
// An inactive or destroyed object hides its whole subtree from the search. The object itself is
// tested before its children, so the shallower match on a branch wins.
SceneObject* FindIn(const SceneObject& obj, std::string_view name, bool includeInactive) {
    if (!includeInactive && !obj.IsActiveSelf())
        return nullptr;
    if (obj.IsDestroyed())
        return nullptr;
    if (obj.GetName() == name)
        return const_cast<SceneObject*>(&obj);
    for (Transform* child : obj.GetTransform().GetChildren())
        if (SceneObject* found = FindIn(child->GetGameObject(), name, includeInactive))
            return found;
    return nullptr;
}
}  // namespace

SceneObject* Scene::Find(std::string_view name) const {
    for (const auto& root : roots_)
        if (SceneObject* found = FindIn(*root, name, false))
            return found;
    return nullptr;
}

SceneObject* Scene::FindIncludingInactive(std::string_view name) const {
    for (const auto& root : roots_)
        if (SceneObject* found = FindIn(*root, name, true))
            return found;
    return nullptr;
}

// Looks only at the parent chain; the object's own flag is tested in ApplyActivation.
void Scene::OnActivationChanged(SceneObject& obj) {
    const Transform* parent = obj.GetTransform().GetParent();
    ApplyActivation(obj, parent == nullptr || parent->GetGameObject().IsActiveInHierarchy());
}

void Scene::ApplyActivation(SceneObject& obj, bool parentActive) {
    const bool active = parentActive && obj.activeSelf_ && !obj.destroyed_ && obj.scene_ == this;
    NoteStructureChanged();
    ForEachBehaviour(obj, [&](Behaviour& b) {
        if (active) {
            // Awake depends on the object alone, so a disabled behaviour gets it too, while its
            // OnEnable waits until it is enabled.
            if (!b.awoken_) {
                b.awoken_ = true;
                b.Awake();
            }
            if (b.enabled_ && !b.hooksEnabled_ && obj.activeSelf_) {  // Awake may deactivate
                // Set before the call, so that an activation change made inside OnEnable doesn't
                // run the hook a second time. The OnDisable branch clears it first for the same
                // reason.
                b.hooksEnabled_ = true;
                b.OnEnable();
            }
        } else if (b.hooksEnabled_) {
            b.hooksEnabled_ = false;
            b.OnDisable();
        }
    });
    // By index: a hook may create children.
    for (size_t i = 0; i < obj.children_.size(); ++i)
        ApplyActivation(*obj.children_[i], active);
}

void Scene::CollectBehaviours(std::vector<Behaviour*>& out) const {
    out.clear();
    // A local struct shares this member function's access to the private hooksEnabled_, which a
    // free function wouldn't have.
    struct Walker {
        static void Walk(const SceneObject& obj, std::vector<Behaviour*>& out) {
            if (!obj.IsActiveSelf() || obj.IsDestroyed())
                return;
            for (const auto& c : obj.GetAllComponents())
                if (Behaviour* b = c->AsBehaviour(); b && b->hooksEnabled_)
                    out.push_back(b);
            for (Transform* child : obj.GetTransform().GetChildren())
                Walk(child->GetGameObject(), out);
        }
    };
    for (const auto& root : roots_)
        Walker::Walk(*root, out);
}

const Scene::Passes& Scene::RunningBehaviours() {
    // The version is static, so a change in another scene also causes a new collection here: extra
    // work, but never a stale list.
    if (runningVersion_ != structureVersion_) {
        CollectBehaviours(running_.all);
        running_.update.clear();
        running_.lateUpdate.clear();
        running_.fixedUpdate.clear();
        for (Behaviour* b : running_.all) {
            // A behaviour may land in several lists: a mask of 5 (1 | 4) puts it in update and
            // fixedUpdate. Each list keeps scene order.
            const uint8_t hooks = b->frameHooks_;
            if (hooks & Behaviour::kUpdateHook)
                running_.update.push_back(b);
            if (hooks & Behaviour::kLateUpdateHook)
                running_.lateUpdate.push_back(b);
            if (hooks & Behaviour::kFixedUpdateHook)
                running_.fixedUpdate.push_back(b);
        }
        runningVersion_ = structureVersion_;
    }
#if defined(KELVARA_ASSERTS) && KELVARA_ASSERTS
    // A change that forgot to say so would leave a stale list: the checked builds compare.
    CollectBehaviours(recount_);
    KELVARA_ASSERT(recount_ == running_.all, "the running behaviours changed unannounced");
#endif
    return running_;
}

// Two loops, so every Start due in this pass runs before the first Update.
void Scene::RunStartAndUpdate() {
    // By index, from a list that stays put during the pass: what this pass creates or
    // enables runs from the next pass on.
    const Passes& passes = RunningBehaviours();
    const std::vector<Behaviour*>& all = passes.all;
    for (size_t i = 0; i < all.size(); ++i) {
        Behaviour* b = all[i];
        // Checked at the moment of the call, because an earlier Start may have disabled or
        // destroyed this one since the list was collected.
        if (!b->started_ && b->hooksEnabled_ && !b->GetGameObject().IsDestroyed()) {
            b->started_ = true;
            b->Start();
        }
    }
    const std::vector<Behaviour*>& pass = passes.update;
    for (size_t i = 0; i < pass.size(); ++i) {
        Behaviour* b = pass[i];
        // A behaviour disabled before its Start and enabled again during this loop is still
        // unstarted, and waits for the next pass.
        if (b->started_ && b->hooksEnabled_ && !b->GetGameObject().IsDestroyed())
            b->Update();
    }
}

void Scene::RunLateUpdate() {
    // Asks for the lists anew, so what Update enabled may be in them; started_ holds it back until
    // its Start has run.
    const std::vector<Behaviour*>& pass = RunningBehaviours().lateUpdate;
    for (size_t i = 0; i < pass.size(); ++i) {
        Behaviour* b = pass[i];
        if (b->started_ && b->hooksEnabled_ && !b->GetGameObject().IsDestroyed())
            b->LateUpdate();
    }
}

void Scene::RunFixedUpdate() {
    const std::vector<Behaviour*>& pass = RunningBehaviours().fixedUpdate;
    for (size_t i = 0; i < pass.size(); ++i) {
        Behaviour* b = pass[i];
        // Start belongs to RunStartAndUpdate, so a fixed step that comes before it skips the new
        // behaviour.
        if (b->started_ && b->hooksEnabled_ && !b->GetGameObject().IsDestroyed())
            b->FixedUpdate();
    }
}

void Scene::FlushDestroyed(float now) {
    // Destroy hooks may destroy more: repeat until nothing due is left.
    for (;;) {
        // Takes the first due entry in the order of the requests, not the one with the earliest
        // due time.
        auto due = std::find_if(pendingDestroys_.begin(), pendingDestroys_.end(),
                                [&](const Pending& p) { return p.dueTime <= now; });
        if (due == pendingDestroys_.end())
            return;
        SceneObject* obj = due->obj;
        // Erased before the hooks run: they may queue more destroys, which can reallocate the
        // vector and leave the iterator dangling.
        pendingDestroys_.erase(due);
        DestroyNow(*obj);
    }
}

// Works in whole-tree steps: OnDisable from the parents down, then the marks, then OnDestroy and
// the listeners from the children up. The tree is freed only at the end, so every hook still finds
// all of its objects in memory.
void Scene::DestroyNow(SceneObject& obj) {
    struct Stopper {
        static void Stop(SceneObject& o) {
            ForEachBehaviour(o, [](Behaviour& b) {
                if (b.hooksEnabled_) {
                    b.hooksEnabled_ = false;
                    b.OnDisable();
                }
            });
            for (size_t i = 0; i < o.children_.size(); ++i)
                Stop(*o.children_[i]);
        }
        static void Finish(SceneObject& o) {
            for (size_t i = 0; i < o.children_.size(); ++i)
                Finish(*o.children_[i]);
            const auto& components = o.GetAllComponents();
            for (size_t i = 0; i < components.size(); ++i)
                components[i]->OnDestroy();
            // Listeners run after the object's own OnDestroy calls. They must not register further
            // listeners, as this loop walks the live list.
            for (auto& listener : DestroyListeners())
                listener(o);
        }
    };
    NoteStructureChanged();
    Stopper::Stop(obj);
    // For a delayed destroy this is the first time the tree is marked.
    MarkDestroyed(obj);
    Stopper::Finish(obj);
    // Forget pending destroys inside this subtree, the ones its own hooks just asked for too.
    std::erase_if(pendingDestroys_, [&](const Pending& p) {
        // IsChildOf is true for the object itself, so its duplicate entries go too. This has to
        // happen before the tree is freed, or the queue would keep dangling pointers.
        return p.obj->GetTransform().IsChildOf(obj.transform_);
    });

    // Hand the tree back to nobody: it is freed here.
    obj.TakeFromOwner();
}

void Scene::TearDown() {
    // Every behaviour first gets its OnDisable (in scene order), so that each removes its
    // subscriptions while everything else still exists.
    NoteStructureChanged();
    // A list of its own, so nothing the hooks do to the cached passes can disturb this walk.
    std::vector<Behaviour*> all;
    CollectBehaviours(all);
    for (Behaviour* b : all) {
        // An earlier OnDisable may already have switched this behaviour off, and it must not get
        // the hook twice.
        if (b->hooksEnabled_) {
            b->hooksEnabled_ = false;
            b->OnDisable();
        }
    }
    pendingDestroys_.clear();
    // DestroyNow takes the root out of roots_, so the front is a new one each time and the loop
    // ends. Roots added by hooks are destroyed as well.
    while (!roots_.empty())
        DestroyNow(*roots_.front());
    // OnDisable/OnDestroy may have queued more: nothing of this scene survives a teardown.
    pendingDestroys_.clear();
}

SceneObject& Instantiate(const SceneObject& original, Transform* parent, bool worldPositionStays) {
    KELVARA_ASSERT(Scene::Current() != nullptr, "no current scene");
    return Scene::Current()->Instantiate(original, parent, worldPositionStays);
}

SceneObject& Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                         Transform* parent) {
    KELVARA_ASSERT(Scene::Current() != nullptr, "no current scene");
    return Scene::Current()->Instantiate(original, position, rotation, parent);
}

// Goes to the object's own scene, which needn't be the current one. An object outside any scene,
// such as a template, is left alone.
void Destroy(SceneObject& obj, float delay) {
    if (Scene* scene = obj.GetScene())
        scene->Destroy(obj, delay);
}

}  // namespace Kelvara
