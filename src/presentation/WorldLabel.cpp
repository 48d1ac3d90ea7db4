/*
 * Keeps a screen label over a world target by projecting the target's position each late frame.
 * The label is placed first, then moved clear of the survivor's health bar, and last tested
 * against covering interface parts, since both helpers measure the content's rectangle where it
 * now stands. The content is shown only if every test passes.
 */
#include "presentation/WorldLabel.h"

#include <cmath>

#include "platform/scene/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "player/PlayerController.h"

namespace camp {

void WorldLabel::OnLateFrame() {
    Camera* cam = Camera::main();
    bool shown = cam && target && target->activeInHierarchy();
    if (shown) {
        vec3 screen = cam->WorldToScreenPoint(target->transform.position() + offset);
        shown = screen.z > 0;  // behind the camera it would be drawn mirrored
        if (shown) {
            transform().SetPosition({screen.x, screen.y, 0});
            // The shift is added to the projected height, not to last frame's position, so it
            // cannot build up.
            if (float shift = ShiftOffSurvivorBar(); shift != 0)
                transform().SetPosition({screen.x, screen.y + shift, 0});
            shown = !UnderCover();
        }
    }
    if (content && content->activeSelf() != shown) content->SetActive(shown);
}

bool WorldLabel::UnderCover() const {
    const RectTransform* own = content ? content->GetComponent<RectTransform>() : nullptr;
    if (!own) return false;
    const UiRect a = own->screenRect();
    for (const Ref<GameObject>& cover : coveredBy) {
        if (!cover || !cover->activeInHierarchy()) continue;
        const RectTransform* rt = cover->GetComponent<RectTransform>();
        if (!rt) continue;
        const UiRect b = rt->screenRect();
        // Strict comparisons: rectangles that merely share an edge do not overlap.
        if (a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y) return true;
    }
    return false;
}

// Returns the vertical move that clears the bar, or 0 if there is no active bar, no content
// rectangle or no overlap.
float WorldLabel::ShiftOffSurvivorBar() const {
    const PlayerController* player = PlayerController::instance;
    const GameObject* bar = player ? player->HealthBarObject().Get() : nullptr;
    const RectTransform* barRect =
        bar && bar->activeInHierarchy() ? bar->GetComponent<RectTransform>() : nullptr;
    const RectTransform* own = content ? content->GetComponent<RectTransform>() : nullptr;
    if (!barRect || !own) return 0;
    // The survivor's bar is placed in its own late frame; where it was last placed is where it is drawn.
    const UiRect b = barRect->screenRect();
    const UiRect a = own->screenRect();
    const float gap = barClearance;
    // The clearance counts only vertically; side by side, touching edges are apart enough.
    const bool apart = a.max().x <= b.min.x || b.max().x <= a.min.x || a.max().y + gap <= b.min.y ||
                       b.max().y + gap <= a.min.y;
    if (apart) return 0;
    const float up = b.max().y + gap - a.min.y;    // to sit just above the bar
    const float down = b.min.y - gap - a.max().y;  // to sit just below it (negative)
    // Takes the shorter way, up on a tie. With a bar from 100 to 110, a label from 90 to 106 and a
    // gap of 4, up is 24 and down is -10, so the label drops to 80 to 96.
    return up <= -down ? up : down;
}

}  // namespace camp
