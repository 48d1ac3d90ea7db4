// The level's clock keeper and the invasion cycle: a countdown while exploring; at zero the doors of
// every open camp close and their invaders attack; when the last one dies the camps open again.
#pragma once

#include <vector>

#include "camps/CampController.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "zombies/ZombieAreaController.h"

namespace camp {

class LevelManager : public Component {
public:
    static LevelManager* instance;
    ~LevelManager() override;

    // Invation Variables
    int invadersAmount = 0;  // invaders of the current invasion still alive
    int minutesForInvasion = 0;
    int secondsForInvasion = 0;
    int timeMinute = 0;
    int timeSeconds = 0;
    bool isTimerOn = false;
    // Camps Variables: entry 0 is the starting camp, entry n + 1 the camp that fence n opens
    std::vector<Ref<CampController>> campAreas;
    // Zombie Areas Variables
    std::vector<Ref<ZombieAreaController>> zombieAreaControllers;

    void ResetTimer();
    void StartTimer();
    void StartInvasion();
    void InvaderKill();
    void EndInvation();
    void StartResetZombieAreas();
    // Points the survivor's camp arrow: the nearest camp that is active and enabled, earlier ones on a tie.
    void ShowNearestCamp();
    // "2:05": minutes with at least one digit, seconds with two.
    std::string ClockText() const;

    // The invasion's start and end, also started by the developer keys.
    Routine InvasionStarted();
    Routine InvasionEnded();

    static void Describe(Fields<LevelManager>& f) {
        using L = LevelManager;
        // The countdown in seconds must fit an int; a clock shows 0 to 59 seconds.
        const FieldRule minutes = FieldRule::Between(0, std::numeric_limits<int>::max() / 60 - 1);
        const FieldRule seconds = FieldRule::Between(0, 59);
        f("invadersAmount", &L::invadersAmount, FieldRule::AtLeast(0))(
            "minutesForInvasion", &L::minutesForInvasion, minutes)("secondsForInvasion",
                                                                   &L::secondsForInvasion, seconds);
        f("timeMinute", &L::timeMinute, minutes)("timeSeconds", &L::timeSeconds, seconds)("isTimerOn",
                                                                                          &L::isTimerOn);
        // Entry 0 is the starting camp.
        f("campAreas", &L::campAreas, FieldRule::NotEmpty())("zombieAreaControllers",
                                                             &L::zombieAreaControllers);
    }
    static void Operations(camp::Operations<LevelManager>& o) {
        o("StartInvasion", &LevelManager::StartInvasion)("EndInvation", &LevelManager::EndInvation);
    }

protected:
    void OnCreate() override;

private:
    Routine TimerCounter();
    Routine ResetZombieAreas();
    void WriteClock();
    RoutineId timerRoutine_ = 0;  // the countdown's current tick
    bool isEnding_ = false;       // an invasion-end routine is running
    // Deactivates the invaders still alive; answers how many.
    int StandDownInvaders();
};

}  // namespace camp
