// Any bytes as a level file, through the readers the game and the level tool use: the same input as a
// scene, as a template and as a data record. Each reads or is refused with a message; a scene or template
// that reads, written back, reads again as the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ReadChecks.h"
#include "core/GameComponents.h"

namespace {

camp::LevelReadCheck* gCheck = nullptr;

void Expect(const char* kind, const camp::ReadOutcome& o) {
    if (o.fault.empty()) return;
    std::fprintf(stderr, "level fuzz: a %s that reads: %s\n%s\n", kind, o.fault.c_str(), o.written.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    camp::RegisterGameComponents();
    gCheck = new camp::LevelReadCheck(CAMP_LEVELS_DIR);
    // The check itself is never destroyed: at exit it would outlive statics of the engine that its
    // objects use. Only its folder goes.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(gCheck->folder(), ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Expect("scene", gCheck->Scene(bytes));
    Expect("template", gCheck->Template(bytes));
    Expect("data record", gCheck->Data(bytes));
    return 0;
}
