/*
 * Owns the SDL window and its GL context, and turns SDL's event queue into calls on Input plus a
 * WindowEvents summary for the caller. Open and OpenOffscreen both go through CreateWithContext,
 * which tries two GL profiles in turn and stores the drawable size that pointer positions are
 * later scaled by. PumpEvents records what is held in keysDown_, mouseDown_ and fingers_, so a
 * release is forwarded only when its press was. ReleaseEverything empties those same records when
 * the window loses focus or is hidden.
 */
#include "platform/render/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/input/Input.h"
#include "platform/render/Gl.h"
#include "platform/scene/Screen.h"

namespace camp {

namespace {

// The key names Input knows, from SDL's key codes (the key as labelled, whatever the layout).
std::string KeyName(SDL_Keycode key) {
    // SDL's letter codes are consecutive, so the offset from SDLK_a picks the capital: SDLK_d is 3
    // past it and gives "D". The digit and function key ranges below work the same way.
    if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('A' + (key - SDLK_a)));
    if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>('0' + (key - SDLK_0)));
    // SDL orders the keypad 1 to 9 and then 0, so keypad 0 lies outside this range and is handled
    // in the switch.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return std::string(1, static_cast<char>('1' + (key - SDLK_KP_1)));
    if (key >= SDLK_F1 && key <= SDLK_F12) return "F" + std::to_string(1 + (key - SDLK_F1));
    switch (key) {
        case SDLK_KP_0:
            return "0";
        case SDLK_SPACE:
            return "Space";
        case SDLK_BACKSPACE:
            return "Backspace";
        case SDLK_ESCAPE:
            return "Escape";
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "Enter";
        case SDLK_TAB:
            return "Tab";
        case SDLK_UP:
            return "Up";
        case SDLK_DOWN:
            return "Down";
        case SDLK_LEFT:
            return "Left";
        case SDLK_RIGHT:
            return "Right";
        default:
            // An empty name means the key has no name here; PumpEvents drops such keys.
            return "";
    }
}

// Drivers that run without showing anything on a screen. A null driver, meaning none was started,
// counts as one too.
bool IsHeadlessDriver(const char* driver) {
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

}  // namespace

Window::Window() = default;

// Torn down in reverse order of creation: the context needs its window, and both need the video
// subsystem. Each step has its own check, so a window that never opened, or failed halfway, undoes
// only what it did.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Starts video just long enough to see which driver SDL picks. SDL counts subsystem starts, so the
// matching quit leaves video running for anyone else who started it. `why` may be null and is left
// untouched on success.
bool Window::DisplayAvailable(std::string* why) {
#if defined(__linux__)
    // Probing SDL's drivers with no display prints complaints of its own; the environment already says.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        if (why) *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // The display count can only be asked while video is running, so the quit waits until after
    // this.
    bool ok = !IsHeadlessDriver(driver) && SDL_GetNumVideoDisplays() > 0;
    if (!ok && why) *why = std::string("SDL found only its ") + (driver ? driver : "no") + " video driver";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

// On success the new context is current and the drawable size is known. On failure window_ and
// context_ are left as they were, and `error` carries the reason from the last profile tried.
bool Window::CreateWithContext(const std::string& title, int width, int height, unsigned flags,
                               std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // Set before any window is tried, so the destructor balances the start above even when both
    // profiles fail.
    videoInitialised_ = true;
    // The desktop profile first; where only GL ES exists the same shaders compile as GLSL ES 3.00.
    struct Profile {
        int mask, major, minor;
    };
    const Profile profiles[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
    std::string why;
    for (const Profile& p : profiles) {
        // GL attributes are global to SDL and are read when the window is created. Each try
        // therefore clears them, sets its own and makes a fresh window instead of reusing the last
        // one.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, p.mask);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, p.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, p.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the scene has its own depth buffer
        SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                         height, flags | SDL_WINDOW_OPENGL);
        if (!w) {
            why = SDL_GetError();
            continue;
        }
        SDL_GLContext c = SDL_GL_CreateContext(w);
        if (!c) {
            // Taken before the window is destroyed, since later SDL calls may replace the message.
            why = SDL_GetError();
            SDL_DestroyWindow(w);
            continue;
        }
        window_ = w;
        context_ = c;
        SDL_GL_MakeCurrent(w, c);
        // Reads window_, so it has to follow the assignment above.
        UpdateDrawableSize();
        return true;
    }
    if (error) *error = "no OpenGL 3.3 or OpenGL ES 3.0 context: " + why;
    return false;
}

bool Window::Open(const WindowOptions& options, std::string* error) {
    unsigned flags = SDL_WINDOW_ALLOW_HIGHDPI | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
    int width = options.width, height = options.height;
    // A phone-shaped window taller than the desktop is scaled down to fit, keeping its shape.
    SDL_Rect usable{};
    // Display bounds can only be read with video running. This start is temporary and a failure is
    // passed over: CreateWithContext starts video again and reports the error itself.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.w > 0) {
            // The 1.0 means a window is never enlarged. For 405 x 877 on a usable area of 1366 x
            // 768, the height decides: 0.92 * 768 / 877 is about 0.806, which gives 326 x 706.
            double fit = std::min({1.0, 0.92 * usable.h / height, 0.92 * usable.w / width});
            width = std::max(1, static_cast<int>(width * fit));
            height = std::max(1, static_cast<int>(height * fit));
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (!CreateWithContext(options.title, width, height, flags, error)) return false;
    // Screen works in drawable pixels, which on a high-DPI display outnumber the points asked for.
    Screen::SetSize(drawableW_, drawableH_);
    return true;
}

// SDL chooses its driver when video starts, so the hint must be set before CreateWithContext.
bool Window::OpenOffscreen(int width, int height, std::string* error) {
    // Whatever the environment says: screenshots never need, or wait for, a display.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    return CreateWithContext("offscreen", width, height, SDL_WINDOW_HIDDEN, error);
}

void Window::UpdateDrawableSize() {
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &drawableW_, &drawableH_);
}

