#include "platform/animation/ClipTracks.h"

#include <algorithm>
#include <string_view>

#include <spdlog/spdlog.h>

#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace camp {

namespace {

Transform* FindPath(Transform& from, std::string_view path) {
    Transform* t = &from;
    while (t && !path.empty()) {
        std::size_t slash = path.find('/');
        t = t->Find(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (slash != std::string_view::npos && path.empty()) return nullptr;  // a trailing "/"
    }
    return t;
}

void Warn(std::set<std::string>* warned, const std::string& message) {
    if (warned && !warned->insert(message).second) return;
    spdlog::warn("{}", message);
}

}  // namespace

void ApplyClipTracks(AnimationClipPlayer& player, const AnimationClip& clip, float time,
                     std::set<std::string>* warned) {
    for (const AnimationTrack& track : clip.tracks) {
        if (track.keys.empty()) continue;  // Evaluate would give zero, which would hide the target
        auto where = [&] {
            return fmt::format("clip '{}' of AnimationClipPlayer on '{}', track '{}' of '{}'", clip.name,
                               player.gameObject().name, track.property, track.path);
        };
        Transform* target = FindPath(player.transform(), track.path);
        if (!target) {
            Warn(warned, where() + ": no object at that path");
            continue;
        }
        vec4 v = track.Evaluate(time);
        GameObject& o = target->gameObject();
        if (track.property == "scale") {
            if (target->localScale() != vec3(v.x)) target->SetLocalScale(vec3(v.x));
        } else if (track.property == "color") {
            if (Image* image = o.GetComponent<Image>())
                image->color = v;
            else if (Text* text = o.GetComponent<Text>())
                text->color = v;
            else
                Warn(warned, where() + ": the object has no Image or Text to colour");
        } else if (track.property == "position") {
            // UI elements move against their anchor, so a parent placed by code carries the motion along.
            if (auto* rect = o.GetComponent<RectTransform>())
                rect->SetAnchoredPosition(vec2(v.x, v.y));
            else
                target->SetLocalPosition(vec3(v));
        } else if (track.property == "active" || track.property == "visible") {
            bool show = v.x > 0.5f;
            if (o.activeSelf() != show) o.SetActive(show);
        } else {
            Warn(warned, where() + ": unknown property (expected scale, position, color, active or visible)");
        }
    }
}

void UiAnimationModule::Render(Engine& engine) {
    const float delta = engine.time().deltaTime;
    std::vector<Posed> now;
    for (AnimationClipPlayer* p : engine.scene().FindObjectsOfType<AnimationClipPlayer>()) {
        if (!p->isActiveAndEnabled()) continue;
        if (const AnimationClip* clip = p->playingClip()) {
            float t = p->TimeOf(clip->name);
            ApplyClipTracks(*p, *clip, t, &warned_);
            now.push_back({p, clip->name, t});
        }
    }
    // The player stops a clip in the frame it runs past its end, before this pass sees it: if a clip that
    // was posed last frame is gone and this frame's time would have carried it to the end, it finished
    // (rather than being stopped early), so it gets its end pose. A player switched off was stopped.
    for (const Posed& last : posed_) {
        AnimationClipPlayer* p = last.player.Get();
        if (!p || !p->isActiveAndEnabled() || p->isPlaying()) continue;
        const AnimationClip* clip = p->FindClip(last.clip);
        if (!clip || (clip->loop && clip->length > 0)) continue;  // a looping clip never ends
        const float slack = 1e-5f;
        if (last.time + delta + slack >= clip->length)
            ApplyClipTracks(*p, *clip, std::max(clip->length, 0.0f), &warned_);
    }
    posed_ = std::move(now);
}

}  // namespace camp
