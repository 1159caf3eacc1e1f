// Button click listeners.

#include <algorithm>

#include "engine/ui/ui.h"

namespace Kelvara {

bool ButtonClickedEvent::HandlerKey::operator==(const HandlerKey& o) const {
    return valid == o.valid && std::memcmp(bytes, o.bytes, sizeof(bytes)) == 0;
}

int ButtonClickedEvent::AddListener(std::function<void()> fn, const void* target) {
    int id = nextId_++;
    entries_.push_back({id, target, HandlerKey{}, std::move(fn)});
    return id;
}

void ButtonClickedEvent::RemoveListener(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void ButtonClickedEvent::RemoveListeners(const void* target) {
    if (target == nullptr)
        return;
    std::erase_if(entries_, [target](const Entry& e) { return e.target == target; });
}

void ButtonClickedEvent::RemoveByKey(const void* target, const HandlerKey& key) {
    // Only the first match goes, as a pair added twice is removed one at a time.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.target == target && e.key.valid && e.key == key;
    });
    if (it != entries_.end())
        entries_.erase(it);
}

void ButtonClickedEvent::Invoke() const {
    if (entries_.empty())
        return;
    // A handler may change the list (or remove itself): run over the list as it stood.
    std::vector<std::function<void()>> snapshot;
    snapshot.reserve(entries_.size());
    for (const Entry& e : entries_)
        snapshot.push_back(e.fn);
    for (const auto& fn : snapshot)
        fn();
}

bool Button::IsInteractableNow() const {
    return interactable && IsInteractableInHierarchy(GetGameObject());
}

void Button::OnDestroy() {
    if (UiInput::pressed_ == this)
        UiInput::pressed_ = nullptr;
}

}  // namespace Kelvara
