// A camp: a safe zone with barricaded doors and a trigger volume over it. It tells the survivor when it
// comes in or goes out, and opens or closes its doors for the invasion cycle.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "zombies/InvasionDoorController.h"

namespace camp {

class CampController : public Component {
public:
    // Camp Variables
    std::vector<Ref<InvasionDoorController>> invasionDoors;

    // true: the doors close and enable their invaders; false: restored and opened.
    void SetCampState(bool isInvaded);

    static void Describe(Fields<CampController>& f) { f("invasionDoors", &CampController::invasionDoors); }

protected:
    void OnStart() override { SetCampState(false); }
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

}  // namespace camp
