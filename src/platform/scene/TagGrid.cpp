/*
 * Files objects in packed per-cell arrays and writes the cell and slot numbers back into each
 * object, so a move or removal finds its entry without a search. Put and Take keep those numbers
 * right; an object must have been added before it is moved or removed.
 */
#include "platform/scene/TagGrid.h"

namespace camp {

void TagGrid::Put(GameObject& object, vec3 at, std::uint64_t key) {
    auto [it, made] = index_.try_emplace(key, static_cast<std::uint32_t>(cells_.size()));
    if (made) cells_.push_back({key, {}});
    std::uint32_t c = it->second;
    while (cells_[c].entries.size() == kMostInCell) {
        if (cells_[c].further == kNoCell) {
            cells_[c].further = static_cast<std::uint32_t>(cells_.size());
            cells_.push_back({key, {}});
        }
        c = cells_[c].further;
    }
    // Bound only after the loop, since growing cells_ there would leave an earlier reference
    // dangling.
    Cell& cell = cells_[c];
    object.gridCell_ = c;
    object.gridSlot_ = static_cast<std::uint16_t>(cell.entries.size());
    cell.entries.push_back({at, &object});
}

// Out of its cell: the cell's last entry takes its slot.
void TagGrid::Take(GameObject& object) {
    std::vector<Entry>& entries = cells_[object.gridCell_].entries;
    const std::uint16_t slot = object.gridSlot_;
    if (slot + 1u != entries.size()) {
        entries[slot] = entries.back();
        entries[slot].object->gridSlot_ = slot;
    }
    entries.pop_back();
}

void TagGrid::Add(GameObject& object, vec3 at) {
    Put(object, at, KeyOf(at));
    ++count_;
}

void TagGrid::Move(GameObject& object, vec3 at) {
    const std::uint64_t key = KeyOf(at);
    Cell& cell = cells_[object.gridCell_];
    // Chained cells carry the same key, so this also holds for an object in a further cell.
    if (cell.key == key) {
        cell.entries[object.gridSlot_].at = at;
        return;
    }
    Take(object);
    Put(object, at, key);
}

void TagGrid::Remove(GameObject& object) {
    Take(object);
    --count_;
}

}  // namespace camp
