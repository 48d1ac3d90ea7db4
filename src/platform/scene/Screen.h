// The device screen and what the game asks of it: render resolution and target frame rate. The window
// (or the sim's --screen) sets the size; the renderer reads the requests.
#pragma once

namespace camp {

class Screen {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);  // by the window or the sim

    // The render resolution the game asked for (0 × 0 until it asks): the scene renders at this size
    // and is scaled to the window.
    static void SetResolution(int width, int height, bool fullScreen);
    static int renderWidth();
    static int renderHeight();
    static bool fullScreen();

    static void SetTargetFrameRate(int fps);  // frame pacing; 0 or less means as fast as possible
    static int targetFrameRate();
};

}  // namespace camp
