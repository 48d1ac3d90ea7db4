#include "platform/ui/UiDraw.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace camp {

namespace {

bool IsRootCanvas(const Canvas& c) {
    for (const Transform* t = c.transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

// Pixels per UI unit along the element's own x and y axes; zero when it is squashed flat.
vec2 PixelScale(const Transform& t) {
    glm::mat4 m = t.localToWorldMatrix();
    return {glm::length(vec3(m[0])), glm::length(vec3(m[1]))};
}

bool IsSquashed(const Transform& t) {
    glm::mat4 m = t.localToWorldMatrix();
    vec3 n = glm::cross(vec3(m[0]), vec3(m[1]));
    return glm::dot(n, n) < 1e-12f;  // the hit test's own measure, so what cannot be hit is not drawn
}

UiDrawCommand Box(UiDrawCommand::Kind kind, const UiRect& r, vec4 color) {
    UiDrawCommand c;
    c.kind = kind;
    c.min = r.min;
    c.size = r.size;
    c.color = color;
    return c;
}

// A bar filled from the left: the background over the whole rectangle, the fill over its share.
void EmitBar(const UiRect& r, float fraction, vec4 background, vec4 fill, std::vector<UiDrawCommand>& out) {
    out.push_back(Box(UiDrawCommand::Kind::Rect, r, background));
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    if (fraction <= 0) return;
    out.push_back(Box(UiDrawCommand::Kind::Rect, {r.min, {r.size.x * fraction, r.size.y}}, fill));
}

vec4 ButtonTint(const GameObject& o) {
    const Button* b = o.GetComponent<Button>();
    if (!b || !b->isActiveAndEnabled()) return vec4(1);
    if (!b->interactable) return b->disabledColor;
    return b->isPressed() ? b->pressedColor : b->normalColor;
}

void EmitImage(const Image& image, const UiRect& r, float scale, vec4 tint, std::vector<UiDrawCommand>& out) {
    vec4 color = image.color * tint;
    switch (image.shape) {
        case ImageShape::Solid:
            out.push_back(Box(UiDrawCommand::Kind::Rect, r, color));
            break;
        case ImageShape::Rounded: {
            UiDrawCommand c = Box(UiDrawCommand::Kind::RoundedRect, r, color);
            c.radius = image.cornerRadius * scale;
            out.push_back(c);
            break;
        }
        case ImageShape::Outline: {
            UiDrawCommand c = Box(UiDrawCommand::Kind::Outline, r, color);
            c.radius = image.cornerRadius * scale;
            c.thickness = image.outlineThickness * scale;
            out.push_back(c);
            break;
        }
        case ImageShape::Icon: {
            UiDrawCommand c = Box(UiDrawCommand::Kind::Icon, r, color);
            c.icon = image.icon;
            c.angle = glm::radians(image.iconAngle);
            out.push_back(c);
            break;
        }
        case ImageShape::Vignette:
            out.push_back(Box(UiDrawCommand::Kind::Vignette, r, color));
            break;
        default:  // an out-of-range number from a level file still shows where the image is
            out.push_back(Box(UiDrawCommand::Kind::Rect, r, color));
            break;
    }
}

// Components draw in the order they sit on the object, so a level can put a label over its own
// background by listing the image first.
void EmitElement(GameObject& o, std::vector<UiDrawCommand>& out) {
    const RectTransform* rt = o.GetComponent<RectTransform>();
    if (!rt || o.GetComponent<Canvas>()) return;
    UiRect r = rt->screenRect();
    vec2 px = PixelScale(o.transform);
    float scale = std::min(px.x, px.y);
    vec4 tint = ButtonTint(o);
    for (auto& comp : o.components()) {
        if (!comp->isActiveAndEnabled()) continue;
        if (const auto* image = ComponentAs<const Image>(comp.get())) {
            EmitImage(*image, r, scale, tint, out);
        } else if (const auto* text = ComponentAs<const Text>(comp.get())) {
            UiDrawCommand c = Box(UiDrawCommand::Kind::Text, r, text->color);
            c.text = text->text;
            c.fontSize = text->fontSize * px.y;  // the canvas's scale factor is part of the element's
            c.alignment = text->alignment;
            c.bold = text->bold;
            out.push_back(std::move(c));
        } else if (const auto* slider = ComponentAs<const Slider>(comp.get())) {
            EmitBar(r, slider->drawnFill(), slider->backgroundColor, slider->fillColor, out);
        } else if (const auto* bar = ComponentAs<const ProgressBar>(comp.get())) {
            EmitBar(r, bar->fill(), bar->backgroundColor, bar->fillColor, out);
        }
    }
}

// The event system's hit order: parent first, children in sibling order, so later commands are on top.
void EmitTree(GameObject& o, std::vector<UiDrawCommand>& out) {
    if (!o.activeInHierarchy() || o.isDestroyed() || IsSquashed(o.transform)) return;
    if (const RectTransform* rt = o.GetComponent<RectTransform>(); rt && !rt->drawn) return;
    EmitElement(o, out);
    for (Transform* c : o.transform.children()) EmitTree(c->gameObject(), out);
}

}  // namespace

void BuildUiDrawList(Scene& scene, std::vector<UiDrawCommand>& out) {
    std::vector<Canvas*> canvases = scene.FindObjectsOfType<Canvas>();
    std::erase_if(canvases, [](const Canvas* c) { return !c->isActiveAndEnabled() || !IsRootCanvas(*c); });
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) {
        c->Sync();  // a new screen size moves the canvas before anything is measured on it
        EmitTree(c->gameObject(), out);
    }
}

}  // namespace camp
