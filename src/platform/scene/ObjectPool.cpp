#include "platform/scene/ObjectPool.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "platform/io/SystemCalls.h"

#if defined(__SANITIZE_ADDRESS__)
#define CAMP_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CAMP_POOL_ASAN 1
#endif
#endif
#ifdef CAMP_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace camp::objectpool {

namespace {

// A freed slot or one never handed out is poisoned, so the address sanitizer still reports a use after
// free (until the slot is handed out again) and a read past an object into the slack behind it.
void Poison(void* p, std::size_t n) {
#ifdef CAMP_POOL_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
}
void Unpoison(void* p, std::size_t n) {
#ifdef CAMP_POOL_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p, (void)n;
#endif
}

constexpr std::size_t kGrain = 16;        // slot sizes step by this, and every slot is aligned to it
constexpr std::size_t kLargest = 1024;    // anything bigger goes to the plain heap
constexpr std::size_t kChunk = 2u << 20;  // one huge page
constexpr std::size_t kRun = 64u << 10;   // what one size takes of a chunk at a time
constexpr std::size_t kSizes = kLargest / kGrain;

struct FreeSlot {
    FreeSlot* next;
};
struct SizeClass {
    FreeSlot* free = nullptr;  // the slot freed last first
    char* next = nullptr;      // the run being filled
    char* end = nullptr;
};

struct Pool {
    std::mutex mutex;
    SizeClass sizes[kSizes];
    char* chunkNext = nullptr;
    char* chunkEnd = nullptr;
    std::size_t held = 0;   // bytes of chunks
    std::size_t inUse = 0;  // bytes of slots handed out
#ifdef CAMP_POOL_ASAN
    std::vector<void*> chunks;
#endif

    char* TakeRun() {
        if (chunkNext == chunkEnd) {
#ifdef CAMP_POOL_ASAN
            // From the heap, so the leak checker looks inside the objects for what they hold.
            void* chunk = std::aligned_alloc(kChunk, kChunk);
            if (chunk) chunks.push_back(chunk);  // held for good: the leak checker sees every one held
#else
            void* chunk = memory::os::AllocateChunk(kChunk);
#endif
            if (!chunk) throw std::bad_alloc();
            Poison(chunk, kChunk);
            chunkNext = static_cast<char*>(chunk);
            chunkEnd = chunkNext + kChunk;
            held += kChunk;
        }
        char* run = chunkNext;
        chunkNext += kRun;
        return run;
    }
};
// Never destroyed: objects of static lifetime may be freed after every other static is gone. The chunks
// stay with the pool for the next objects, of this scene or the next.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

}  // namespace

void* Allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > kLargest) return ::operator new(bytes);
    const std::size_t index = (bytes + kGrain - 1) / kGrain - 1;
    const std::size_t slot = (index + 1) * kGrain;
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    SizeClass& size = pool.sizes[index];
    void* out;
    if (FreeSlot* f = size.free) {
        Unpoison(f, sizeof(FreeSlot));
        size.free = f->next;
        out = f;
    } else {
        if (static_cast<std::size_t>(size.end - size.next) < slot) {
            size.next = pool.TakeRun();
            size.end = size.next + kRun;
        }
        out = size.next;
        size.next += slot;
    }
    pool.inUse += slot;
    Unpoison(out, bytes);
    return out;
}

void Free(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes == 0) bytes = 1;
    if (bytes > kLargest) {
        ::operator delete(p);
        return;
    }
    const std::size_t index = (bytes + kGrain - 1) / kGrain - 1;
    const std::size_t slot = (index + 1) * kGrain;
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    SizeClass& size = pool.sizes[index];
    Unpoison(p, sizeof(FreeSlot));
    auto* f = static_cast<FreeSlot*>(p);
    f->next = size.free;
    size.free = f;
    pool.inUse -= slot;
    Poison(p, slot);
}

std::size_t BytesHeld() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    return pool.held;
}
std::size_t BytesInUse() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    return pool.inUse;
}

}  // namespace camp::objectpool
