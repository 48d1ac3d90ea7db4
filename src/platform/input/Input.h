// Keys, fingers and the 2D controls that on-screen controls write, fed by the window or the sim's timeline
// and read by the game once per frame. Feeding never changes what this frame reads: keys and touches land
// at the start of the next frame. Control values are the exception: an on-screen control writes one
// during a frame and the next physics step reads it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace camp {

enum class TouchPhase { None = 0, Began = 1, Moved = 2, Ended = 3, Canceled = 4, Stationary = 5 };

// One finger's touch in the current frame. Screen pixels, origin bottom-left, y up, as the UI uses.
struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::None;
    vec2 startScreenPosition{0, 0};  // where the finger went down
    vec2 screenPosition{0, 0};
    vec2 delta{0, 0};  // movement since the previous frame
};

// The fingers on the screen, in the order they went down. A finger that lifts is reported once as Ended
// (or Canceled) and is gone the frame after. A finger goes down and lifts in different frames even when
// both arrive between two frames, so every touch is seen as Began first.
class TouchTracker {
public:
    // The game switches the tracker with its own input manager; it starts off. While off it reports no
    // fingers, but keeps following them, so the UI works and fingers reappear where they are now.
    void Enable() { enabled_ = true; }
    void Disable() { enabled_ = false; }
    bool enabled() const { return enabled_; }

    // The game's view: empty while the tracker is off.
    const std::vector<Touch>& activeTouches() const;
    int activeFingerCount() const { return static_cast<int>(activeTouches().size()); }
    // Every finger whatever the switch says; the UI event system reads these.
    const std::vector<Touch>& allTouches() const { return fingers_; }
    const Touch* FindFinger(int fingerId) const;
    bool IsDownOrQueued(int fingerId) const;

private:
    friend class Input;
    enum class Kind { Down, Move, Up, Cancel };
    struct Event {
        Kind kind;
        int fingerId;
        vec2 position;
    };
    void BeginFrame();

    bool enabled_ = false;
    std::vector<Touch> fingers_;
    std::vector<Event> queued_;
};

class Input {
public:
    // Key names as the game and the timeline use them: "A".."Z", "0".."9", "Space", "Backspace",
    // "Escape", "Enter", "Tab", "Up", "Down", "Left", "Right", "F1".."F12".
    static bool IsKnownKey(std::string_view key);

    // Feeding: changes land at the start of the next frame.
    void PressKey(std::string_view key);  // goes down (and stays down until released)
    void ReleaseKey(std::string_view key);
    void TapKey(std::string_view key);  // down for one frame
    void SetPointerPosition(vec2 screen) { pointer_ = screen; }
    // Fingers, in screen pixels (origin bottom-left). The mouse's left button is finger 0. Moves and lifts
    // of a finger that is not down are ignored; a second down of a finger that is down moves it.
    void TouchDown(int fingerId, vec2 screen);
    void TouchMove(int fingerId, vec2 screen);
    void TouchUp(int fingerId, vec2 screen);
    void TouchCancel(int fingerId);

    // Reading.
    bool GetKeyDown(std::string_view key) const { return down_.count(std::string(key)) > 0; }
    bool GetKeyUp(std::string_view key) const { return up_.count(std::string(key)) > 0; }
    bool GetKey(std::string_view key) const { return held_.count(std::string(key)) > 0; }
    // Follows finger 0 while it is down, and the window's mouse otherwise.
    vec2 pointerPosition() const { return pointer_; }
    TouchTracker& touches() { return touches_; }
    const TouchTracker& touches() const { return touches_; }

    // 2D controls by path, such as "<Gamepad>/leftStick". A control nobody wrote reads (0, 0).
    void WriteControl(std::string_view path, vec2 value);
    vec2 ReadControl(std::string_view path) const;

    // Whether W, A, S and D steer beside the arrow keys. Developer builds turn it off so that each test
    // key means one thing.
    void SetLetterKeysSteer(bool on) { letterKeysSteer_ = on; }
    bool letterKeysSteer() const { return letterKeysSteer_; }

    // Called by the engine at the start of each frame.
    void BeginFrame();

    static Input& Current();  // the running engine's (defined beside the engine, which owns it)

private:
    struct Change {
        std::string key;
        bool down;
    };
    std::vector<Change> queued_;
    std::vector<std::string> releaseNextFrame_;
    std::set<std::string> held_, down_, up_;
    vec2 pointer_{0, 0};
    TouchTracker touches_;
    std::map<std::string, vec2, std::less<>> controls_;
    bool letterKeysSteer_ = true;
};

// Registers the input and UI components by name for level files: PlayerInput, RectTransform, Canvas,
// Image, EventSystem.
void RegisterInputComponents();

}  // namespace camp