// Scales window points to drawable pixels and flips y. With a 405 x 877 window and an 810 x 1754
// drawable, (100, 200) becomes (200, 1354). A window size of zero is treated as 1 to avoid
// dividing by it.
vec2 Window::ToScreen(float windowX, float windowY) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &ww, &wh);
    float sx = static_cast<float>(drawableW_) / static_cast<float>(ww > 0 ? ww : 1);
    float sy = static_cast<float>(drawableH_) / static_cast<float>(wh > 0 ? wh : 1);
    // SDL counts y down from the top; the game's screen counts it up from the bottom.
    return {windowX * sx, static_cast<float>(drawableH_) - windowY * sy};
}

// Clearing the records also means that a key, button or finger release arriving later finds no
// match and is ignored.
void Window::ReleaseEverything(Input& input) {
    // Nothing stays held while the window is away: no stuck keys or fingers on return.
    for (const std::string& k : keysDown_) input.ReleaseKey(k);
    keysDown_.clear();
    if (mouseDown_) input.TouchCancel(0);
    mouseDown_ = false;
    for (auto& [sdlId, id] : fingers_) input.TouchCancel(id);
    fingers_.clear();
}

// Empties the whole queue in one call. The flags add up over it, so toBackground and toForeground
// can both be set if focus went and came back in between.
WindowEvents Window::PumpEvents(Input& input) {
    WindowEvents out;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                out.quit = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                if (!background_) out.toBackground = true;
                background_ = true;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                if (background_) out.toForeground = true;
                background_ = false;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        UpdateDrawableSize();
                        Screen::SetSize(drawableW_, drawableH_);
                        out.resized = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        // Minimising can send several of these events in a row; background_ lets
                        // only the first report the change.
                        if (!background_) out.toBackground = true;
                        background_ = true;
                        ReleaseEverything(input);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED:
                        if (background_) out.toForeground = true;
                        background_ = false;
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        out.quit = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEMOTION: {
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // the touch itself reports this
                vec2 p = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                input.SetPointerPosition(p);
                // The pointer position follows the mouse at all times, but finger 0 moves only
                // while the button is down.
                if (mouseDown_) input.TouchMove(0, p);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // SDL also makes mouse events out of touches; without this check one touch would
                // press as finger 0 and again under its own id.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                vec2 p = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                input.SetPointerPosition(p);
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    out.personActed = true;
                    input.TouchDown(0, p);
                    mouseDown_ = true;
                } else if (mouseDown_) {
                    input.TouchUp(0, p);
                    mouseDown_ = false;
                }
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Touch positions come as fractions of the window from the top left, so they scale
                // straight to pixels without ToScreen: y 0.25 on a drawable 1754 high gives
                // 1315.5.
                vec2 p{e.tfinger.x * static_cast<float>(drawableW_),
                       (1 - e.tfinger.y) * static_cast<float>(drawableH_)};
                auto sdlId = static_cast<long long>(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN) {
                    // With ids 1 and 3 in use, a new finger gets 2.
                    auto taken = [&](int id) {
                        for (auto& [k, v] : fingers_)
                            if (v == id) return true;
                        return false;
                    };
                    int id = 1;  // the lowest free id: finger 0 is the mouse
                    while (taken(id)) ++id;
                    fingers_[sdlId] = id;
                    out.personActed = true;
                    input.TouchDown(id, p);
                    break;
                }
                auto it = fingers_.find(sdlId);
                // A finger with no entry was cancelled earlier or never seen going down.
                if (it == fingers_.end()) break;
                if (e.type == SDL_FINGERMOTION) {
                    input.TouchMove(it->second, p);
                } else {
                    input.TouchUp(it->second, p);
                    // Frees the id for the next finger, after its last use above.
                    fingers_.erase(it);
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // A held key repeats its down event; only the first counts as a press.
                if (e.key.repeat) break;
                std::string name = KeyName(e.key.keysym.sym);
                if (name.empty() || !Input::IsKnownKey(name)) break;
                if (e.type == SDL_KEYDOWN) {
                    out.personActed = true;
                    if (name == "Escape") out.escape = true;
                    if (name == "F12") out.screenshot = true;
                    input.PressKey(name);
                    keysDown_.insert(name);
                } else if (keysDown_.erase(name)) {
                    input.ReleaseKey(name);
                }
                break;
            }
            default:
                break;
        }
    }
    return out;
}

void Window::Swap() {
    if (window_) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

// Applies to the current GL context, so it has no effect until a window is open.
void Window::SetSwapInterval(int interval) {
    if (window_) SDL_GL_SetSwapInterval(interval);
}

// glGetString needs a current context, hence the early return; a null answer shows as "?".
std::string Window::Description() const {
    if (!context_) return "no context";
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(version ? version : "?") + " on " + (renderer ? renderer : "?");
}

}  // namespace camp
