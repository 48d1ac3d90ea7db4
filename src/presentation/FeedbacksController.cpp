#include "presentation/FeedbacksController.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/PlayerController.h"

namespace camp {

FeedbacksController* FeedbacksController::instance = nullptr;

namespace {

// 0 → 1 → 0 over k in [0, 1]: a quick rise over the first 30 %, a soft settle after.
float BumpCurve(float k) {
    if (k < 0.3f) return ApplyEase(Ease::OutQuad, k / 0.3f);
    return 1 - ApplyEase(Ease::InOutQuad, (k - 0.3f) / 0.7f);
}

}  // namespace

FeedbacksController::~FeedbacksController() {
    if (instance == this) instance = nullptr;
}

void FeedbacksController::PlayPurchaseFeedback(Transform& card) {
    if (purchaseSparkle && PlayerController::instance)
        gameObject().scene().Instantiate(*purchaseSparkle, &PlayerController::instance->transform());
    // A bump still running settles first, so the next one starts from the card's own size.
    bump_.Kill(true);
    const float rest = card.localScale().x;
    bump_ = Tweens::NewSequence();
    bump_.Append(Tweens::Scale(card, rest * bumpScale, bumpTime * 0.3f).SetEase(Ease::OutQuad))
        .Append(Tweens::Scale(card, rest, bumpTime * 0.7f).SetEase(Ease::InOutQuad));
}

void FeedbacksController::PlayPaymentFeedback(vec3 from, vec3 to, GameObject* price) {
    const double now = Time::unscaledTime();
    if (paymentCoin && mostCoins > 0) {
        auto free = std::find_if(coins_.begin(), coins_.end(), [](const Coin& c) { return !c.flying; });
        Coin* coin = free != coins_.end() ? &*free : nullptr;
        if (!coin && coins_.size() < static_cast<size_t>(mostCoins))
            coin = &coins_.emplace_back(Coin{gameObject().scene().Instantiate(*paymentCoin, &transform())});
        if (!coin)  // all in the air: the oldest is taken over
            coin = &*std::min_element(coins_.begin(), coins_.end(),
                                      [](const Coin& a, const Coin& b) { return a.start < b.start; });
        coin->from = from;
        coin->to = to;
        coin->start = now;
        coin->flying = true;
        if (GameObject* o = coin->object.Get()) {
            o->SetActive(true);
            o->transform.SetPosition(from);
        }
    }
    // At the quickest pace a step comes every frame; the price ticks once per tick time instead.
    if (price && !tick_.running) tick_ = {price, price->transform.localScale().x, now, true};
    if (!animating_) StartRoutine(AnimatePayments());
}

bool FeedbacksController::PosePayments(double now) {
    bool busy = false;
    for (Coin& c : coins_) {
        if (!c.flying) continue;
        GameObject* o = c.object.Get();
        const float k = coinFlightTime > 0 ? static_cast<float>((now - c.start) / coinFlightTime) : 1;
        if (!o || k >= 1) {
            c.flying = false;
            if (o) o->SetActive(false);
            continue;
        }
        vec3 at = c.from + (c.to - c.from) * k + vec3(0, coinArcHeight * 4 * k * (1 - k), 0);
        o->transform.SetPositionAndRotation(at, glm::angleAxis(k * 4 * glm::pi<float>(), math::Up));
        busy = true;
    }
    if (tick_.running) {
        GameObject* o = tick_.object.Get();
        const float k = priceTickTime > 0 ? static_cast<float>((now - tick_.start) / priceTickTime) : 1;
        const float grow = k >= 1 ? 0 : BumpCurve(k) * (priceTickScale - 1);
        if (o) o->transform.SetLocalScale(vec3(tick_.rest * (1 + grow)));
        tick_.running = o && k < 1;
        busy = busy || tick_.running;
    }
    return busy;
}

Routine FeedbacksController::AnimatePayments() {
    // Ended early (the object deactivated), the next payment starts it again.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running{animating_};
    while (PosePayments(Time::unscaledTime())) co_await Wait::NextFrame();
}

int FeedbacksController::coinsFlying() const {
    return static_cast<int>(
        std::count_if(coins_.begin(), coins_.end(), [](const Coin& c) { return c.flying; }));
}

}  // namespace camp
