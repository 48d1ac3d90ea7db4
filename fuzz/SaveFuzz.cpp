// Any bytes as a save file, through the game's own reader and writer: reading never crashes, and what a
// read gives is written, read again and written again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ReadChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    camp::ReadOutcome o = camp::CheckSaveFile(bytes);
    if (!o.fault.empty()) {
        std::fprintf(stderr, "save fuzz: a save that reads: %s\n%s\n", o.fault.c_str(), o.written.c_str());
        std::abort();
    }
    return 0;
}
