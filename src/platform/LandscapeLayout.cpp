/*
 * Switches a rectangle between its own placement and a landscape one, doing work only when the
 * orientation has changed.
 */
#include "platform/LandscapeLayout.h"

#include "platform/Screen.h"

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
    // applied_ stays false here, so a later call tries again.
    if (!rect) return;
    // Taken only before the first change; afterwards the rectangle may already hold the landscape
    // values.
    if (!applied_) portrait_ = RectPlacement::Of(*rect);
    if (landscape)
        RectPlacement{anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}.ApplyTo(*rect);
    else
        portrait_.ApplyTo(*rect);
    applied_ = true;
    landscape_ = landscape;
}

void RegisterLayoutComponents() {
    RegisterComponent<LandscapeLayout>("LandscapeLayout");
}

}  // namespace camp
