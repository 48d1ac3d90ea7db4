/*
 * Turns the running game into JSON. WriteGameState reads the live singletons and the scene into
 * one flat object, and TraceLines writes such objects and the game's events out as text lines.
 * Events are pushed in through the static Trace sink, which Listen installs or clears whenever the
 * line sink or the hook changes. Snapshots are pulled instead: AfterFrame reads the clock and
 * takes one when a new whole second is reached. Both kinds of line leave through Emit.
 */
#include "core/StateSnapshot.h"

#include <cmath>

#include "camps/LevelManager.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "platform/io/Trace.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Time.h"
#include "player/PlayerController.h"
#include "presentation/CameraHolder.h"
#include "presentation/MainCanvas.h"
#include "progression/DroneController.h"
#include "progression/ObjectivesManager.h"
#include "zombies/ZombieController.h"

namespace camp {

// Each block is guarded by its own singleton, so the keys of an absent one are left out rather
// than written as null. The ordered json keeps insertion order: moving a line here moves its key
// in the output.
void WriteGameState(nlohmann::ordered_json& state) {
    if (GameManager* gm = GameManager::instance) {
        state["currency"] = gm->currency;
        state["playingState"] = static_cast<int>(gm->playingState);
        state["hasStarted"] = gm->hasStarted;
        state["hasLost"] = gm->hasLost;
        state["gameInputEnabled"] = gm->gameInputEnabled;
    }
    state["timeScale"] = Time::timeScale();
    if (SaveManager* sm = SaveManager::instance) state["hasLoaded"] = sm->hasLoaded;

    // Four decimals: enough to follow a run, and the text stays readable.
    auto r = [](float x) {
        // 1.23456 becomes 12345.6, then 12346, then 1.2346. A tiny negative such as -0.00001
        // rounds to -0.0, which compares equal to 0 and so is replaced below.
        double v = std::round(static_cast<double>(x) * 1e4) / 1e4;
        return v == 0 ? 0.0 : v;  // no "-0.0"
    };
    auto vec = [&](vec3 v) { return nlohmann::ordered_json::array({r(v.x), r(v.y), r(v.z)}); };
    if (PlayerController* p = PlayerController::instance) {
        state["position"] = vec(p->transform().position());
        state["velocity"] = vec(p->Body() ? p->Body()->velocity() : vec3(0));
        GameObject* holder = p->characterHolderObject().Get();
        // The holder's direction wins; the player's own transform stands in only when that
        // reference is empty.
        state["facing"] = vec(holder ? holder->transform.forward() : p->transform().forward());
        vec2 move = p->MoveValue();
        state["move"] = nlohmann::ordered_json::array({r(move.x), r(move.y)});
        state["canMove"] = p->CanMove();
        if (Animator* a = p->PlayerAnimator()) {
            state["isMoving"] = a->GetBool("isMoving");
            state["movementSpeed"] = r(a->GetFloat("movementSpeed"));
            state["isStrafing"] = a->GetBool("isStrafing");
        }
        state["isInsideCamp"] = p->isInsideCamp;
        state["health"] = r(p->Health());
        state["totalHealth"] = r(p->TotalHealth());
        state["currentPistolAmmo"] = p->currentPistolAmmo;
        state["currenRifleAmmo"] = p->currenRifleAmmo;
        state["weaponType"] = static_cast<int>(p->weaponType);
        state["isAiming"] = p->isAiming;
        state["isDamaged"] = p->isDamaged;
        state["isInvaded"] = p->isInvaded;
        state["campNumber"] = p->campNumber;
    }
    if (MainCanvas* canvas = MainCanvas::instance)
        state["upgradesPanelShown"] = canvas->upgradesPanel && canvas->upgradesPanel->activeInHierarchy();
    if (SaveManager* sm = SaveManager::instance; sm && sm->activeSave.playerUpgradesData) {
        auto prices = nlohmann::ordered_json::array();
        // Without a fence list the key is still written, as an empty array; without upgrades data
        // it is missing altogether.
        if (const auto& fences = sm->activeSave.playerUpgradesData->unlockableFencesSaveData)
            for (const UnlockableFencesSaveData& f : *fences) prices.push_back(f.fencePrice);
        state["fencePrices"] = prices;
    }
    if (LevelManager* lm = LevelManager::instance) {
        state["clock"] = lm->ClockText();
        state["invadersAmount"] = lm->invadersAmount;
        auto open = nlohmann::ordered_json::array();
        // An empty entry still pushes false, so positions in this array match those in campAreas.
        for (const auto& c : lm->campAreas) open.push_back(c && c->gameObject().activeInHierarchy());
        state["campsOpen"] = open;
    }
    if (Engine* e = Engine::TryCurrent()) {
        int roaming = 0, invaders = 0;
        // The search skips objects inactive in the hierarchy, so a zombie must be both active and
        // alive to be counted.
        for (ZombieController* z : e->scene().FindObjectsOfType<ZombieController>())
            if (z->isAlive) (z->isInvadingZombie ? invaders : roaming) += 1;
        state["roamingAlive"] = roaming;
        state["invadersAlive"] = invaders;
    }
    if (CameraHolder* c = CameraHolder::instance) state["cameraHolder"] = vec(c->transform().position());
    if (DroneController* d = DroneController::instance) {
        state["isDroneOn"] = d->isDroneOn;
        state["droneAmmo"] = d->droneAmmo;
    }
    if (SaveManager* sm = SaveManager::instance; sm && sm->activeSave.playerSaveData)
        state["objectiveNumber"] = sm->activeSave.playerSaveData->objectiveNumber;
    if (ObjectivesManager* o = ObjectivesManager::instance)
        state["isObjectiveAvailabe"] = o->isObjectiveAvailabe;
}

TraceLines::TraceLines(std::function<double()> clock, LineSink sink)
    : clock_(std::move(clock)), sink_(std::move(sink)) {
    Listen();
}

void TraceLines::SetEventHook(EventHook hook) {
    eventHook_ = std::move(hook);
    Listen();
}

void TraceLines::SetSink(LineSink sink) {
    sink_ = std::move(sink);
    Listen();
}

// The callback reads sink_ and eventHook_ when an event arrives, not when it is installed, so it
// always uses the current pair. It captures this, which ties it to the object's address and
// lifetime.
void TraceLines::Listen() {
    if (!sink_ && !eventHook_) {
        Trace::SetSink(nullptr);
        return;
    }
    Trace::SetSink([this](const std::string& name, const Json& fields) {
        if (eventHook_) eventHook_(name, fields);
        if (!sink_) return;
        Json line = Json::object();
        line["t"] = std::round(clock_() * 1e6) / 1e6;
        line["event"] = name;
        // Copied last and by key: an event field named "t" or "event" would replace the value set
        // above.
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
        Emit(line);
    });
}

// The installed callback points at this object, so it has to be gone before the members are.
TraceLines::~TraceLines() {
    Trace::SetSink(nullptr);
}

// lastSecond_ starts at 0, so the first snapshot comes at second 1. A clock that jumps from 3.9 to
// 6.2 gives one snapshot, not three. The small eps lets 2.9999999995 count as second 3.
void TraceLines::AfterFrame() {
    const double eps = 1e-9;
    double now = clock_();
    auto second = static_cast<long long>(std::floor(now + eps));
    if (second <= lastSecond_) return;
    // Marked even when there is no sink, so a sink set partway through a second gets its first
    // snapshot at the next one.
    lastSecond_ = second;
    if (!sink_) return;  // nobody reads the snapshot
    Json state = Json::object();
    WriteGameState(state);
    Json snap = Json::object();
    snap["t"] = std::round(now * 1e6) / 1e6;
    snap["state"] = std::move(state);
    Emit(snap);
}

void TraceLines::Emit(const Json& line) {
    if (sink_) sink_(line.dump());
}

}  // namespace camp
