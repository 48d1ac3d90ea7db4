// The progression scene (tests/fixtures/game/progression.json): the survivor with two pistol and three rifle
// entries, an upgrade spot of camp number 2, the seven cards of the upgrades panel, three camps (the
// last two closed) and the two fences that open them.
#pragma once

#include <utility>
#include <vector>

#include "camps/UnlockableFence.h"
#include "core/GameFixture.h"
#include "platform/scene/Fields.h"
#include "platform/scene/Time.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"
#include "presentation/MainCanvas.h"
#include "progression/UpgradeButton.h"

namespace camp::test {

class ProgressionFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Trace::SetSink([this](const std::string& name, const Trace::Json& fields) {
            events.push_back(name);
            log.push_back({name, fields, Time::unscaledTime()});
        });
        engine->fixedFrameTime = 0.02f;
        engine->LoadSceneNow("Progression");
        engine->RunFrames(3);  // past start-up: health, weapons and the fences' records
        player = PlayerController::instance;
        ASSERT_TRUE(player);
    }

    PlayerUpgradesData& Upgrades() { return *SaveManager::instance->activeSave.playerUpgradesData; }
    GameObject* Find(const char* name) { return engine->scene().Find(name); }
    std::string TextOf(const char* name) { return Find(name)->GetComponent<Text>()->text; }
    void SetCurrency(float c) { GameManager::instance->currency = c; }
    float Currency() { return GameManager::instance->currency; }
    UpgradeButton& Card(UpgradeType t) {
        return *MainCanvas::instance->upgradeButtons.at(static_cast<size_t>(t));
    }
    // Puts the survivor somewhere and lets the physics report what it now overlaps.
    void PutSurvivorAt(vec3 at) {
        player->transform().SetPosition(at);
        engine->RunFrames(2);
    }
    std::vector<float> Amounts(const char* event = "fencePayment") const {
        std::vector<float> out;
        for (auto& e : log)
            if (e.name == event) out.push_back(e.fields["amount"].get<float>());
        return out;
    }

    struct Entry {
        std::string name;
        Trace::Json fields;
        double realTime;
    };
    PlayerController* player = nullptr;
    std::vector<Entry> log;
};

}  // namespace camp::test
