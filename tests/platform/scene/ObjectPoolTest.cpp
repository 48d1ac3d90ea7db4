#include "platform/scene/ObjectPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace camp {
namespace {

struct Block {
    unsigned char* p;
    std::size_t bytes;
    unsigned char mark;
};

bool Intact(const Block& b) {
    for (std::size_t i = 0; i < b.bytes; ++i)
        if (b.p[i] != b.mark) return false;
    return true;
}

// Blocks of many sizes (the plain heap's above the largest slot too), freed and made again in a mixed
// order: none overlaps another, each is aligned for any scene object, and a freed slot serves again.
TEST(ObjectPoolTest, BlocksOfEverySizeNeverOverlapAndFreedSlotsServeAgain) {
    std::vector<Block> live;
    unsigned char mark = 1;
    auto make = [&](std::size_t bytes) {
        auto* p = static_cast<unsigned char*>(objectpool::Allocate(bytes));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << bytes;
        std::memset(p, mark, bytes);
        live.push_back({p, bytes, mark});
        mark = static_cast<unsigned char>(mark % 250 + 1);
    };
    const std::size_t sizes[] = {1, 8, 15, 16, 17, 100, 416, 1023, 1024, 1025, 5000};
    for (int round = 0; round < 300; ++round)
        for (std::size_t s : sizes) make(s);
    const std::size_t inUse = objectpool::BytesInUse();
    // Free every other block, then make as many again of the same sizes.
    std::vector<Block> kept;
    std::vector<void*> freed;
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (i % 2) {
            kept.push_back(live[i]);
            continue;
        }
        if (live[i].bytes <= 1024) freed.push_back(live[i].p);
        objectpool::Free(live[i].p, live[i].bytes);
    }
    EXPECT_LT(objectpool::BytesInUse(), inUse);
    const std::size_t held = objectpool::BytesHeld();
    live = kept;
    for (int round = 0; round < 150; ++round)
        for (std::size_t s : sizes) make(s);
    EXPECT_EQ(objectpool::BytesHeld(), held) << "the freed slots were not used again";
    std::size_t reused = 0;
    for (std::size_t i = kept.size(); i < live.size(); ++i)
        for (void* f : freed)
            if (live[i].p == f) ++reused;
    EXPECT_GT(reused, 0u);
    for (const Block& b : live) EXPECT_TRUE(Intact(b)) << b.bytes;
    for (const Block& b : live) objectpool::Free(b.p, b.bytes);
}

}  // namespace
}  // namespace camp
