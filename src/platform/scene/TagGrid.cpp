#include "platform/scene/TagGrid.h"

namespace camp {

void TagGrid::Put(GameObject& object, vec3 at, std::uint64_t key) {
    Cell& cell = cells_[key];
    object.gridCell_ = key;
    object.gridSlot_ = static_cast<std::uint32_t>(cell.size());
    cell.push_back({at, &object});
}

// Out of its cell: the cell's last entry takes its slot.
void TagGrid::Take(GameObject& object) {
    Cell& cell = cells_.at(object.gridCell_);
    const std::uint32_t slot = object.gridSlot_;
    if (slot + 1 != cell.size()) {
        cell[slot] = cell.back();
        cell[slot].object->gridSlot_ = slot;
    }
    cell.pop_back();
}

void TagGrid::Add(GameObject& object, vec3 at) {
    Put(object, at, KeyOf(at));
    ++count_;
}

void TagGrid::Move(GameObject& object, vec3 at) {
    const std::uint64_t key = KeyOf(at);
    if (key == object.gridCell_) {
        cells_.at(key)[object.gridSlot_].at = at;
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
