// Icons that only the map draws: an arrow on the survivor and a mark on every camp, zone and fence. The
// level gives each kind its look as a template (on the map's layer); this puts a copy on every object of
// that kind once, so inactive camps carry theirs and show them when they open.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class MapIcons : public Component {
public:
    Ref<GameObject> survivorIcon;  // turns with the survivor
    Ref<GameObject> campIcon;
    Ref<GameObject> healIcon;
    Ref<GameObject> ammoIcon;
    Ref<GameObject> upgradeIcon;
    Ref<GameObject> fenceIcon;  // lies along the fence

    static void Describe(Fields<MapIcons>& f) {
        f("survivorIcon", &MapIcons::survivorIcon)("campIcon", &MapIcons::campIcon)(
            "healIcon", &MapIcons::healIcon)("ammoIcon", &MapIcons::ammoIcon)(
            "upgradeIcon", &MapIcons::upgradeIcon)("fenceIcon", &MapIcons::fenceIcon);
    }

protected:
    void OnStart() override;

private:
    // A copy of `icon` under `target`, kept upright and at the template's size whatever the target's own
    // turn and scale, unless it should turn with the target.
    void Mark(const Ref<GameObject>& icon, GameObject& target, bool turnsWithTarget);
};

}  // namespace camp
