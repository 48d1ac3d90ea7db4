// The game's window and its GL context on SDL2, or a hidden context on SDL's offscreen driver for runs
// without a display. Pumps the window's events into Input: the left mouse button is finger 0, touch
// fingers are 1 and up, keys go by the names Input knows.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/math/Math.h"

namespace camp {

class Input;

struct WindowOptions {
    std::string title = "Camp Siege";
    int width = 405, height = 877;  // in the display's points; the drawable may have more pixels
    bool resizable = true;
};

// What happened since the last pump that the main loop acts on itself.
struct WindowEvents {
    bool quit = false;        // closed, or the system asked the app to end
    bool escape = false;      // Escape went down
    bool screenshot = false;  // F12 went down
    bool toBackground = false;
    bool toForeground = false;
    bool resized = false;
    bool personActed = false;  // a touch, a click or a key went down
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether a real display can show a window; when not, `why` says what SDL found instead.
    static bool DisplayAvailable(std::string* why);

    // A visible, resizable window with a GL 3.3 core context (GL ES 3.0 where that is all there is).
    bool Open(const WindowOptions& options, std::string* error);
    // A hidden context of this size on SDL's offscreen driver (EGL on Mesa): no X server, no display.
    bool OpenOffscreen(int width, int height, std::string* error);
    bool isOpen() const { return window_ != nullptr; }

    WindowEvents PumpEvents(Input& input);
    void Swap();
    // 1: wait for the display's refresh; 0: do not (the loop paces itself).
    void SetSwapInterval(int interval);

    int drawableWidth() const { return drawableW_; }
    int drawableHeight() const { return drawableH_; }
    bool inBackground() const { return background_; }
    // The GL context's version and renderer, for logs.
    std::string Description() const;

private:
    bool CreateWithContext(const std::string& title, int width, int height, unsigned flags,
                           std::string* error);
    void UpdateDrawableSize();
    vec2 ToScreen(float windowX, float windowY) const;
    void ReleaseEverything(Input& input);

    void* window_ = nullptr;   // SDL_Window
    void* context_ = nullptr;  // SDL_GLContext
    bool videoInitialised_ = false;
    int drawableW_ = 0, drawableH_ = 0;
    bool background_ = false;
    bool mouseDown_ = false;
    std::map<long long, int> fingers_;  // SDL finger id → the game's finger id
    std::set<std::string> keysDown_;
};

}  // namespace camp
