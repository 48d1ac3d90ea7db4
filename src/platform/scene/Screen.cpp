/*
 * Keeps one process-wide record of the window size and the game's requests; the setters only
 * store, and whoever draws or paces frames has to read the values back.
 */
#include "platform/scene/Screen.h"

namespace camp {

namespace {
struct State {
    int width = 720, height = 1560;
    int renderWidth = 0, renderHeight = 0;
    bool fullScreen = false;
    int targetFps = -1;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

int Screen::width() {
    return S().width;
}
int Screen::height() {
    return S().height;
}
void Screen::SetSize(int w, int h) {
    // A side of 0 or less is stored as 1, so neither is ever reported below 1.
    S().width = w > 0 ? w : 1;
    S().height = h > 0 ? h : 1;
}
void Screen::SetResolution(int w, int h, bool full) {
    S().renderWidth = w;
    S().renderHeight = h;
    S().fullScreen = full;
}
int Screen::renderWidth() {
    return S().renderWidth;
}
int Screen::renderHeight() {
    return S().renderHeight;
}
bool Screen::fullScreen() {
    return S().fullScreen;
}
void Screen::SetTargetFrameRate(int fps) {
    S().targetFps = fps;
}
int Screen::targetFrameRate() {
    return S().targetFps;
}

}  // namespace camp
