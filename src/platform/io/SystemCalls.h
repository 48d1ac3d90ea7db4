// The few file and memory calls that differ between the systems the game runs on. Storage and the scene's
// object pool build on these; each platform links its own definitions (SystemCallsLinux.cpp here, the
// web's in platform/web/).
#pragma once

#include <cstddef>
#include <string>

namespace camp::storage::os {

// Moves `from` to `to` only if nothing is at `to`. 0, or the errno of the failure (EEXIST when taken).
int RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace camp::storage::os

namespace camp::memory::os {

// `bytes` of zeroed memory aligned to `bytes` (a power of two), from the system rather than the heap,
// backed by huge pages where the system offers them: fewer address translations for memory a frame
// walks through. Null when there is no memory. Never given back.
void* AllocateChunk(std::size_t bytes);

}  // namespace camp::memory::os
