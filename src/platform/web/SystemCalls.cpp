// The browser's file system (emscripten's, in memory and mirrored to IndexedDB) has no renameat2 and no
// hard links. Nothing else writes to it while the page's only thread runs this, so a look before the
// rename is as good as an atomic no-replace rename.
#include "platform/io/SystemCalls.h"

#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace camp::storage::os {

int RenameNoReplace(const std::string& from, const std::string& to) {
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    return 0;
}

}  // namespace camp::storage::os

namespace camp::memory::os {

// The page's memory is one flat array without pages to ask for: the heap serves.
void* AllocateChunk(std::size_t bytes) {
    void* chunk = std::aligned_alloc(bytes, bytes);
    if (chunk) std::memset(chunk, 0, bytes);
    return chunk;
}

}  // namespace camp::memory::os
