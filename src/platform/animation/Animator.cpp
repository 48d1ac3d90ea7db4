/*
 * Keeps animator parameters, triggers and layer weights, and runs the clock of clip players.
 * Animator setters store runtime values that hide the authored defaults, and getters fall back to
 * those defaults when nothing was set. Triggers collect until OnLateFrame moves their names to the
 * fired list, while OnDisable drops the runtime state. AnimationClipPlayer holds only an index, a
 * time and the frame of the last start; OnFrame advances that time and wraps or stops the clip,
 * and posing is left to callers of AnimationTrack::Evaluate. RegisterAnimationComponents makes
 * both components known by name.
 */
#include "platform/animation/Animator.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "platform/scene/Time.h"

namespace camp {

void Codec<AnimatorParameterType>::Read(AnimatorParameterType& v, const Json& j, JsonReadContext&) {
    // A value that is not a string becomes "" and so ends in the same FieldError as an unknown
    // word. Matching is case-sensitive.
    std::string s = j.is_string() ? j.get<std::string>() : "";
    if (s == "bool") {
        v = AnimatorParameterType::Bool;
    } else if (s == "float") {
        v = AnimatorParameterType::Float;
    } else if (s == "trigger") {
        v = AnimatorParameterType::Trigger;
    } else {
        throw FieldError("expected \"bool\", \"float\" or \"trigger\"");
    }
}

Json Codec<AnimatorParameterType>::Write(const AnimatorParameterType& v, JsonWriteContext&) {
    switch (v) {
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    // Reached only by a value outside the enumerators, for instance one made by a cast.
    return "bool";
}

// ---- Animator ----

const AnimatorParameter* Animator::Declared(std::string_view name) const {
    for (const AnimatorParameter& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// Only warns; the setters store the value whatever the outcome. An empty `parameters` list turns
// the check off, and a declared name used with the wrong type is reported like an undeclared one.
void Animator::Check(std::string_view name, AnimatorParameterType type) {
    if (parameters.empty()) return;
    const AnimatorParameter* p = Declared(name);
    if (p && p->type == type) return;
    // Remembered by name alone, so a second misuse of the same name with another type stays
    // silent.
    if (std::find(warned_.begin(), warned_.end(), name) != warned_.end()) return;
    warned_.emplace_back(name);
    // Indexed by the enum's value, so the order must match AnimatorParameterType: Bool, Float,
    // Trigger.
    static constexpr const char* kinds[] = {"bool", "float", "trigger"};
    spdlog::warn("Animator on '{}' declares no {} parameter '{}'", gameObject().name,
                 kinds[static_cast<int>(type)], name);
}

void Animator::SetBool(std::string_view name, bool value) {
    // Moves even when the value stays the same, so a new version means a set happened, not that
    // something differs.
    ++version_;
    Check(name, AnimatorParameterType::Bool);
    // The map's std::less<> lets a string_view be looked up directly; a std::string is built only
    // for a name's first set.
    if (auto it = bools_.find(name); it != bools_.end()) {
        it->second = value;
    } else {
        bools_.emplace(std::string(name), value);
    }
}

bool Animator::GetBool(std::string_view name) const {
    if (auto it = bools_.find(name); it != bools_.end()) return it->second;
    const AnimatorParameter* p = Declared(name);
    // The declared type is not looked at: a parameter declared as a float answers with its
    // defaultBool, which is false unless authored.
    return p && p->defaultBool;
}

void Animator::SetFloat(std::string_view name, float value) {
    ++version_;
    Check(name, AnimatorParameterType::Float);
    if (auto it = floats_.find(name); it != floats_.end()) {
        it->second = value;
    } else {
        floats_.emplace(std::string(name), value);
    }
}

float Animator::GetFloat(std::string_view name) const {
    if (auto it = floats_.find(name); it != floats_.end()) return it->second;
    const AnimatorParameter* p = Declared(name);
    return p ? p->defaultFloat : 0.0f;
}

void Animator::SetTrigger(std::string_view name) {
    ++version_;
    Check(name, AnimatorParameterType::Trigger);
    auto it = triggers_.find(name);
    if (it == triggers_.end()) it = triggers_.emplace(std::string(name), TriggerState{}).first;
    // raised_ counts names that are up, not calls. Two SetTrigger calls on one name before it is
    // consumed add 1 to raised_ and 2 to its count. ConsumeTriggers relies on raised_ being zero
    // exactly when no trigger is set.
    if (!it->second.set) ++raised_;
    it->second.set = true;
    it->second.count++;
}

void Animator::ResetTrigger(std::string_view name) {
    // Lowering a trigger that is not up must leave raised_ alone, or the count would drift below
    // the real number.
    if (auto it = triggers_.find(name); it != triggers_.end() && it->second.set) {
        it->second.set = false;
        --raised_;
    }
}

bool Animator::IsTriggerSet(std::string_view name) const {
    auto it = triggers_.find(name);
    return it != triggers_.end() && it->second.set;
}

int Animator::TriggerCount(std::string_view name) const {
    auto it = triggers_.find(name);
    return it == triggers_.end() ? 0 : it->second.count;
}

void Animator::ConsumeTriggers() {
    // Cleared before the early return, so names fired in the previous step do not linger through a
    // step with none.
    fired_.clear();
    if (raised_ == 0) return;  // a horde's animators, nearly every frame: no walk through the names
    raised_ = 0;
    for (auto& [name, state] : triggers_) {
        if (!state.set) continue;
        state.set = false;
        // The map is walked in key order, so fired names come out sorted, not in the order they
        // were raised.
        fired_.push_back(name);
    }
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (layer < 0) return;
    ++version_;
    weights_[layer] = math::Clamp01(weight);
}

// A weight set by code wins, then the authored one, clamped here because level data may hold any
// number, then the default. With layerWeights {0.3} and nothing set, layer 0 gives 0.3 and layer 1
// gives 0.
float Animator::GetLayerWeight(int layer) const {
    if (layer < 0) return 0;
    if (auto it = weights_.find(layer); it != weights_.end()) return it->second;
    if (layer < static_cast<int>(layerWeights.size())) return math::Clamp01(layerWeights[layer]);
    return layer == 0 ? 1.0f : 0.0f;
}

void Animator::OnDisable() {
    ++version_;
    bools_.clear();
    floats_.clear();
    // The entries stay because they also hold the call counts; only the flags drop, and raised_
    // must return to 0 with them.
    for (auto& [name, state] : triggers_) state.set = false;
    raised_ = 0;
    weights_.clear();
    fired_.clear();
}

void Animator::OnLateFrame() {
    ConsumeTriggers();
}

// ---- Clips ----

vec4 AnimationTrack::Evaluate(float time) const {
    if (keys.empty()) return vec4(0);
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The time now lies strictly between the first and last key, so with keys sorted by time
    // `next` is neither begin nor end. Keys at 0 and 2 with values 0 and 10 give f = 0.25 and 2.5
    // at time 0.5. Where two inner keys share a time, the later one counts from that moment on,
    // which makes a step.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const AnimationKey& k) { return t < k.time; });
    const AnimationKey& b = *next;
    const AnimationKey& a = *(next - 1);
    float span = b.time - a.time;
    float f = span > 0 ? (time - a.time) / span : 1.0f;
    return a.value + (b.value - a.value) * f;
}

const AnimationClip* AnimationClipPlayer::FindClip(std::string_view name) const {
    for (const AnimationClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

const AnimationClip* AnimationClipPlayer::playingClip() const {
    // The index is checked on each call because `clips` may have shrunk since Play; an index past
    // the end then reads as nothing playing.
    return playing_ >= 0 && playing_ < static_cast<int>(clips.size()) ? &clips[playing_] : nullptr;
}

// Falls back to the first clip only when defaultClip is empty. A defaultClip that names no clip
// warns and returns false through the named Play.
bool AnimationClipPlayer::Play() {
    if (defaultClip.empty()) {
        if (clips.empty()) {
            spdlog::warn("AnimationClipPlayer on '{}' has no clips to play", gameObject().name);
            return false;
        }
        return Play(clips.front().name);
    }
    return Play(defaultClip);
}

bool AnimationClipPlayer::Play(std::string_view name) {
    const AnimationClip* clip = FindClip(name);
    if (!clip) {
        spdlog::warn("AnimationClipPlayer on '{}' has no clip '{}'", gameObject().name, name);
        return false;
    }
    if (clip == playingClip()) return true;
    // An index is kept instead of the pointer, which would dangle if the vector reallocated.
    playing_ = static_cast<int>(clip - clips.data());
    time_ = 0;
    // OnFrame skips this frame, so the clip shows time 0 first whether Play ran before or after
    // the player's own update.
    playedFrame_ = Time::frameCount();
    return true;
}

void AnimationClipPlayer::Stop(std::string_view name) {
    // Does nothing when another clip is playing, so a late stop for an old clip cannot cut off its
    // successor.
    if (IsPlaying(name)) Stop();
}

void AnimationClipPlayer::Stop() {
    playing_ = -1;
    time_ = 0;
}

bool AnimationClipPlayer::IsPlaying(std::string_view name) const {
    const AnimationClip* c = playingClip();
    return c && c->name == name;
}

float AnimationClipPlayer::TimeOf(std::string_view name) const {
    return IsPlaying(name) ? static_cast<float>(time_) : 0.0f;
}

void AnimationClipPlayer::OnEnable() {
    // OnDisable has reset the time, so each activation starts the clip from 0.
    if (playAutomatically) Play();
}

void AnimationClipPlayer::OnDisable() {
    Stop();
}

void AnimationClipPlayer::OnFrame() {
    const AnimationClip* clip = playingClip();
    if (!clip || Time::frameCount() == playedFrame_) return;
    time_ += Time::deltaTime();
    const double slack = 1e-6;  // frame times are floats summed in a double
    if (time_ + slack < clip->length) return;
    if (clip->loop && clip->length > 0) {
        // Keeps the overshoot, so a loop does not lose time: with length 1, time 2.25 becomes
        // 0.25, even after a frame longer than the clip.
        time_ = std::fmod(time_, static_cast<double>(clip->length));
        // A time a hair under a whole multiple leaves a remainder close to the full length:
        // 1.9999999 with length 1 gives 0.9999999. It counts as the start of the next round, not
        // the end of this one.
        if (time_ + slack >= clip->length) time_ = 0;
    } else {
        // A looping clip of length 0 or less also ends here, since it has no span to wrap within.
        Stop();
    }
}

void RegisterAnimationComponents() {
    static bool done = false;
    // Later calls return here, so each component is registered once however many callers there
    // are.
    if (done) return;
    done = true;
    RegisterComponent<Animator>("Animator");
    RegisterComponent<AnimationClipPlayer>("AnimationClipPlayer");
}

}  // namespace camp
