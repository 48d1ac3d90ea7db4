// The browser owns the loop: a frame per display refresh (none while the page is hidden). No thread may
// be started, so the save writer writes after the frame, and whatever was written goes on to IndexedDB
// (the page's pre.js keeps one sync in flight). The page calls camp_page_leaving on `pagehide`.
#include "platform/render/MainLoop.h"

#include <emscripten.h>

#include <cstdint>

#include "platform/io/BackgroundWriter.h"

namespace camp {

namespace {

// Before any writer is made: scenes load (and may save) before the loop starts.
const bool gWritesAfterFrames = (BackgroundWriter::WriteAfterFrames(), true);

MainLoop gLoop;
bool gEnded = false;
bool gFirstFrame = true;
std::uint64_t gWritesSynced = 0;

void SyncWhatWasWritten() {
    std::uint64_t writes = BackgroundWriter::TotalWrites();
    if (writes == gWritesSynced) return;
    gWritesSynced = writes;
    EM_ASM({ Module.campSyncSave(); });
}

void End() {
    if (gLoop.leaving) gLoop.leaving();
    SyncWhatWasWritten();
}

void OneFrame() {
    if (gEnded) return;
    bool goOn = gLoop.frame();
    if (gFirstFrame) {
        gFirstFrame = false;
        EM_ASM({ Module.campFirstFrame && Module.campFirstFrame(); });  // the page's loading bar goes
    }
    BackgroundWriter::PumpAll();
    SyncWhatWasWritten();
    if (!goOn) {
        gEnded = true;
        emscripten_cancel_main_loop();
        End();
    }
}

}  // namespace

void RunMainLoop(Window&, MainLoop loop) {
    (void)gWritesAfterFrames;
    gLoop = std::move(loop);
    SyncWhatWasWritten();  // what the first scene's load wrote (a damaged save kept aside)
    emscripten_set_main_loop(OneFrame, 0, true);
}

}  // namespace camp

// The page is going away (pagehide): a phone's browser may never run another frame of it.
extern "C" EMSCRIPTEN_KEEPALIVE void camp_page_leaving() {
    if (!camp::gEnded) camp::End();
}
