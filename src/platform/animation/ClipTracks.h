// Clip tracks on the UI: while an AnimationClipPlayer plays a clip, the clip's keyframe tracks pose the
// elements under the player. Properties a track can drive:
//   "scale"              the target's uniform local scale (value.x)
//   "position"           the target's anchored position (value.xy), or its local position off the UI
//   "color"              the colour of the target's Image, or of its Text when it has no Image
//   "active", "visible"  the target's object is shown while value.x > 0.5
// A track's path names the target from the player's object by object names joined with "/" ("" for the
// player's own object). A path that finds nothing or a property nobody knows is warned about once and
// skipped, so a slip in a level file shows in the log without stopping the game.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Handle.h"

namespace camp {

// Poses the targets of `clip`'s tracks at `time` seconds into it. Tracks without keys do nothing.
// `warned` remembers the faults already reported; null reports every time.
void ApplyClipTracks(AnimationClipPlayer& player, const AnimationClip& clip, float time,
                     std::set<std::string>* warned = nullptr);

// Add one to an engine, ahead of the renderer: after each frame's game code it poses every playing clip
// at its current time, and a clip that ran to its end in that frame at its end, so a finished clip
// leaves its elements in its last pose.
class UiAnimationModule : public EngineModule {
public:
    void Render(Engine& engine) override;
    void OnSceneUnloading(Engine&) override { posed_.clear(); }

private:
    struct Posed {
        Ref<AnimationClipPlayer> player;
        std::string clip;
        float time = 0;
    };
    std::vector<Posed> posed_;  // what the previous frame posed
    std::set<std::string> warned_;
};

}  // namespace camp
