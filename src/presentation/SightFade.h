// Keeps the survivor in sight: tall scenery (walls, gates, trees, tents) that stands between the main
// camera and the survivor turns see-through for as long as it does, and comes back when the view is
// clear. Looks only: colliders, shadows of what stays solid, and the navigation are untouched.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class MeshRenderer;

class SightFade : public Component {
public:
    Ref<GameObject> target;   // whom to keep in sight; empty: the survivor
    float fadedAlpha = 0.3f;  // how solid a shape in the way is drawn
    float fadeTime = 0.2f;    // seconds to fade out or back in
    float minHeight = 1.5f;   // only shapes whose top stands this high above their foot are faded

    static void Describe(Fields<SightFade>& f) {
        f("target", &SightFade::target)("fadedAlpha", &SightFade::fadedAlpha, FieldRule::Between(0, 1))(
            "fadeTime", &SightFade::fadeTime, FieldRule::AtLeast(0))("minHeight", &SightFade::minHeight);
    }

protected:
    // Finds the shapes once (the scenery stands still; camps further on start switched off).
    void OnStart() override;
    void OnLateFrame() override;

private:
    struct Shape {
        Ref<MeshRenderer> renderer;
        float solid = 1;  // its own alpha
        float shown = 1;  // 0 faded .. 1 solid
        float reach = 0;  // how far from its object's origin the shape can reach, in metres
    };
    std::vector<Shape> shapes_;
};

}  // namespace camp
