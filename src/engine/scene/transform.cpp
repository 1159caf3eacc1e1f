/*
 * Maps layer names to numbers and masks, and keeps the position, rotation and scale of objects
 * relative to their parents. World values are not stored: they are computed by walking up the
 * parent chain, and world setters convert to local values through the parent. Local setters take a
 * new version number, which lets callers detect movement anywhere in the chain. Reparenting moves
 * ownership between lists and can preserve the world pose, and the last part redirects references
 * in cloned trees.
 */
#include <algorithm>
#include <array>

#include "engine/base/assert.h"
#include "engine/scene/scene.h"

namespace Kelvara {

namespace Layers {
namespace {
struct Named {
    int layer;
    std::string_view name;
};
constexpr std::array kNamed{
    Named{0, "Default"},
    Named{1, "TransparentFX"},
    Named{2, "Ignore Raycast"},
    Named{4, "Water"},
    Named{UI, "UI"},
    Named{Face, "Face"},
    Named{PlacedItem, "PlacedItem"},
    Named{DeformationPoints, "DeformationPoints"},
    Named{Placeable, "Placeable"},
};
}  // namespace

// Matches the exact spelling, including case, and returns -1 for an unknown name.
int NameToLayer(std::string_view name) {
    for (const Named& n : kNamed)
        if (n.name == name)
            return n.layer;
    return -1;
}

std::string_view LayerToName(int layer) {
    for (const Named& n : kNamed)
        if (n.layer == layer)
            return n.name;
    return {};
}

// Sets one bit per layer and skips unknown names: "Default" and "Water" are layers 0 and 4, giving
// 1 + 16 = 17.
uint32_t GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view name : names)
        if (int layer = NameToLayer(name); layer >= 0)
            mask |= 1u << layer;
    return mask;
}
}  // namespace Layers

namespace {
// One counter for every transform: a change anywhere in a parent chain yields a value that
// chain has never reported, so a cache comparing versions never misses a change.
uint64_t NextVersion() {
    static uint64_t counter = 1;
    return ++counter;
}
}  // namespace

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    localVersion_ = NextVersion();
}

void Transform::SetLocalRotation(Quat q) {
    // Normalised because the matrix and inverse calculations expect a unit quaternion; repeated
    // multiplication would otherwise let the length drift.
    localRotation_ = glm::normalize(q);
    localVersion_ = NextVersion();
}

void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    localVersion_ = NextVersion();
}

// Scaling the columns applies scale first, then rotation, then translation. With no rotation, x
// scale 2 and position x 5, a point at x 1 lands at 1 * 2 + 5 = 7.
Mat4 Transform::GetLocalMatrix() const {
    Mat4 m = glm::mat4_cast(localRotation_);
    m[0] *= localScale_.x;
    m[1] *= localScale_.y;
    m[2] *= localScale_.z;
    m[3] = Vec4(localPosition_, 1.0f);
    return m;
}

Mat4 Transform::GetLocalToWorldMatrix() const {
    const Mat4 local = GetLocalMatrix();
    return parent_ ? parent_->GetLocalToWorldMatrix() * local : local;
}

// Needs a non-zero scale on every axis up the chain, since a flattened axis has no inverse.
Mat4 Transform::GetWorldToLocalMatrix() const {
    return glm::inverse(GetLocalToWorldMatrix());
}

Vec3 Transform::GetPosition() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quat Transform::GetRotation() const {
    return parent_ ? parent_->GetRotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quat q) {
    // Cancels the parent's rotation on the left, so that GetRotation, which multiplies it back on
    // the left, yields q.
    SetLocalRotation(parent_ ? glm::inverse(parent_->GetRotation()) * q : q);
}

// Multiplies scales axis by axis and ignores rotations between levels, so it is only approximate
// when a rotated child sits under a non-uniformly scaled parent.
Vec3 Transform::GetLossyScale() const {
    return parent_ ? parent_->GetLossyScale() * localScale_ : localScale_;
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
}

Vec3 Transform::TransformPoint(Vec3 p) const {
    return Vec3(GetLocalToWorldMatrix() * Vec4(p, 1.0f));
}

Vec3 Transform::InverseTransformPoint(Vec3 p) const {
    return Vec3(GetWorldToLocalMatrix() * Vec4(p, 1.0f));
}

// Undoes rotation only, so the length of d is kept whatever the scale.
Vec3 Transform::InverseTransformDirection(Vec3 d) const {
    return glm::inverse(GetRotation()) * d;
}

Vec3 Transform::TransformVector(Vec3 v) const {
    // A w of 0 drops the translation but keeps rotation and scale.
    return Vec3(GetLocalToWorldMatrix() * Vec4(v, 0.0f));
}

void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
    const Vec3 dir = worldPoint - GetPosition();
    // The squared length is compared, so points closer than about 1e-6 give no usable direction
    // and leave the rotation unchanged.
    if (glm::dot(dir, dir) < 1e-12f)
        return;
    SetRotation(LookRotation(dir, worldUp));
}

// Multiplying on the left turns about the world axes, on the right about the object's own axes.
void Transform::Rotate(Vec3 eulerDegrees, bool worldSpace) {
    const Quat q = EulerToQuat(eulerDegrees);
    if (worldSpace)
        SetRotation(q * GetRotation());
    else
        SetLocalRotation(localRotation_ * q);
}

