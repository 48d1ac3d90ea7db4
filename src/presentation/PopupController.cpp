/*
 * Pays a reward as the popup starts, counts it as a kill, and then sends copies of the counter's
 * coin icon flying from the popup to the counter. The payment is complete before the flight
 * begins, so a flight that is turned off or finds no icon costs the player nothing.
 */
#include "presentation/PopupController.h"

#include <algorithm>
#include <vector>

#include "core/GameManager.h"
#include "core/Sounds.h"
#include "platform/audio/Sound.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "presentation/LevelCompletePanel.h"
#include "presentation/MainCanvas.h"

namespace camp {

void PopupController::OnStart() {
    if (rewardText) rewardText->text = "+" + VariablesExtensions::Rounding(rewardAmount);
    // Must come before UpdateCurrencyText, which reads the balance from the game manager.
    if (GameManager::instance) GameManager::instance->currency += rewardAmount;
    if (LevelCompletePanel::instance) LevelCompletePanel::instance->CountKill(rewardAmount);
    Sound::Play(sounds::kCoin);
    if (MainCanvas::instance) MainCanvas::instance->UpdateCurrencyText();
    if (flyingCoins > 0) StartRoutine(FlyCoins());
}

Routine PopupController::FlyCoins() {
    co_await Wait::NextFrame();
    MainCanvas* canvas = MainCanvas::instance;
    if (!canvas || !canvas->currencyPanel) co_return;
    const GameObject* icon = nullptr;
    // Only direct children are searched, and the last one named Coin wins.
    for (const Transform* c : canvas->currencyPanel->transform.children())
        if (c->gameObject().name == "Coin") icon = &c->gameObject();
    if (!icon) co_return;
    const vec3 from = transform().position(), to = icon->transform.position();
    std::vector<Ref<GameObject>> coins;
    for (int i = 0; i < flyingCoins; ++i) {
        GameObject* coin = gameObject().scene().Instantiate(*icon, &transform());
        coin->transform.SetPosition(from);
        coin->transform.SetLocalScale(vec3(0.7f));
        coins.emplace_back(coin);
    }
    // The floor on flight keeps the division below away from zero. Coins leave 0.07 seconds apart,
    // so with a flight of 0.5 the third lands at 0.64.
    const float flight = std::max(coinFlightTime, 0.05f), gap = 0.07f;
    const double start = Time::time();
    bool bumped = false;
    for (;;) {
        const float t = static_cast<float>(Time::time() - start);
        bool flying = false;
        for (size_t i = 0; i < coins.size(); ++i) {
            GameObject* coin = coins[i].Get();
            // Landed coins are inactive and are passed over, as is one whose object is gone.
            if (!coin || !coin->activeSelf()) continue;
            const float k = std::clamp((t - gap * static_cast<float>(i)) / flight, 0.0f, 1.0f);
            if (k >= 1) {
                coin->SetActive(false);
                // The counter's clip plays for the first landing only, not once for each coin.
                if (!bumped && canvas->currencyAnimation) canvas->currencyAnimation->Play();
                bumped = true;
                continue;
            }
            // Out to one side first, then in: a short arc rather than a straight slide.
            const float side = (static_cast<float>(i) - 0.5f * static_cast<float>(coins.size() - 1)) * 40.0f;
            // With three coins, side is -40, 0 and 40. The factor 4k(1 - k) is 0 at both ends and
            // 1 halfway, so the coins fan out and still meet at the icon. Squaring k starts them
            // slowly and speeds them up.
            const float e = k * k;
            coin->transform.SetPosition(from + (to - from) * e + vec3(side * 4 * k * (1 - k), 0, 0));
            // A coin still waiting for its turn has k = 0 and counts as flying, so the routine
            // lasts until the final one has landed.
            flying = true;
        }
        if (!flying) co_return;
        co_await Wait::NextFrame();
    }
}

}  // namespace camp
