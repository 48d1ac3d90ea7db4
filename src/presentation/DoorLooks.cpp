/*
 * Shows door damage by polling, with no event from the doors. OnStart records the doors it finds,
 * their planks and each leaf's rest pose. Every late frame then compares a plank's active flag
 * with the last one seen, drops or hides its look-alike, and poses the leaf from the door's
 * health. A door added after OnStart is not followed, and the queries answer 0 for it.
 */
#include "presentation/DoorLooks.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsBody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "presentation/MeshParts.h"
#include "zombies/InvasionDoorController.h"

namespace camp {

void DoorLooks::OnStart() {
    for (GameObject* o : gameObject().scene().objects()) {
        auto* door = o->GetComponent<InvasionDoorController>();
        if (!door) continue;
        Door d;
        d.door = door;
        // The first child with a mesh is taken as the leaf; with no holder or no such child it
        // stays null and PoseLeaf does nothing.
        if (GameObject* holder = door->doorHolder.Get()) {
            for (Transform* c : holder->transform.children()) {
                auto* mesh = c->gameObject().GetComponent<MeshRenderer>();
                if (!mesh) continue;
                d.leaf = &c->gameObject();
                d.leafPosition = c->localPosition();
                d.leafRotation = c->localRotation();
                d.leafHalfHeight = 0.5f * std::abs(mesh->size.y * c->localScale().y);
                d.leafThickness = std::abs(mesh->size.z * c->localScale().z);
                break;
            }
        }
        // The present state is the baseline, so a plank already off at the start does not count as
        // dropped.
        for (const Ref<PhysicsBody>& body : door->fencePlanks)
            if (body) d.planks.push_back({&body->gameObject(), {}, body->gameObject().activeSelf(), 0});
        doors_.push_back(std::move(d));
    }
}

void DoorLooks::OnLateFrame() {
    const float dt = Time::deltaTime();
    for (Door& d : doors_) {
        if (!d.door || !d.door->gameObject().activeInHierarchy()) continue;
        for (Plank& p : d.planks) {
            GameObject* plank = p.plank.Get();
            if (!plank) continue;
            // Its own flag, not the hierarchy's, so hiding a parent is no drop. A change made
            // while the door is inactive is seen once it is active again.
            bool active = plank->activeSelf();
            if (p.wasActive && !active) Drop(d, p);
            if (!p.wasActive && active && p.fallen) p.fallen->SetActive(false);  // the door was restored
            p.wasActive = active;
            if (GameObject* fallen = p.fallen.Get(); fallen && fallen->activeSelf()) {
                vec3 at = fallen->transform.position();
                if (at.y > p.restY) {
                    // At 6 m/s a 0.02 s frame lowers it 0.12 m; the max ends the last step exactly
                    // at restY.
                    at.y = std::max(p.restY, at.y - plankDropSpeed * dt);
                    fallen->transform.SetPosition(at);
                }
            }
        }
        PoseLeaf(d, dt);
    }
}

void DoorLooks::Drop(Door& d, Plank& p) {
    GameObject* plank = p.plank.Get();
    const MeshRenderer* mesh = plank->GetComponent<MeshRenderer>();
    if (!mesh) return;
    Transform& door = d.door->transform();
    if (!p.fallen) {
        GameObject* made = AddMeshPart(gameObject().scene(), "Fallen Plank", door, mesh->shape, mesh->center,
                                       mesh->size * plank->transform.localScale(), mesh->color);
        if (!made) return;
        p.fallen = made;
    }
    GameObject* fallen = p.fallen.Get();
    fallen->SetActive(true);
    // Flat on the ground where the plank came down, its length along the doorway, each one turned a
    // little its own way so the pile does not look stacked.
    const float thickness = std::min(mesh->size.y, mesh->size.z) * plank->transform.localScale().y;
    // The place in the vector, so p must be an element of d.planks. It varies the pile repeatably:
    // plank 1 lands 0.35 + 0.25 * 0.7 = 0.525 m out, turned (0.37 - 0.5) * 30 = -3.9 degrees.
    const auto index = static_cast<float>(&p - d.planks.data());
    vec3 at = plank->transform.position();
    // Dropped planks fall on the outer side, where the invaders struck them.
    vec3 outward = door.forward() * (0.35f + 0.25f * std::fmod(index * 1.7f, 1.0f));
    p.restY = door.position().y + 0.5f * thickness + 0.01f * index;
    fallen->transform.SetPosition(vec3(at.x, std::max(at.y, p.restY), at.z) + outward);
    float yaw = (std::fmod(index * 0.37f, 1.0f) - 0.5f) * 30;
    fallen->transform.SetRotation(door.rotation() * math::FromEuler({90, yaw, 0}));
}

void DoorLooks::PoseLeaf(Door& d, float dt) {
    GameObject* leaf = d.leaf.Get();
    if (!leaf) return;
    const bool broken = d.door->health <= 0 || d.door->isDestroyed;
    const float target = broken ? 1.f : 0.f;
    // Exact comparison works because fall is capped at 1 or set to the target itself; a settled
    // leaf is not written again.
    if (d.fall == target) return;
    // Restored doors stand at once; a broken one falls with gathering speed.
    d.fall = broken && leafFallTime > 0 ? std::min(1.f, d.fall + dt / leafFallTime) : target;
    // Halfway through the time 0.5 squared gives 0.25, a tip of 22.5 degrees.
    float k = d.fall * d.fall;
    // Tipped over its bottom edge into the camp (the invaders come from the door's forward side).
    quat tip = glm::angleAxis(glm::radians(-90.f) * k, math::Right);
    // Worked from the rest pose each time, so no error builds up. With half height 1 and thickness
    // 0.1, the centre ends 1 behind the bottom edge and 0.05 above it, keeping the flat leaf out
    // of the ground.
    vec3 bottom = d.leafPosition - vec3(0, d.leafHalfHeight, 0);
    vec3 lift = vec3(0, 0, 0.5f * d.leafThickness) * k;
    leaf->transform.SetLocalPosition(bottom + tip * (vec3(0, d.leafHalfHeight, 0) + lift));
    leaf->transform.SetLocalRotation(tip * d.leafRotation);
}

const DoorLooks::Door* DoorLooks::Find(const InvasionDoorController& door) const {
    for (const Door& d : doors_)
        if (d.door.Get() == &door) return &d;
    return nullptr;
}

int DoorLooks::FallenPlanks(const InvasionDoorController& door) const {
    const Door* d = Find(door);
    if (!d) return 0;
    return static_cast<int>(std::count_if(d->planks.begin(), d->planks.end(),
                                          [](const Plank& p) { return p.fallen && p.fallen->activeSelf(); }));
}

float DoorLooks::LeafFall(const InvasionDoorController& door) const {
    const Door* d = Find(door);
    return d ? d->fall : 0;
}

}  // namespace camp
