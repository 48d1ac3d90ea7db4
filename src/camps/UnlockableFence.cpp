#include "camps/UnlockableFence.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "camps/LevelManager.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Sounds.h"
#include "platform/audio/Sound.h"
#include "platform/io/NumberFormat.h"
#include "platform/io/Trace.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "player/PlayerController.h"
#include "presentation/FeedbacksController.h"
#include "presentation/MainCanvas.h"
#include "presentation/TutorialController.h"
#include "progression/ObjectivesManager.h"

namespace camp {

namespace {

bool IsSurvivor(const Collider& other) {
    return !other.isTrigger && other.gameObject().CompareTag("Player");
}

void Save() {
    if (SaveManager::instance) SaveManager::instance->Save();
}

// The amount of one payment step: c is the currency held, P the price left, p the last step's amount and n
// the steps taken this visit. It starts at 1, holds, then jumps to 5, 10 and 20, never past what is held or
// what is left to pay.
float StepAmount(float c, float P, float p, int n) {
    float a;
    if (p >= c)
        a = std::min(c, P);
    else if (p >= P)
        a = P;
    else if (n <= 4)
        a = std::min(P, 1.0f);
    else if (n <= 9)
        a = p;
    else if (n <= 19)
        a = std::min(P, 5.0f);
    else if (n <= 29)
        a = std::min(P, 10.0f);
    else
        a = std::min(P, 20.0f);
    return std::min(a, c);
}

}  // namespace

void UnlockableFence::OnStart() {
    ResetSpending();
    StartRoutine(LoadFence());
}

void UnlockableFence::ResetSpending() {
    spendingCounter = 0;
    spendingTime = 0.2f;
    spendingAmount = 0;
}

UnlockableFencesSaveData* UnlockableFence::RecordOf(int id) {
    PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u || !u->unlockableFencesSaveData || id < 0 ||
        static_cast<size_t>(id) >= u->unlockableFencesSaveData->size())
        return nullptr;
    return &(*u->unlockableFencesSaveData)[static_cast<size_t>(id)];
}

UnlockableFencesSaveData* UnlockableFence::Record() {
    return RecordOf(id);
}

bool UnlockableFence::IsOpen(int id) {
    const UnlockableFencesSaveData* record = RecordOf(id);
    return record && record->isFenceUnlocked;
}

void UnlockableFence::SetPriceText() {
    if (priceText) priceText->text = "X" + FormatGeneral(price);
}

Routine UnlockableFence::LoadFence() {
    co_await Wait::Until([] { return SaveManager::instance && SaveManager::instance->hasLoaded; });
    // Fences take their records in the order of their ids, so an appended record lands at its id.
    co_await Wait::Seconds(spendingTime * static_cast<float>(id));
    auto& upgrades = SaveManager::instance->activeSave.playerUpgradesData;
    if (!upgrades) co_return;
    auto& list = upgrades->unlockableFencesSaveData;
    if (!list) list.emplace();
    if (list->size() < static_cast<size_t>(id) + 1) list->push_back({id, price, false});
    UnlockableFencesSaveData* record = Record();
    if (!record) {
        spdlog::error(
            "UnlockableFence: fence {} has no save record at its id ({} records): fence ids must "
            "run 0, 1, 2 ... without gaps",
            id, list->size());
        co_return;
    }
    if (record->isFenceUnlocked) {
        Unlock(false);
        co_return;
    }
    price = record->fencePrice;
    SetPriceText();
}

void UnlockableFence::OnTriggerEnter(Collider& other) {
    if (!IsSurvivor(other)) return;
    TutorialController::SetPromptShown(TutorialController::Prompt::UnlockNewCamp, false);
    if (opening_ || spending_ || !GameManager::instance) return;
    if (GameManager::instance->playingState != PlayingState::Exploring || GameManager::instance->HasLost())
        return;
    spending_ = StartRoutine(SpendingCurrency());
}

void UnlockableFence::OnTriggerExit(Collider& other) {
    if (!IsSurvivor(other)) return;
    // A fence paid in full opens all the same: its record says unlocked already.
    if (spending_) StopRoutine(spending_);
    spending_ = 0;
    ResetSpending();
}

Routine UnlockableFence::SpendingCurrency() {
    bool saveAfterStep = false;  // the first payment of a visit goes to the file with the second step's save
    for (;;) {
        GameManager* gm = GameManager::instance;
        // Out of currency, or dead in the zone behind the losing panel: nothing more until the survivor
        // leaves and comes in again.
        if (!gm || gm->currency <= 0 || gm->HasLost()) {
            if (saveAfterStep) Save();
            co_return;
        }
        const float a = StepAmount(gm->currency, price, spendingAmount, spendingCounter);
        spendingAmount = a;
        gm->currency -= a;
        if (MainCanvas::instance) MainCanvas::instance->UpdateCurrencyText();
        spendingCounter += 1;
        price -= a;
        SetPriceText();
        spendingTime = std::clamp(spendingTime - 0.01f, 0.01f, 0.25f);
        UnlockableFencesSaveData* record = Record();
        if (record) record->fencePrice = price;
        Sound::Play(sounds::kCoin);
        PlayPaymentFeedback();
        Trace::Event("fencePayment", {{"id", id}, {"amount", a}, {"remaining", price}});
        if (price <= 0) {
            if (record) record->isFenceUnlocked = true;
            // Written at once: a paid fence must never come back after a crash.
            Save();
            opening_ = true;
            StartRoutine(Opening());
            spending_ = 0;
            co_return;
        }
        if (saveAfterStep) Save();
        co_await Wait::RealSeconds(spendingTime);
        saveAfterStep = true;
    }
}

void UnlockableFence::PlayPaymentFeedback() {
    FeedbacksController* fx = FeedbacksController::instance;
    PlayerController* player = PlayerController::instance;
    if (!fx || !player) return;
    // From the survivor's chest to the top of the fence.
    fx->PlayPaymentFeedback(player->transform().position() + vec3(0, 1.2f, 0),
                            transform().position() + vec3(0, 1.6f, 0),
                            priceText ? &priceText->gameObject() : nullptr);
}

Routine UnlockableFence::Opening() {
    co_await Wait::RealSeconds(0.1);
    if (unlockParticles)
        gameObject().scene().Instantiate(*unlockParticles, transform().position() + vec3(0, 1, 0),
                                         quat(1, 0, 0, 0));
    if (FeedbacksController::instance) FeedbacksController::instance->PlayGateBreak(gameObject());
    Unlock(true);
    Save();
}

// Opens the camp this fence guards and takes the fence away; its routines end with it. The first fence
// paid off also starts the objective chain.
void UnlockableFence::Unlock(bool paidNow) {
    int camp = id + 1;
    LevelManager* level = LevelManager::instance;
    if (level && camp < static_cast<int>(level->campAreas.size()) &&
        level->campAreas[static_cast<size_t>(camp)])
        level->campAreas[static_cast<size_t>(camp)]->gameObject().SetActive(true);
    if (paidNow) {
        Sound::Play(sounds::kFanfare);
        Trace::Event("fenceOpened", {{"id", id}, {"camp", camp}});
    }
    const bool startsObjectives = paidNow && id == 0;
    gameObject().SetActive(false);
    if (startsObjectives && ObjectivesManager::instance) ObjectivesManager::instance->SetNewObjective();
}

}  // namespace camp
