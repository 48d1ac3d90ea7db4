#include "presentation/FeedbacksController.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/scene/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/PlayerController.h"
#include "presentation/MeshParts.h"

namespace camp {

FeedbacksController* FeedbacksController::instance = nullptr;

namespace {

// 0 → 1 → 0 over k in [0, 1]: a quick rise over the first 30 %, a soft settle after.
float BumpCurve(float k) {
    if (k < 0.3f) return ApplyEase(Ease::OutQuad, k / 0.3f);
    return 1 - ApplyEase(Ease::InOutQuad, (k - 0.3f) / 0.7f);
}

// A fixed spread per piece, so the break looks lively without drawing from the game's generator.
float Jitter(int i, float salt) {
    float x = std::sin(static_cast<float>(i) * 12.9898f + salt * 78.233f) * 43758.5453f;
    return x - std::floor(x);  // 0..1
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
    // Coins leave on a steady schedule of real time: at the quickest steps (one a frame) as many a second
    // at any frame rate, and the schedule never runs up a debt to pay off in a burst later.
    const double period = 1.0 / std::max(coinsPerSecond, 0.1f);
    const bool coinDue = now >= nextCoin_ - 1e-6;
    if (coinDue) nextCoin_ = std::max(nextCoin_, now - period) + period;
    if (coinDue && paymentCoin && mostCoins > 0) {
        auto free = std::find_if(coins_.begin(), coins_.end(), [](const Coin& c) { return !c.flying; });
        Coin* coin = free != coins_.end() ? &*free : nullptr;
        if (!coin && coins_.size() < static_cast<size_t>(mostCoins))
            coin = &coins_.emplace_back(Coin{gameObject().scene().Instantiate(*paymentCoin, &transform())});
        if (!coin)  // all in the air: the oldest is taken over
            coin = &*std::min_element(coins_.begin(), coins_.end(),
                                      [](const Coin& a, const Coin& b) { return a.start < b.start; });
        ++thrown_;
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

int FeedbacksController::PlayGateBreak(const GameObject& gate) {
    const MeshRenderer* mesh = gate.GetComponent<MeshRenderer>();
    if (!mesh || mesh->shape != MeshShape::Box || gatePlanks <= 0) return 0;
    const Transform& t = gate.transform;
    const vec3 size = mesh->size * t.localScale();
    const vec3 right = t.right(), up = t.up(), forward = t.forward();
    const vec3 centre = t.TransformPoint(mesh->center);
    const float width = size.x / static_cast<float>(gatePlanks), half = size.y * 0.5f;
    const int before = static_cast<int>(debris_.size());
    for (int column = 0; column < gatePlanks; ++column) {
        const float across = (static_cast<float>(column) + 0.5f) / static_cast<float>(gatePlanks) - 0.5f;
        for (int row = 0; row < 2; ++row) {
            const int i = column * 2 + row;
            // The lower half a little shorter: the plank snapped below its middle.
            const float length = row == 0 ? half * 0.9f : half * 1.1f;
            const float low = row == 0 ? -half : -half + half * 0.9f;
            const vec3 at = centre + right * (across * size.x) + up * (low + 0.5f * length);
            const vec3 pieceSize(width * 0.92f, length, size.z);
            GameObject* piece = AddMeshPart(gameObject().scene(), "Gate Piece", transform(), MeshShape::Box,
                                            vec3(0), pieceSize, mesh->color);
            if (!piece) continue;
            piece->transform.SetPositionAndRotation(at, t.rotation());
            // Out from the gate's middle, both ways through it, and up; the middle planks go fastest.
            const float out = 1.0f - std::abs(across);
            const float side = Jitter(i, 1) < 0.5f ? -1.0f : 1.0f;
            vec3 v =
                right * (across * 2.2f) * gateBreakSpeed * 0.5f +
                forward * side * (0.4f + 0.6f * Jitter(i, 2)) * gateBreakSpeed * out +
                up * (0.5f + 0.5f * Jitter(i, 3) + 0.3f * static_cast<float>(row)) * gateBreakSpeed * 0.8f;
            vec3 spin((Jitter(i, 4) - 0.5f) * 720, (Jitter(i, 5) - 0.5f) * 360, (Jitter(i, 6) - 0.5f) * 720);
            debris_.push_back({piece, v, spin, t.position().y + 0.5f * size.z, pieceSize});
        }
    }
    breakStart_ = Time::time();
    if (before == 0) StartRoutine(AnimateGateBreak());
    return static_cast<int>(debris_.size()) - before;
}

Routine FeedbacksController::AnimateGateBreak() {
    const float gravity = 18;
    while (!debris_.empty()) {
        co_await Wait::NextFrame();
        const float dt = Time::deltaTime();
        const float age = static_cast<float>(Time::time() - breakStart_);
        // The last third of the time the pieces shrink to nothing, then go.
        const float fade = std::clamp((gateBreakTime - age) / (gateBreakTime / 3), 0.0f, 1.0f);
        for (Piece& p : debris_) {
            GameObject* o = p.object.Get();
            if (!o) continue;
            vec3 at = o->transform.position();
            p.velocity.y -= gravity * dt;
            at += p.velocity * dt;
            if (at.y <= p.rest) {  // down: it lies where it fell, a little skid and no more spin
                at.y = p.rest;
                p.velocity = vec3(p.velocity.x * 0.5f, 0, p.velocity.z * 0.5f);
                p.spin *= 0.3f;
            }
            quat turn = math::FromEuler(p.spin * dt);
            o->transform.SetPositionAndRotation(at, o->transform.rotation() * turn);
            o->transform.SetLocalScale(vec3(fade));
        }
        if (fade <= 0) {
            for (Piece& p : debris_)
                if (GameObject* o = p.object.Get()) gameObject().scene().Destroy(o);
            debris_.clear();
        }
    }
}

int FeedbacksController::coinsFlying() const {
    return static_cast<int>(
        std::count_if(coins_.begin(), coins_.end(), [](const Coin& c) { return c.flying; }));
}

}  // namespace camp
