#include "platform/render/MainLoop.h"

#include <chrono>
#include <thread>

#include "platform/render/Window.h"
#include "platform/scene/Screen.h"

namespace camp {

void RunMainLoop(Window& window, MainLoop loop) {
    using Clock = std::chrono::steady_clock;
    int swapInterval = -1;
    for (;;) {
        auto frameStart = Clock::now();
        if (!loop.frame()) return;
        int target = Screen::targetFrameRate();
        // Pacing: the game's target frame rate, or the display's refresh when it asks for none.
        if (window.inBackground()) target = 10;  // nothing to see: spare the battery
        int wanted = target > 0 ? 0 : 1;
        if (wanted != swapInterval) window.SetSwapInterval(swapInterval = wanted);
        if (target > 0)
            std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(1.0 / target));
    }
}

}  // namespace camp
