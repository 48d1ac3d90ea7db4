// The flat pointer map behind the physics world's lookups: keys that share a home slot, erased from the
// middle of their run, in every order.
#include "platform/physics/PointerMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace camp {
namespace {

TEST(PointerMapTest, KeepsEveryKeyThroughShuffledInsertsAndErasesAgainstAPlainMap) {
    // Keys a small stride apart, as objects from a pool are, and keys that crowd a few home slots.
    std::vector<const void*> keys;
    for (std::uintptr_t i = 1; i <= 3000; ++i) keys.push_back(reinterpret_cast<const void*>(i * 48));
    for (std::uintptr_t i = 1; i <= 3000; ++i) keys.push_back(reinterpret_cast<const void*>(i << 40));
    PointerMap<int> map;
    std::map<const void*, int> plain;
    std::uint32_t draw = 7;
    auto next = [&draw] { return (draw = draw * 1664525u + 1013904223u) >> 8; };
    for (int op = 0; op < 40000; ++op) {
        const void* key = keys[next() % keys.size()];
        if (next() % 3 == 0) {
            map.Erase(key);
            plain.erase(key);
        } else {
            map[key] = op;
            plain[key] = op;
        }
    }
    ASSERT_EQ(map.size(), plain.size());
    for (const void* key : keys) {
        auto it = plain.find(key);
        EXPECT_EQ(map.Contains(key), it != plain.end());
        EXPECT_EQ(map.Find(key), it != plain.end() ? it->second : 0);
    }
}

}  // namespace
}  // namespace camp
