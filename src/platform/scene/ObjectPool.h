// Where scene objects and components live: slots of one size lie side by side in runs cut from large
// chunks, in the order they were made, so a pass over a horde's objects or over one kind of component
// walks memory mostly forward and over few pages (the chunks ask for huge pages where there are any).
// A freed slot is handed out again to the next object of its size. Big objects go to the plain heap.
#pragma once

#include <cstddef>

namespace camp::objectpool {

void* Allocate(std::size_t bytes);
void Free(void* p, std::size_t bytes) noexcept;
// Bytes of chunks the pool holds, used or free, and of the slots handed out and not yet freed: memory
// a count of the plain heap does not show.
std::size_t BytesHeld();
std::size_t BytesInUse();

}  // namespace camp::objectpool
