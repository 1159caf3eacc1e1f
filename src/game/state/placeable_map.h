#pragma once
// GameData.AllPlaceAbles: the choices of the current place-items step, from each item's view to
// its record. Kept in insertion order (not hashed by address) so every walk over it, and so the
// event log of a seeded run, is the same from run to run.

#include <memory>
#include <utility>
#include <vector>

namespace Kelvara {

class PlayceableView;
class Placeable;

class PlaceableMap {
public:
    using Entry = std::pair<PlayceableView*, std::shared_ptr<Placeable>>;

    // Adds the pair, or replaces the record of a view already there.
    void Add(PlayceableView* view, std::shared_ptr<Placeable> item) {
        for (Entry& e : entries_)
            if (e.first == view) {
                e.second = std::move(item);
                return;
            }
        entries_.emplace_back(view, std::move(item));
    }
    Placeable* Find(const PlayceableView* view) const {
        for (const Entry& e : entries_)
            if (e.first == view)
                return e.second.get();
        return nullptr;
    }
    bool Remove(const PlayceableView* view) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == view) {
                entries_.erase(it);
                return true;
            }
        return false;
    }
    void Clear() { entries_.clear(); }
    size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

}  // namespace Kelvara
