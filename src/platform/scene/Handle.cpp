/*
 * Hands out handle table slots, reusing the most recently freed one before growing the table.
 */
#include "platform/scene/Handle.h"

namespace camp {

std::vector<std::uint32_t>& HandleTable::FreeList() {
    static std::vector<std::uint32_t> free;
    return free;
}

HandleTable::Handle HandleTable::Acquire(void* target) {
    auto& slots = Slots();
    auto& free = FreeList();
    std::uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].target = target;
    return {index, slots[index].generation};
}

void HandleTable::Release(Handle h) {
    auto& slots = Slots();
    // Stale handles stop here, so a second release cannot list the slot as free twice.
    if (h.index == 0 || h.index >= slots.size() || slots[h.index].generation != h.generation) return;
    slots[h.index].target = nullptr;
    // Slot 5 at generation 1 moves to 2: {5, 1} stops resolving and the slot's next handle is {5,
    // 2}.
    slots[h.index].generation++;
    FreeList().push_back(h.index);
}

}  // namespace camp
