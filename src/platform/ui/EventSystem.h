// The UI event system: each frame it follows every finger, finds the top-most UI graphic under it and
// tells the element it lands on about the press, the drags, the release and the click.
//
// Order on screen: canvases by sorting order (then creation); inside a canvas, a parent is beneath its
// children and a child beneath its later siblings. Graphics that are inactive, disabled, not raycast
// targets or squashed to zero scale are not hit.
//
// Who hears an event: the nearest object, from the one hit upwards, with a PointerHandler component (an
// on-screen control, a button); if none, the object hit. Every running component of that object hears
// it. Drags and the release go to the element that got the press, wherever the finger is by then; the
// click follows the release if the finger lifts over that same element. There is no drag threshold: a
// stick wants every pixel. A canceled touch releases without a click.
//
// Events are delivered during the event system's own frame step (OnFrame), after the physics steps, so
// what a control writes is read by the next frame's physics steps.
#pragma once

#include <string_view>
#include <vector>

#include "platform/input/Input.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/scene/Handle.h"

namespace camp {

class Camera;
class Engine;
class Scene;
class Graphic;

struct PointerEvent {
    vec2 position{0, 0};                       // screen pixels now
    vec2 pressPosition{0, 0};                  // where the finger went down
    vec2 delta{0, 0};                          // since the previous frame
    int pointerId = 0;                         // the finger id
    const Camera* pressEventCamera = nullptr;  // null for a screen-space overlay canvas
    GameObject* pointerPress = nullptr;        // the element that got the press (null before it)
};

// Marks a component that takes UI pointer events, so a touch on a child graphic (a knob, an icon)
// still reaches it.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
};

class EventSystem : public Component {
public:
    // The event system that delivers events: the first one enabled that is still running. Others wait.
    static EventSystem* current();

    // Is any finger on the screen over a UI graphic that takes touches? (The mouse counts only while its
    // button is down, as finger 0.)
    bool IsPointerOverGameObject() const;
    bool IsPointerOverGameObject(int fingerId) const;

    // The top-most raycast-target graphic's object under a screen point, or null.
    static GameObject* RaycastTopmost(Scene& scene, vec2 screenPoint);
    // A finger going down and up at the centre of the named active UI object, fed through the input like
    // any touch (down next frame, up the frame after), with the lowest finger id not in use. False if no
    // active object has that name or it has no RectTransform.
    static bool Tap(Engine& engine, std::string_view objectName);
    static bool Tap(std::string_view objectName);

    // Where a press goes that lands on no UI graphic: the play area's floating stick, so the whole open
    // screen steers while a finger there still reads as over no UI element.
    Ref<GameObject> openScreenReceiver;

    static void Describe(Fields<EventSystem>& f) {
        f("openScreenReceiver", &EventSystem::openScreenReceiver);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    GameObject* OpenScreenReceiver() const;
    struct Press {
        int fingerId;
        Ref<GameObject> target;
        vec2 pressPosition;
    };
    std::vector<Press> presses_;
};

}  // namespace camp
