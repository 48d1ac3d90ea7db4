// Character animation as the game drives it: an animator's named parameters and layer weights, which the
// renderer and the tests read, and clip players that play named clips of a given length.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Fields.h"

namespace camp {

enum class AnimatorParameterType { Bool, Float, Trigger };

// Written "bool", "float" or "trigger" in level files.
template <>
struct Codec<AnimatorParameterType> : CodecNoRefs<AnimatorParameterType> {
    static void Read(AnimatorParameterType& v, const Json& j, JsonReadContext&);
    static Json Write(const AnimatorParameterType& v, JsonWriteContext&);
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    bool defaultBool = false;
    float defaultFloat = 0;
    static void Describe(Fields<AnimatorParameter>& f) {
        f("name", &AnimatorParameter::name)("type", &AnimatorParameter::type);
        f("defaultBool", &AnimatorParameter::defaultBool)("defaultFloat", &AnimatorParameter::defaultFloat);
    }
};

// One per character model. Parameters need no declaring: setting one makes it, and reading one never set
// gives its declared default (false / 0 when undeclared). When `parameters` is given, a name outside it is
// still stored but warned about once, so a typo in code shows up in the log.
//
// Triggers: SetTrigger raises one and it stays raised until consumed. The animator consumes every raised
// trigger in its own OnLateFrame, the step where a state machine would take its transitions: a trigger
// raised in OnFrame, a physics step, a routine or between frames is consumed in that frame's late phase;
// one raised in another component's OnLateFrame may be consumed then or in the next frame. The triggers
// consumed by the latest step stay listed in firedTriggers() until the next step, so the renderer (which
// runs after OnLateFrame) sees them. Each SetTrigger call is counted for tests and traces.
//
// Deactivating the model returns every parameter and layer weight to its authored default (the counts
// stay), so a model that is switched off and on again starts from its default state.
class Animator : public Component {
public:
    // Level data.
    std::vector<AnimatorParameter> parameters;  // optional
    std::vector<float> layerWeights;  // authored weights of layers 0, 1, …; unlisted: 1 for layer 0, else 0
    static void Describe(Fields<Animator>& f) {
        f("parameters", &Animator::parameters)("layerWeights", &Animator::layerWeights);
    }

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);  // lowers it unconsumed
    bool IsTriggerSet(std::string_view name) const;
    int TriggerCount(std::string_view name) const;  // SetTrigger calls since the animator was made
    const std::vector<std::string>& firedTriggers() const { return fired_; }
    // The state step: consumes every raised trigger. OnLateFrame calls it.
    void ConsumeTriggers();

    // Weights are kept within [0, 1]; a negative layer is ignored.
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;

    // Moves with every parameter, trigger or weight set (and the reset on deactivation), so a reader that
    // polls every frame can keep what it read until this changes.
    std::uint32_t version() const { return version_; }

    const std::map<std::string, bool, std::less<>>& bools() const { return bools_; }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

protected:
    void OnDisable() override;
    void OnLateFrame() override;

private:
    const AnimatorParameter* Declared(std::string_view name) const;
    void Check(std::string_view name, AnimatorParameterType type);

    struct TriggerState {
        bool set = false;
        int count = 0;
    };
    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, TriggerState, std::less<>> triggers_;
    int raised_ = 0;                // triggers raised and not yet consumed
    std::map<int, float> weights_;  // set by code since the last reset
    std::vector<std::string> fired_;
    std::vector<std::string> warned_;
    std::uint32_t version_ = 1;
};

// A keyframe track, for clips that later drive a UI element's scale, colour or visibility. `path` names a
// child by its object names joined with "/" ("" for the player's own object); `property` is read by the
// code that applies the track.
struct AnimationKey {
    float time = 0;
    vec4 value{0, 0, 0, 0};
    static void Describe(Fields<AnimationKey>& f) {
        f("time", &AnimationKey::time)("value", &AnimationKey::value);
    }
};

struct AnimationTrack {
    std::string path;
    std::string property;
    std::vector<AnimationKey> keys;  // by time
    static void Describe(Fields<AnimationTrack>& f) {
        f("path", &AnimationTrack::path)("property", &AnimationTrack::property)("keys",
                                                                                &AnimationTrack::keys);
    }
    // Linear between keys, held before the first and after the last; zero without keys.
    vec4 Evaluate(float time) const;
};

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    static void Describe(Fields<AnimationClip>& f) {
        f("name", &AnimationClip::name)("length", &AnimationClip::length)("loop", &AnimationClip::loop);
        f("tracks", &AnimationClip::tracks);
    }
};

// Plays one clip at a time, in game time. A clip starts moving in the frame after it was played; a clip
// that does not loop stops once its length has passed (one of length 0 or less at its first frame).
// Deactivating the player stops its clip.
class AnimationClipPlayer : public Component {
public:
    // Level data.
    std::vector<AnimationClip> clips;
    std::string defaultClip;         // empty: the first clip
    bool playAutomatically = false;  // play the default clip each time the player becomes active
    static void Describe(Fields<AnimationClipPlayer>& f) {
        f("clips", &AnimationClipPlayer::clips)("defaultClip", &AnimationClipPlayer::defaultClip);
        f("playAutomatically", &AnimationClipPlayer::playAutomatically);
    }

    // Stops any other clip; a clip already playing carries on from where it is. False, with a warning
    // naming the object and the clip, when there is no such clip.
    bool Play();
    bool Play(std::string_view name);
    void Stop(std::string_view name);
    void Stop();
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const { return playingClip() != nullptr; }
    // Seconds into the clip while it plays; 0 otherwise.
    float TimeOf(std::string_view name) const;
    const AnimationClip* playingClip() const;
    const AnimationClip* FindClip(std::string_view name) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    int playing_ = -1;  // index into clips, which level code may edit
    double time_ = 0;
    std::uint64_t playedFrame_ = 0;
};

// Makes "Animator" and "AnimationClipPlayer" known to level files.
void RegisterAnimationComponents();

}  // namespace camp
