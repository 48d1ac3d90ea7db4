/*
 * Lets objects be referred to by slot index and generation instead of by raw pointer, with
 * released slots reused through a free list.
 */
#include "platform/Handle.h"

namespace camp {

std::vector<HandleTable::Slot>& HandleTable::Slots() {
    static std::vector<Slot> slots(1);  // slot 0 stays empty
    return slots;
}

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
    // A second Release of the same handle stops here, so an index cannot enter the free list
    // twice.
    if (h.index == 0 || h.index >= slots.size() || slots[h.index].generation != h.generation) return;
    slots[h.index].target = nullptr;
    // If slot 5 was at generation 3, the old handle {5, 3} stays dead even after the slot is
    // reused as {5, 4}.
    slots[h.index].generation++;
    FreeList().push_back(h.index);
}

void* HandleTable::Resolve(Handle h) {
    auto& slots = Slots();
    if (h.index == 0 || h.index >= slots.size()) return nullptr;
    const Slot& s = slots[h.index];
    return s.generation == h.generation ? s.target : nullptr;
}

}  // namespace camp
