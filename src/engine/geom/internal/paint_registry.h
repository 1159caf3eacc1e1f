#pragma once
// The paintables and counters that are enabled, in the order they were: the painting service
// reads them, and each registers itself in OnEnable and leaves in OnDisable.

#include <algorithm>
#include <vector>

namespace Kelvara {

class Paintable;
class PaintCounter;

namespace PaintRegistry {
std::vector<Paintable*>& Paintables();
std::vector<PaintCounter*>& Counters();

template <class T>
void Unregister(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
template <class T>
void Register(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}
}  // namespace PaintRegistry

}  // namespace Kelvara
