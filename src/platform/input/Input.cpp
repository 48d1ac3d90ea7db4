/*
 * Queues key and touch events as they arrive and turns them into per-frame state in BeginFrame.
 * Keys pass from queued_ into held_, with down_ and up_ listing just this frame's changes; touches
 * pass through the tracker's own queue into fingers_. Control values skip the queues and can be
 * read back at once.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <array>
#include <set>

namespace camp {

bool Input::IsKnownKey(std::string_view key) {
    if (key.size() == 1) {
        char c = key[0];
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    static const std::array<std::string_view, 9> named = {"Space", "Backspace", "Escape", "Enter", "Tab",
                                                          "Up",    "Down",      "Left",   "Right"};
    for (auto n : named)
        if (n == key) return true;
    // A lone "F" has already returned as a letter. The length limit leaves one or two digits:
    // "F12" builds 1, then 1 * 10 + 2 = 12, while "F13" gives 13 and is refused.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int n = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        return n >= 1 && n <= 12;
    }
    return false;
}

void Input::PressKey(std::string_view key) {
    queued_.push_back({std::string(key), true});
}
void Input::ReleaseKey(std::string_view key) {
    queued_.push_back({std::string(key), false});
}
void Input::TapKey(std::string_view key) {
    PressKey(key);
    releaseNextFrame_.emplace_back(key);
}

void Input::BeginFrame() {
    down_.clear();
    up_.clear();
    // A tap's release is listed when the tap is fed, but it belongs to the frame after its press lands:
    // hold one release back for each tap press landing now, so the key is down for exactly one frame.
    std::multiset<std::string> landing;
    for (auto& c : queued_)
        if (c.down) landing.insert(c.key);
    std::vector<std::string> releases, later;
    // Tap a key before each of two frames: the second frame finds two releases listed and one
    // press landing, so one release waits and the other goes out, and the key is in both up_ and
    // down_.
    for (auto& k : releaseNextFrame_) {
        if (auto it = landing.find(k); it != landing.end()) {
            landing.erase(it);
            later.push_back(k);
        } else {
            releases.push_back(k);
        }
    }
    releaseNextFrame_ = std::move(later);
    // Taps from the previous frame come up now; what was queued since then lands after.
    for (auto& k : releases)
        if (held_.erase(k)) up_.insert(k);
    for (auto& c : queued_) {
        if (c.down) {
            // A press of a key already held inserts nothing, so a repeated press does not show up
            // in down_ again.
            if (held_.insert(c.key).second) down_.insert(c.key);
        } else if (held_.erase(c.key)) {
            up_.insert(c.key);
        }
    }
    queued_.clear();

    touches_.BeginFrame();
    // Read after the tracker's update, so the pointer has this frame's position. With no finger 0
    // it stays where it last was.
    if (const Touch* mouse = touches_.FindFinger(0)) pointer_ = mouse->screenPosition;
}

void Input::TouchDown(int fingerId, vec2 screen) {
    touches_.queued_.push_back({TouchTracker::Kind::Down, fingerId, screen});
}
void Input::TouchMove(int fingerId, vec2 screen) {
    touches_.queued_.push_back({TouchTracker::Kind::Move, fingerId, screen});
}
void Input::TouchUp(int fingerId, vec2 screen) {
    touches_.queued_.push_back({TouchTracker::Kind::Up, fingerId, screen});
}
void Input::TouchCancel(int fingerId) {
    // The position is a filler: BeginFrame does not read it for a cancel, and the touch keeps its
    // last place.
    touches_.queued_.push_back({TouchTracker::Kind::Cancel, fingerId, {0, 0}});
}

void Input::WriteControl(std::string_view path, vec2 value) {
    if (auto it = controls_.find(path); it != controls_.end()) {
        it->second = value;
    } else {
        controls_.emplace(std::string(path), value);
    }
}
vec2 Input::ReadControl(std::string_view path) const {
    auto it = controls_.find(path);
    return it == controls_.end() ? vec2(0, 0) : it->second;
}

// ---- Touches ----

const std::vector<Touch>& TouchTracker::activeTouches() const {
    // Disabling only hides the list; BeginFrame goes on tracking and FindFinger still answers.
    static const std::vector<Touch> none;
    return enabled_ ? fingers_ : none;
}

const Touch* TouchTracker::FindFinger(int fingerId) const {
    for (const Touch& t : fingers_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

bool TouchTracker::IsDownOrQueued(int fingerId) const {
    if (FindFinger(fingerId)) return true;
    return std::any_of(queued_.begin(), queued_.end(),
                       [&](const Event& e) { return e.fingerId == fingerId; });
}

void TouchTracker::BeginFrame() {
    // A lifted finger stays listed for one frame and goes here, before the queue is read, so that
    // a waiting down can reuse its id.
    std::erase_if(fingers_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : fingers_) {
        t.phase = TouchPhase::Stationary;
        t.delta = {0, 0};
    }
    auto find = [&](int id) -> Touch* {
        for (Touch& t : fingers_)
            if (t.fingerId == id) return &t;
        return nullptr;
    };
    auto moveTo = [](Touch& t, vec2 p) {
        // Moves within a frame add up: x going 10, 14, 20 gives a delta of 4 + 6 = 10. A finger
        // that began this frame keeps Began, so its start is not hidden by a move.
        if (p == t.screenPosition) return;
        t.delta += p - t.screenPosition;
        t.screenPosition = p;
        if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
    };
    auto lifted = [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    };
    // A lift right after its down, or a down right after its lift, waits a frame so that each phase is
    // seen; so does everything queued after it for that finger, to keep the finger's order.
    std::vector<Event> later;
    // Down, up, down queued together for one finger take three frames: Began with the rest
    // waiting, then Ended with the second down waiting, then Began again.
    std::set<int> waiting;
    for (const Event& e : queued_) {
        if (waiting.count(e.fingerId)) {
            later.push_back(e);
            continue;
        }
        // Looked up afresh for each event, because the push_back below can move the elements of
        // fingers_.
        Touch* t = find(e.fingerId);
        bool wait = false;
        switch (e.kind) {
            case Kind::Down:
                if (!t) {
                    fingers_.push_back({e.fingerId, TouchPhase::Began, e.position, e.position, {0, 0}});
                } else if (lifted(*t)) {
                    wait = true;
                } else {
                    moveTo(*t, e.position);
                }
                break;
            case Kind::Move:
                if (t && !lifted(*t)) moveTo(*t, e.position);
                break;
            case Kind::Up:
            case Kind::Cancel:
                if (!t || lifted(*t)) break;
                if (t->phase == TouchPhase::Began) {
                    wait = true;
                    break;
                }
                if (e.kind == Kind::Up) {
                    // The move has to come before the phase: moveTo sets Moved, which would
                    // overwrite Ended and leave the finger listed as if still down.
                    moveTo(*t, e.position);
                    t->phase = TouchPhase::Ended;
                } else {
                    t->phase = TouchPhase::Canceled;
                }
                break;
        }
        if (wait) {
            waiting.insert(e.fingerId);
            later.push_back(e);
        }
    }
    queued_ = std::move(later);
}

}  // namespace camp
