/*
 * Builds a flat ring of box segments once, then each late frame lights the share of them that
 * matches a heal or a reload in progress. The animator's trigger counts tell when either begins:
 * OnLateFrame compares them with the last counts seen, keeps the state of both and calls Show or
 * Hide. A heal is drawn from the player's health, a reload from a clock run here.
 */
#include "presentation/ProgressRing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/GameManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/PlayerController.h"
#include "presentation/MeshParts.h"

namespace camp {

void ProgressRing::OnCreate() {
    Scene& scene = gameObject().scene();
    // Fewer than three segments would make no ring, and zero would divide by zero in the next
    // line.
    const int n = std::max(segments, 3);
    const float arc = 2 * 3.14159265f * radius / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        std::string name = "Segment " + std::to_string(i);
        // A child that already bears the segment's name is reused, so running this over existing
        // segments adds no second set.
        Transform* kept = transform().Find(name);
        GameObject* part = kept ? &kept->gameObject()
                                : AddMeshPart(scene, name.c_str(), transform(), MeshShape::Box, vec3(0),
                                              vec3(arc * 0.75f, 0.05f, 0.24f), emptyColor);
        if (!part) continue;
        // Clockwise from the top of the screen, as a clock hand runs.
        float angle = 2 * 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
        part->transform.SetLocalPosition(vec3(std::sin(angle), 0, std::cos(angle)) * radius);
        part->transform.SetLocalRotation(glm::angleAxis(angle + 1.5707963f, math::Up));
        if (auto* r = part->GetComponent<MeshRenderer>()) r->castShadows = false;
        part->SetActive(false);
        parts_.push_back(part);
    }
    if (auto* player = gameObject().GetComponentInParent<PlayerController>())
        animator_ = player->gameObject().GetComponentInChildren<Animator>(true);
    if (Animator* a = animator_.Get()) {
        // Triggers fired before the ring existed are taken as seen, or the first late frame would
        // show a heal or reload long past.
        heals_ = a->TriggerCount("heal");
        reloads_ = a->TriggerCount("reload");
    }
}

void ProgressRing::OnLateFrame() {
    PlayerController* player = gameObject().GetComponentInParent<PlayerController>();
    Animator* a = animator_.Get();
    if (!player || !a) return Hide();
    if (int n = a->TriggerCount("heal"); n != heals_) {
        heals_ = n;
        healing_ = true;
    }
    if (int n = a->TriggerCount("reload"); n != reloads_) {
        // A new reload restarts the clock even if one is running; -1 stands for no reload.
        reloads_ = n;
        reloadTime_ = 0;
    }
    if (reloadTime_ >= 0) {
        reloadTime_ += Time::deltaTime();
        if (reloadTime_ >= reloadSeconds) reloadTime_ = -1;
    }
    const bool held = GameManager::instance && !GameManager::instance->gameInputEnabled;
    // A heal lasts while game input stays disabled. Dropping it at a total health of zero or less
    // also keeps the division below valid.
    if (healing_ && (!held || player->TotalHealth() <= 0)) healing_ = false;
    if (healing_) {
        Show(std::clamp(player->Health() / player->TotalHealth(), 0.0f, 1.0f), healColor);
    } else if (reloadTime_ >= 0 && reloadSeconds > 0) {
        // A heal hides a reload, but the reload's clock has already advanced above, so it
        // reappears at its true progress.
        Show(reloadTime_ / reloadSeconds, reloadColor);
    } else {
        Hide();
    }
}

void ProgressRing::Show(float progress, vec4 color) {
    shown_ = true;
    progress_ = progress;
    // Rounds to the nearest whole segment: with 24 segments, 0.02 gives 0.48 and lights none, 0.03
    // gives 0.72 and lights one.
    const auto filled = static_cast<size_t>(std::lround(progress * static_cast<float>(parts_.size())));
    for (size_t i = 0; i < parts_.size(); ++i) {
        GameObject* part = parts_[i].Get();
        if (!part) continue;
        part->SetActive(true);
        if (auto* r = part->GetComponent<MeshRenderer>()) {
            r->color = i < filled ? color : emptyColor;
            r->emission = i < filled ? 0.8f : 0;
        }
    }
}

void ProgressRing::Hide() {
    if (!shown_) return;
    shown_ = false;
    for (const Ref<GameObject>& part : parts_)
        if (part) part->SetActive(false);
}

}  // namespace camp
