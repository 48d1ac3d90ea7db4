#include "platform/io/SystemCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace camp::storage::os {

int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // No atomic no-replace rename here: a hard link fails on an existing name just as well.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        int err = errno;
        ::unlink(to.c_str());
        return err;
    }
    return 0;
}

}  // namespace camp::storage::os

namespace camp::memory::os {

void* AllocateChunk(std::size_t bytes) {
    // Twice the size, then the ends cut off, leaves one piece on the alignment.
    void* mapped = ::mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto start = reinterpret_cast<std::uintptr_t>(mapped);
    std::uintptr_t aligned = (start + bytes - 1) & ~(static_cast<std::uintptr_t>(bytes) - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (std::size_t after = start + 2 * bytes - (aligned + bytes))
        ::munmap(reinterpret_cast<void*>(aligned + bytes), after);
    auto* chunk = reinterpret_cast<void*>(aligned);
    ::madvise(chunk, bytes, MADV_HUGEPAGE);  // refused (no such pages here): the plain pages serve
    return chunk;
}

}  // namespace camp::memory::os
