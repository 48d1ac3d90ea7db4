// Weak handles: an index into one process-wide table plus a generation, so a reference to a destroyed
// object or component reads as empty instead of dangling.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace camp {

class GameObject;
class Component;

// The table behind every Ref. Objects and components take a slot when made and free it when deleted;
// freeing bumps the generation so old handles stop matching.
class HandleTable {
public:
    struct Handle {
        std::uint32_t index = 0;  // 0 is never used, so a default handle is empty
        std::uint32_t generation = 0;
        bool operator==(const Handle&) const = default;
    };

    static Handle Acquire(void* target);
    static void Release(Handle h);
    // Inline: every Ref read comes here, thousands of times a frame with a horde.
    static void* Resolve(Handle h) {
        const std::vector<Slot>& slots = Slots();
        if (h.index == 0 || h.index >= slots.size()) return nullptr;
        const Slot& s = slots[h.index];
        return s.generation == h.generation ? s.target : nullptr;
    }

private:
    struct Slot {
        void* target = nullptr;
        std::uint32_t generation = 1;
    };
    static std::vector<Slot>& Slots() {
        static std::vector<Slot> slots(1);  // slot 0 stays empty
        return slots;
    }
    static std::vector<std::uint32_t>& FreeList();
};

using Handle = HandleTable::Handle;

// A weak reference to a GameObject or to a component of type T.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) handle_ = HandleOf(target);
    }

    T* Get() const {
        void* p = HandleTable::Resolve(handle_);
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            return static_cast<GameObject*>(p);
        } else {
            return static_cast<T*>(static_cast<Component*>(p));
        }
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
    void Reset() { handle_ = {}; }
    Handle handle() const { return handle_; }

private:
    static Handle HandleOf(T* target);  // defined in GameObject.h, where both kinds are complete
    Handle handle_{};
};

}  // namespace camp
