/*
 * Walks the scene's objects once at start and hangs a copy of the matching template under each,
 * choosing by the components it carries. As children, the copies follow their targets without any
 * work per frame.
 */
#include "presentation/MapIcons.h"

#include "camps/CampController.h"
#include "camps/UnlockableFence.h"
#include "platform/scene/Scene.h"
#include "player/AmmoArea.h"
#include "player/HealArea.h"
#include "player/PlayerController.h"
#include "progression/UpgradeArea.h"

namespace camp {

void MapIcons::OnStart() {
    Scene& scene = gameObject().scene();
    for (GameObject* o : scene.objects()) {
        if (o->isDestroyed()) continue;
        if (o->GetComponent<PlayerController>()) Mark(survivorIcon, *o, true);
        if (o->GetComponent<CampController>()) Mark(campIcon, *o, false);
        if (o->GetComponent<HealArea>()) Mark(healIcon, *o, false);
        if (o->GetComponent<AmmoArea>()) Mark(ammoIcon, *o, false);
        if (o->GetComponent<UpgradeArea>()) Mark(upgradeIcon, *o, false);
        if (o->GetComponent<UnlockableFence>()) Mark(fenceIcon, *o, true);
    }
}

void MapIcons::Mark(const Ref<GameObject>& icon, GameObject& target, bool turnsWithTarget) {
    if (!icon) return;
    Scene& scene = gameObject().scene();
    const Transform& pose = icon->transform;
    GameObject* copy = scene.Instantiate(*icon, &target.transform);
    Transform& t = copy->transform;
    // This sets the world rotation, so the target's own turn drops out.
    if (!turnsWithTarget) t.SetRotation(pose.localRotation());
    vec3 s = target.transform.lossyScale();
    // Dividing by the target's world scale cancels it: a template scale of 2 under a target scaled
    // by 4 becomes 0.5. If an axis is zero, the division is skipped for both scale and offset.
    if (s.x != 0 && s.y != 0 && s.z != 0) t.SetLocalScale(pose.localScale() / s);
    t.SetLocalPosition(pose.localPosition() / (s.x != 0 && s.y != 0 && s.z != 0 ? s : vec3(1)));
}

}  // namespace camp
