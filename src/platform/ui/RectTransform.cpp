/*
 * Keeps UI rectangles and their Transforms in step with the screen on demand: position queries and
 * the setters first call Sync, which walks from the root down, letting a canvas fit the screen and
 * each rectangle reconcile its Transform with its anchors. The synced fields hold the state last
 * agreed on, so even a const query may move Transforms. rect() needs no sync, since it derives its
 * size from the parents up to the canvas and reads no pose. The point conversions at the end do
 * read the pose, so they sync first.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Screen.h"

namespace camp {

namespace {

// The rectangle a child is anchored in: the parent's size and pivot in the parent's local space. A parent
// that is neither a canvas nor a rectangle gives a point, so anchors mean nothing there.
struct ParentFrame {
    vec2 size{0, 0};
    vec2 pivot{0, 0};
};

ParentFrame FrameOf(const GameObject& object) {
    // A canvas sits at the screen centre, so its frame has a centre pivot whatever a rectangle on
    // the same object says.
    if (const Canvas* c = object.GetComponent<Canvas>()) return {c->size(), {0.5f, 0.5f}};
    if (const RectTransform* r = object.GetComponent<RectTransform>()) return {r->rect().size, r->pivot()};
    return {};
}

ParentFrame ParentFrameOf(const Transform& t) {
    return t.parent() ? FrameOf(t.parent()->gameObject()) : ParentFrame{};
}

}  // namespace

// ---- RectTransform ----

bool RectTransform::drawnInHierarchy() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (const RectTransform* r = t->gameObject().GetComponent<RectTransform>(); r && !r->drawn)
            return false;
    return true;
}

UiRect RectTransform::rect() const {
    vec2 size;
    vec2 pivot = pivot_;
    if (const Canvas* c = gameObject().GetComponent<Canvas>()) {
        size = c->size();
        pivot = {0.5f, 0.5f};
    } else {
        // A parent 720 wide with anchors 0 and 1 and a delta of -40 gives 680; equal anchors leave
        // just the delta.
        size = ParentFrameOf(transform()).size * (anchorMax_ - anchorMin_) + sizeDelta_;
    }
    return {-pivot * size, size};
}

vec2 RectTransform::AnchorPoint() const {
    ParentFrame p = ParentFrameOf(transform());
    vec2 parentMin = -p.pivot * p.size;
    // With a centred parent pivot, width 720, anchors 0 and 1 and pivot 0.25, x is -360 + 180 =
    // -180.
    return parentMin + p.size * glm::mix(anchorMin_, anchorMax_, pivot_);
}

void RectTransform::Place() const {
    vec3 local = transform().localPosition();
    vec2 xy = syncedAnchor_ + anchoredPosition_;
    if (local.x != xy.x || local.y != xy.y) transform().SetLocalPosition({xy, local.z});
    syncedLocal_ = xy;
    placed_ = true;
}

void RectTransform::SyncSelf() const {
    if (gameObject().GetComponent<Canvas>()) return;  // the canvas places its own object
    vec2 anchor = AnchorPoint();
    vec2 local(transform().localPosition());
    // Tested before the anchor: if the Transform and the parent both changed since the last sync,
    // the moved position wins. Before the first placement the stored anchored position wins
    // instead.
    if (placed_ && local != syncedLocal_) {
        // Code moved the Transform: that is the new anchored position.
        anchoredPosition_ = local - anchor;
        syncedAnchor_ = anchor;
        syncedLocal_ = local;
    } else if (!placed_ || anchor != syncedAnchor_) {
        syncedAnchor_ = anchor;
        Place();
    }
}

void RectTransform::SyncDown(const Transform& t) {
    if (t.parent()) SyncDown(*t.parent());  // the root first, so each rectangle sees its parent synced
    const GameObject& o = t.gameObject();
    if (const Canvas* c = o.GetComponent<Canvas>()) {
        c->Sync();
    } else if (const RectTransform* r = o.GetComponent<RectTransform>()) {
        r->SyncSelf();
    }
}

void RectTransform::Sync() const {
    SyncDown(transform());
}

vec2 RectTransform::anchoredPosition() const {
    Sync();
    return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(vec2 p) {
    Sync();
    anchoredPosition_ = p;
    Place();
}

void RectTransform::SetSizeDelta(vec2 s) {
    // This rectangle's anchor point doesn't depend on its own size, so nothing is placed here;
    // children find the change at their next sync.
    Sync();
    sizeDelta_ = s;
}

void RectTransform::SetPivot(vec2 p) {
    // Takes in a pending Transform move against the old anchor point; after the change that move
    // would be measured from the new one.
    Sync();
    pivot_ = p;
    SyncSelf();
}

void RectTransform::SetAnchors(vec2 min, vec2 max) {
    Sync();
    anchorMin_ = min;
    anchorMax_ = max;
    SyncSelf();
}

std::array<vec3, 4> RectTransform::GetWorldCorners() const {
    Sync();
    UiRect r = rect();
    glm::mat4 m = transform().localToWorldMatrix();
    auto at = [&](float x, float y) { return vec3(m * vec4(x, y, 0, 1)); };
    return {at(r.min.x, r.min.y), at(r.min.x, r.max().y), at(r.max().x, r.max().y), at(r.max().x, r.min.y)};
}

UiRect RectTransform::screenRect() const {
    auto c = GetWorldCorners();
    vec2 lo(c[0]), hi(c[0]);
    for (const vec3& p : c) {
        lo = glm::min(lo, vec2(p));
        hi = glm::max(hi, vec2(p));
    }
    return {lo, hi - lo};
}

void RectTransform::SetPosition(vec3 world) {
    Sync();
    transform().SetPosition(world);
    SyncSelf();
}

vec3 RectTransform::position() const {
    Sync();
    return transform().position();
}

// ---- Canvas ----

float Canvas::scaleFactor() const {
    vec2 ref = referenceResolution;
    if (ref.x <= 0 || ref.y <= 0) return 1;
    if (matchShorterSide) {
        float scale = static_cast<float>(std::min(Screen::width(), Screen::height())) / std::min(ref.x, ref.y);
        float longer = static_cast<float>(std::max(Screen::width(), Screen::height()));
        // A 768×1024 screen with a shorter reference side of 720 gives about 1.07; a floor of 1280
        // units lowers it to 0.8.
        if (minimumLongerSide > 0 && longer > 0) scale = std::min(scale, longer / minimumLongerSide);
        return scale;
    }
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    float logW = std::log2(static_cast<float>(Screen::width()) / ref.x);
    float logH = std::log2(static_cast<float>(Screen::height()) / ref.y);
    // Twice the reference width and half its height give logs 1 and -1, so m = 0.5 yields scale 1.
    return std::exp2(logW + (logH - logW) * m);
}

vec2 Canvas::size() const {
    return vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())) / scaleFactor();
}

void Canvas::Sync() const {
    float s = scaleFactor();
    vec3 centre(Screen::width() * 0.5f, Screen::height() * 0.5f, 0);
    Transform& t = transform();
    if (t.localScale() != vec3(s)) t.SetLocalScale(vec3(s));
    if (t.position() != centre) t.SetPosition(centre);
}

// ---- Conversions ----

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, vec2 screenPoint, const Camera*,
                                        vec2& localPoint) {
    rect.Sync();
    glm::mat4 m = rect.transform().localToWorldMatrix();
    vec3 origin(m[3]), ax(m[0]), ay(m[1]);
    vec3 n = glm::cross(ax, ay);
    float n2 = glm::dot(n, n);
    if (n2 < 1e-12f || std::abs(n.z) < 1e-6f * std::sqrt(n2)) return false;  // squashed or edge-on
    // The screen ray runs along +z from the pixel; meet it with the rectangle's plane, then solve for the
    // in-plane coordinates (this also copes with a zero z scale, which a plain inverse would not).
    vec3 o(screenPoint, 0);
    vec3 hit = o + vec3(0, 0, glm::dot(origin - o, n) / n.z);
    vec3 r = hit - origin;
    float a = glm::dot(ax, ax), b = glm::dot(ax, ay), c = glm::dot(ay, ay);
    float det = a * c - b * b;
    if (det < 1e-12f) return false;
    float rx = glm::dot(r, ax), ry = glm::dot(r, ay);
    // Solves for both coordinates together, as the axes may be skewed. With perpendicular axes of
    // length 2, a hit 10 pixels along x gives 20 / 4 = 5 units.
    localPoint = {(c * rx - b * ry) / det, (a * ry - b * rx) / det};
    return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, vec2 screenPoint, const Camera* camera) {
    vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    UiRect r = rect.rect();
    // Contains counts the edges, so an empty rectangle would otherwise still be hit at its own
    // point.
    if (r.size.x <= 0 || r.size.y <= 0) return false;
    return r.Contains(local);
}

}  // namespace camp
