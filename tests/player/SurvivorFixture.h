// The weapons scene (tests/fixtures/game/weapons.json): a survivor with a pistol and a rifle template,
// a dummy zombie parked out of reach, a heal zone, an ammunition zone and the weapon panel.
#pragma once

#include <utility>

#include "core/GameFixture.h"
#include "platform/scene/Fields.h"
#include "platform/ui/Text.h"
#include "player/AmmoArea.h"
#include "player/AmmoDrop.h"
#include "player/EmptyAmmoSpawner.h"
#include "player/HealArea.h"
#include "player/PlayerController.h"
#include "presentation/Debris.h"
#include "presentation/HealthBar.h"

namespace camp::test {

class SurvivorFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        RegisterComponent<HealArea>("HealArea");
        RegisterComponent<AmmoArea>("AmmoArea");
        RegisterComponent<AmmoDrop>("AmmoDrop");
        RegisterComponent<EmptyAmmoSpawner>("EmptyAmmoSpawner");
        RegisterComponent<Debris>("Debris");
        Trace::SetSink([this](const std::string& name, const Trace::Json& fields) {
            events.push_back(name);
            log.emplace_back(name, fields);
        });
        engine->fixedFrameTime = 0.02f;  // one physics step a frame
        engine->LoadSceneNow("Weapons");
        engine->RunFrames(3);  // past start-up: health and weapons come from the save
        player = PlayerController::instance;
        ASSERT_TRUE(player);
    }

    PlayerUpgradesData& Upgrades() { return *SaveManager::instance->activeSave.playerUpgradesData; }
    GameObject* Find(const char* name) { return engine->scene().Find(name); }
    std::string TextOf(const char* name) { return Find(name)->GetComponent<Text>()->text; }
    void ZombieAt(vec3 at) { Find("Dummy")->transform.SetPosition(at); }
    Animator& Anim() { return *player->PlayerAnimator(); }
    float BarTarget() {
        return player->HealthBarObject()->GetComponent<HealthBar>()->healthProgressBar->target();
    }
    bool InputEnabled() { return GameManager::instance->gameInputEnabled; }

    PlayerController* player = nullptr;
    std::vector<std::pair<std::string, Trace::Json>> log;
};

}  // namespace camp::test
