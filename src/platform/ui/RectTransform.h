// UI rectangles and the screen-space canvas they sit on. UI world space is screen pixels (origin
// bottom-left, y up): the canvas places itself at the screen centre scaled by its scale factor, so a UI
// element put at a screen position with Transform or RectTransform::SetPosition lands under that pixel.
//
// The Transform stays the one pose of a UI object; the rectangle adds its size and anchoring. The
// anchored position is kept in step with the Transform both ways: moving the Transform by code changes
// the anchored position, and a change of the parent's size (a new screen size) moves the Transform so the
// anchored position holds, as anchors promise.
#pragma once

#include <array>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class Camera;  // camera-space canvases come with the renderer; overlay canvases take no camera

struct UiRect {
    vec2 min{0, 0};
    vec2 size{0, 0};
    vec2 max() const { return min + size; }
    vec2 center() const { return min + size * 0.5f; }
    bool Contains(vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max().x && p.y <= max().y; }
};

class RectTransform : public Component {
public:
    // Where the pivot sits against the anchor point (the point of the anchor box at the pivot's fraction).
    vec2 anchoredPosition() const;
    void SetAnchoredPosition(vec2 p);
    vec2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(vec2 s);
    vec2 pivot() const { return pivot_; }
    void SetPivot(vec2 p);
    vec2 anchorMin() const { return anchorMin_; }
    vec2 anchorMax() const { return anchorMax_; }
    void SetAnchors(vec2 min, vec2 max);

    // The rectangle in its own local space: size = parent size × (anchorMax − anchorMin) + sizeDelta,
    // with the pivot at (0, 0).
    UiRect rect() const;
    // World (= screen pixel) corners: bottom-left, top-left, top-right, bottom-right.
    std::array<vec3, 4> GetWorldCorners() const;
    // The screen pixels the rectangle covers (the bounding box of its corners).
    UiRect screenRect() const;
    // Puts the pivot at a world (screen) position, e.g. (touch.startScreenPosition, 0).
    void SetPosition(vec3 world);
    vec3 position() const;

    // Brings this rectangle and its parents up to date with the screen and with Transform moves.
    void Sync() const;

    // While false the element and everything under it are left out of the drawing and of the touch hit
    // test, and nothing else changes: they stay active and run, and an open-screen receiver among them
    // still takes the touches that hit nothing. Not part of a level file.
    bool drawn = true;
    // Drawn, and so is every rectangle above it.
    bool drawnInHierarchy() const;

    static void Describe(Fields<RectTransform>& f) {
        f("anchoredPosition", &RectTransform::anchoredPosition_)("sizeDelta", &RectTransform::sizeDelta_);
        f("pivot", &RectTransform::pivot_)("anchorMin", &RectTransform::anchorMin_);
        f("anchorMax", &RectTransform::anchorMax_);
    }

protected:
    void OnCreate() override { Sync(); }

private:
    vec2 AnchorPoint() const;  // in the parent's local space
    void SyncSelf() const;
    static void SyncDown(const Transform& t);  // syncs t's object after everything above it
    void Place() const;  // Transform ← anchored position

    mutable vec2 anchoredPosition_{0, 0};
    vec2 sizeDelta_{100, 100};
    vec2 pivot_{0.5f, 0.5f};
    vec2 anchorMin_{0.5f, 0.5f};
    vec2 anchorMax_{0.5f, 0.5f};
    // The local position and anchor point of the last sync: a different position means code moved the
    // Transform, a different anchor point means the parent (or the anchoring) changed.
    mutable bool placed_ = false;
    mutable vec2 syncedLocal_{0, 0};
    mutable vec2 syncedAnchor_{0, 0};
};

// A screen-space overlay canvas: the root of a UI tree. Its size in UI units is the screen size divided by
// the scale factor. The scale factor blends matching the reference width (0) and height (1) in log space:
// scale = (w / refW)^(1 − m) × (h / refH)^m, so 0.5 keeps the reference area's geometric mean. A portrait
// game usually matches width (0): the layout never grows wider than the screen. With matchShorterSide the
// screen's shorter side is matched to the reference's shorter side instead, so a phone turned on its side
// keeps the same text and button sizes and gains room across.
class Canvas : public Component {
public:
    vec2 referenceResolution{720, 1560};
    float matchWidthOrHeight = 0;
    bool matchShorterSide = false;
    // With matchShorterSide: the canvas's longer side is never shorter than this many units (0: no
    // floor), so a stubby screen (3:4) shrinks the layout a little rather than stacking panels.
    float minimumLongerSide = 0;
    int sortingOrder = 0;  // canvases with a higher order are drawn, and hit, above lower ones

    float scaleFactor() const;
    vec2 size() const;  // in UI units
    // Places the canvas's Transform to cover the screen; done before each UI query.
    void Sync() const;

    static void Describe(Fields<Canvas>& f) {
        f("referenceResolution", &Canvas::referenceResolution)("matchWidthOrHeight",
                                                               &Canvas::matchWidthOrHeight);
        f("sortingOrder", &Canvas::sortingOrder)("matchShorterSide", &Canvas::matchShorterSide)(
            "minimumLongerSide", &Canvas::minimumLongerSide);
    }

protected:
    void OnCreate() override { Sync(); }
};

// Screen point → the rectangle's local space (pivot at (0, 0)), through the rectangle's plane. `camera` is
// the event's press camera, null for an overlay canvas. False if the plane is edge-on or degenerate.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, vec2 screenPoint, const Camera* camera,
                                        vec2& localPoint);
bool RectangleContainsScreenPoint(const RectTransform& rect, vec2 screenPoint,
                                  const Camera* camera = nullptr);

}  // namespace camp
