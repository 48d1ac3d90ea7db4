// What one frame asks the renderer to draw besides the scene's meshes: the UI of every canvas as a flat
// list in screen pixels, the particles as billboards, and the screen-wide pulse. Built by the UI and
// effects code each frame; the renderer only reads them, so the game stays free of GL.
#pragma once

#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Gui.h"

namespace camp {

class Scene;

// Procedural icons the UI can draw without image files.
enum class UiIcon {
    None = 0,
    Heart = 1,
    Bullet = 2,
    Lock = 3,
    Coin = 4,
    Camp = 5,
    Drone = 6,
    Skull = 7,
    Pistol = 8,
    Rifle = 9,
    PistolMagazine = 10,  // a short straight box magazine
    RifleMagazine = 11,   // a long curved one
    DroneMagazine = 12,   // a belt of rounds
    SoundOn = 13,
    SoundOff = 14,
    VibrateOn = 15,
    VibrateOff = 16,
    Arrow = 17,  // points up (toward +y) before its angle turns it
    Clock = 18,
    Star = 19,
};

struct UiDrawCommand {
    enum class Kind { Rect, RoundedRect, Outline, Icon, Text, Vignette };
    Kind kind = Kind::Rect;
    // Screen pixels, origin bottom-left, y up (as the UI uses); the renderer flips for GL if it must.
    vec2 min{0, 0};
    vec2 size{0, 0};
    vec4 color{1, 1, 1, 1};
    float radius = 0;     // RoundedRect, Outline: corner radius in pixels
    float thickness = 0;  // Outline: line width in pixels
    UiIcon icon = UiIcon::None;
    float angle = 0;  // Icon: radians, counter-clockwise
    // Text
    std::string text;
    float fontSize = 0;  // pixels
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
};

struct Billboard {
    vec3 position{0, 0, 0};  // world
    float size = 0.2f;       // world units
    vec4 color{1, 1, 1, 1};
    bool additive = false;  // adds its light to what is behind (sparks, glows) instead of covering it
};

struct FrameDrawLists {
    std::vector<UiDrawCommand> ui;  // in draw order: later ones on top
    std::vector<Billboard> billboards;
    vec4 screenPulse{0, 0, 0, 0};  // a colour over the screen's edges; alpha 0 draws nothing
    vec3 cameraShakeOffset{0, 0, 0};
};

}  // namespace camp
