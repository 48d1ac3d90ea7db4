// The zombies scene (tests/fixtures/game/zombies.json): a survivor at the origin, a one-zombie area at
// (10, 0, 0), a twelve-zombie area far away, and a barricaded door at (0, 0, 20) with three invaders.
// The areas and the door are filled before the first frame, as the level tool would have stored them.
#pragma once

#include "camps/LevelManager.h"
#include "core/GameFixture.h"
#include "platform/scene/Scene.h"
#include "player/PlayerController.h"
#include "zombies/InvasionDoorController.h"
#include "zombies/ZombieAreaController.h"
#include "zombies/ZombieController.h"

namespace camp::test {

class ZombieFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Trace::SetSink([this](const std::string& name, const Trace::Json& fields) {
            events.push_back(name);
            log.emplace_back(name, fields);
        });
        engine->fixedFrameTime = 0.02f;
        engine->LoadSceneNow("Zombies");
        areaOne = FindComponent<ZombieAreaController>("Area One");
        areaMany = FindComponent<ZombieAreaController>("Area Many");
        door = FindComponent<InvasionDoorController>("Door");
        areaOne->SpawnZombies();
        areaMany->SpawnZombies();
        door->SpawnZombies();
        engine->RunFrames(3);  // past start-up: the save is read and the zombies set themselves up
        player = PlayerController::instance;
        ASSERT_TRUE(player);
        walker = areaOne->zombiesSpawned.at(0).Get();
    }

    template <class T>
    T* FindComponent(const char* objectName) {
        GameObject* o = engine->scene().Find(objectName);
        return o ? o->GetComponent<T>() : nullptr;
    }
    double Now() const { return engine->time().timeSinceLevelLoad; }
    void RunFor(double seconds) {
        double end = Now() + seconds;
        while (Now() < end - 1e-6) engine->RunFrames(1);
    }
    void PlayerAt(vec3 at) { player->transform().SetPosition(at); }
    // Kills a zombie and runs until its delayed call has deactivated it.
    void KillAndWaitForDisable(ZombieController* z) {
        z->GetShot(10000, z->transform().position());
        RunFor(5.1);
    }
    int CountNamed(const char* name) const {
        int n = 0;
        for (GameObject* o : engine->scene().objects()) n += !o->isDestroyed() && o->name == name;
        return n;
    }

    PlayerController* player = nullptr;
    ZombieAreaController* areaOne = nullptr;
    ZombieAreaController* areaMany = nullptr;
    InvasionDoorController* door = nullptr;
    ZombieController* walker = nullptr;  // the one zombie of Area One, at home at (10, 0.05, 0)
    std::vector<std::pair<std::string, Trace::Json>> log;
};

}  // namespace camp::test
