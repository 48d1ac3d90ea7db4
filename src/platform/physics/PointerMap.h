// Platform-internal: a map from pointers to small values in one open-addressed table (linear probing,
// never more than half full). A lookup costs one cache miss where a map of nodes costs two or three,
// and a walk can ask for a key's slot some steps before it looks the key up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace camp {

template <class Value>
class PointerMap {
public:
    // The value of `key`, or a value-initialised one if it has none.
    Value Find(const void* key) const {
        if (slots_.empty()) return Value{};
        for (size_t i = Home(key);; i = (i + 1) & mask()) {
            if (slots_[i].key == key) return slots_[i].value;
            if (!slots_[i].key) return Value{};
        }
    }
    bool Contains(const void* key) const {
        if (slots_.empty()) return false;
        for (size_t i = Home(key); slots_[i].key; i = (i + 1) & mask())
            if (slots_[i].key == key) return true;
        return false;
    }
    void Prefetch(const void* key) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[Home(key)]);
    }
    // The value of `key`, made value-initialised if it had none; valid until the next insertion.
    // `key` must not be null.
    Value& operator[](const void* key) {
        if (!slots_.empty())
            for (size_t i = Home(key); slots_[i].key; i = (i + 1) & mask())
                if (slots_[i].key == key) return slots_[i].value;
        if ((live_ + 1) * 2 > slots_.size()) Grow();
        size_t i = Home(key);
        while (slots_[i].key) i = (i + 1) & mask();
        slots_[i].key = key;
        ++live_;
        return slots_[i].value;
    }
    void Erase(const void* key) {
        if (slots_.empty()) return;
        size_t i = Home(key);
        while (slots_[i].key != key) {
            if (!slots_[i].key) return;
            i = (i + 1) & mask();
        }
        // No tombstones: the rest of the run moves back over the hole, each entry that may.
        slots_[i] = {};
        for (size_t j = (i + 1) & mask(); slots_[j].key; j = (j + 1) & mask()) {
            size_t home = Home(slots_[j].key);
            bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (stays) continue;
            slots_[i] = std::exchange(slots_[j], Slot{});
            i = j;
        }
        --live_;
    }
    size_t size() const { return live_; }

private:
    struct Slot {
        const void* key = nullptr;
        Value value{};
    };
    size_t mask() const { return slots_.size() - 1; }
    size_t Home(const void* key) const {
        auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & mask();
    }
    void Grow() {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(64, slots_.size() * 2)));
        live_ = 0;
        for (Slot& s : old)
            if (s.key) (*this)[s.key] = std::move(s.value);
    }
    std::vector<Slot> slots_;  // a power of two of them
    size_t live_ = 0;
};

}  // namespace camp
