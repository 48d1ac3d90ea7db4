/*
 * Switches a rectangle, and its text size if it has one, between a landscape placement held in
 * fields and the portrait one it started with. Apply can be called repeatedly: it acts on the
 * first call and when the orientation flips.
 */
#include "platform/ui/LandscapeLayout.h"

#include "platform/scene/Screen.h"
#include "platform/ui/Text.h"

namespace camp {

RectPlacement RectPlacement::Of(const RectTransform& rect) {
    return {rect.anchorMin(), rect.anchorMax(), rect.pivot(), rect.anchoredPosition(), rect.sizeDelta()};
}

void RectPlacement::ApplyTo(RectTransform& rect) const {
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetPivot(pivot);
    rect.SetSizeDelta(sizeDelta);
    rect.SetAnchoredPosition(anchoredPosition);
}

bool LandscapeLayout::IsLandscape() {
    // A square screen counts as portrait.
    return Screen::width() > Screen::height();
}

void LandscapeLayout::Apply() {
    bool landscape = IsLandscape();
    if (applied_ && landscape == landscape_) return;
    RectTransform* rect = gameObject().GetComponent<RectTransform>();
    // Leaves applied_ false, so a later call tries again.
    if (!rect) return;
    Text* text = gameObject().GetComponent<Text>();
    // Saved once, before the first change; saving later could record the landscape values as
    // portrait.
    if (!applied_) {
        portrait_ = RectPlacement::Of(*rect);
        if (text) portraitFontSize_ = text->fontSize;
    }
    if (landscape)
        RectPlacement{anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}.ApplyTo(*rect);
    else
        portrait_.ApplyTo(*rect);
    if (text && fontSize > 0) text->fontSize = landscape ? fontSize : portraitFontSize_;
    applied_ = true;
    landscape_ = landscape;
}

void RegisterLayoutComponents() {
    RegisterComponent<LandscapeLayout>("LandscapeLayout");
}

}  // namespace camp
