// The game's loop as the platform runs it. On the desktop a loop that paces itself and returns when the
// game ends; in the browser the page calls a frame per display refresh and the loop never returns (the
// page going away is told through `leaving`).
#pragma once

#include <functional>

namespace camp {

class Window;

struct MainLoop {
    // One frame; false ends the loop. The pace is the game's target frame rate (Screen), where the
    // platform paces the loop itself.
    std::function<bool()> frame;
    // The program may be ended without another frame (a closed tab): save what must not be lost.
    std::function<void()> leaving;
};

// Runs `loop` on `window` until its frame ends it. Where the platform owns the loop (the browser), this
// does not return: whatever the frame uses must outlive the caller's stack.
void RunMainLoop(Window& window, MainLoop loop);

}  // namespace camp