// A local delta is rotated but not scaled: (1, 0, 0) moves one world unit along the object's x
// axis even at scale 3.
void Transform::Translate(Vec3 delta, bool worldSpace) {
    SetPosition(GetPosition() + (worldSpace ? delta : GetRotation() * delta));
}

size_t Transform::GetSiblingIndex() const {
    if (parent_) {
        const auto& siblings = parent_->children_;
        return size_t(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
    }
    if (Scene* scene = owner_->GetScene()) {
        const auto& roots = scene->GetRoots();
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i].get() == owner_)
                return i;
    }
    return 0;
}

// Counts a transform as a child of itself, which lets SetParent reject the object itself as well
// as its descendants.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_)
        if (t == &other)
            return true;
    return false;
}

Transform* Transform::Find(std::string_view nameOrPath) const {
    const size_t slash = nameOrPath.find('/');
    const std::string_view head = nameOrPath.substr(0, slash);
    for (Transform* child : children_) {
        if (child->owner_->GetName() != head)
            continue;
        if (slash == std::string_view::npos)
            return child;
        // Siblings may share a name. For "Arm/Hand", if the first "Arm" has no "Hand", the loop
        // goes on to the next "Arm".
        if (Transform* found = child->Find(nameOrPath.substr(slash + 1)))
            return found;
    }
    return nullptr;
}

// Versions rise globally, so the maximum identifies the latest change in the chain: parent 7 and
// child 5 give 7, and moving the child next gives at least 8.
uint64_t Transform::GetVersion() const {
    uint64_t v = localVersion_;
    for (const Transform* t = parent_; t != nullptr; t = t->parent_)
        v = std::max(v, t->localVersion_);
    return v;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_)
        return;
    KELVARA_ASSERT((parent == nullptr || !parent->IsChildOf(*this)), "cannot parent under itself");
    if (parent != nullptr && parent->IsChildOf(*this))
        return;
    SceneObject& obj = *owner_;
    Scene* oldScene = obj.scene_;
    // Detaching to no parent keeps the object in its scene as a root.
    Scene* newScene = parent ? parent->owner_->scene_ : oldScene;
    KELVARA_ASSERT((parent != nullptr || oldScene != nullptr),
                   "a template object needs a parent: it has no scene root to go to");
    if (parent == nullptr && oldScene == nullptr)
        return;

    // Read before relinking, because these values depend on the old parent chain.
    const Vec3 worldPos = GetPosition();
    const Quat worldRot = GetRotation();
    const Vec3 worldScale = GetLossyScale();

    // Hooks stop before the object leaves its scene.
    if (oldScene != nullptr && oldScene != newScene)
        oldScene->ApplyActivation(obj, false);

    // Must run while parent_ still names the old parent, which is how the owning list is found.
    std::unique_ptr<SceneObject> owned = obj.TakeFromOwner();
    parent_ = parent;
    if (parent) {
        parent->owner_->children_.push_back(std::move(owned));
        parent->children_.push_back(this);
    } else {
        newScene->roots_.push_back(std::move(owned));
    }
    Scene::NoteStructureChanged();
    if (newScene != oldScene)
        obj.SetSceneRecursive(newScene);

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vec3 parentScale = parent ? parent->GetLossyScale() : Vec3(1);
        // Divides out the new parent's scale: world 6 under parent 2 becomes local 3. A zero
        // parent axis gives 0 instead of a division by zero.
        SetLocalScale(Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : 0,
                           parentScale.y != 0 ? worldScale.y / parentScale.y : 0,
                           parentScale.z != 0 ? worldScale.z / parentScale.z : 0));
    } else {
        // The local values are unchanged but the chain is new, so a fresh version is needed for
        // caches to notice.
        localVersion_ = NextVersion();
    }
    // Needed within the same scene too, since the new parents can change whether the object is
    // active in the hierarchy.
    if (newScene != nullptr)
        newScene->OnActivationChanged(obj);
}

// A transform outside the cloned tree is returned unchanged, so a clone keeps pointing at the same
// external object.
Transform* CloneMap::RemapTransform(Transform* t) const {
    if (t == nullptr)
        return nullptr;
    auto it = objects.find(&t->GetGameObject());
    return it == objects.end() ? t : &it->second->GetTransform();
}

namespace {
// Points every declared reference into the cloned tree at its copy; the rest stay as they are.
class CloneRemapVisitor final : public RefVisitor {
public:
    explicit CloneRemapVisitor(const CloneMap& map) : map_(map) {}
    void VisitObject(const char*, SceneObject*& obj) override { map_.Remap(obj); }
    void VisitComponent(const char*, Component*& c) override { map_.Remap(c); }
    void VisitTransform(const char*, Transform*& t) override { t = map_.RemapTransform(t); }

private:
    const CloneMap& map_;
};
}  // namespace

// The visitor receives each pointer by reference and overwrites it in place, so VisitRefs has to
// report a field for it to be redirected.
void Component::RemapReferences(const CloneMap& map) {
    CloneRemapVisitor remap(map);
    VisitRefs(remap);
}

}  // namespace Kelvara
