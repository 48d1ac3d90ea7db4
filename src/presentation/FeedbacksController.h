// The feedback of the survivor's moments: a hit (the camera shake and the screen pulse), a purchase (a gold
// sparkle on the survivor and a bump of the card) and each fence payment (a coin flying from the survivor
// to the fence and a tick of its price). Nothing of it runs while none plays.
#pragma once

#include <vector>

#include "platform/animation/Effects.h"
#include "platform/animation/Tween.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class FeedbacksController : public Component {
public:
    static FeedbacksController* instance;
    ~FeedbacksController() override;

    // Hits
    Ref<FeedbackPlayer> cameraShakeEffect;
    Ref<FeedbackPlayer> postProcessEffect;
    Ref<FeedbackPlayer> killKickEffect;  // a small jolt of the camera on each kill
    // Purchases (game time, as the other effects)
    Ref<GameObject> purchaseSparkle;  // template, copied onto the survivor
    float bumpScale = 1.07f;          // the card grows to this and settles back
    float bumpTime = 0.4f;
    // Fence payments (real time, as the payments themselves: they go on under the pause)
    Ref<GameObject> paymentCoin;  // template of one coin; its copies are kept and flown again
    float coinsPerSecond = 8;     // at most, however quickly the steps come (one coin a step below it)
    int mostCoins = 12;           // in the air at once; beyond it the oldest lands at once
    float coinFlightTime = 0.35f;
    float coinArcHeight = 1.6f;  // above the straight line, halfway
    float priceTickScale = 1.15f;
    float priceTickTime = 0.12f;
    // A fence paid off: its gate breaks into planks thrown out from the middle (game time)
    int gatePlanks = 8;          // across the gate; each breaks in two
    float gateBreakSpeed = 5;    // metres per second the planks leave at, the middle ones fastest
    float gateBreakTime = 1.4f;  // until the last piece has shrunk away

    void PlayCameraShakeEffect() {
        if (cameraShakeEffect) cameraShakeEffect->PlayFeedbacks();
    }
    void PlayKillKick() {
        if (killKickEffect) killKickEffect->PlayFeedbacks();
    }
    void PlayPostProcessEffect() {
        if (postProcessEffect) postProcessEffect->PlayFeedbacks();
    }
    // The survivor bought what `card` offers.
    void PlayPurchaseFeedback(Transform& card);
    // One payment step: a coin from `from` to `to` (world) when the coins' pace allows one, and a tick of
    // `price` unless one is showing.
    void PlayPaymentFeedback(vec3 from, vec3 to, GameObject* price);
    int coinsFlying() const;
    // The gate's own shape (not its children's) breaks into pieces that fly apart, fall, lie a moment and
    // shrink away; the gate itself is left as it is. Returns how many pieces were thrown.
    int PlayGateBreak(const GameObject& gate);
    int gatePiecesFlying() const { return static_cast<int>(debris_.size()); }
    int coinsThrown() const { return thrown_; }  // since the start

    static void Describe(Fields<FeedbacksController>& f) {
        using F = FeedbacksController;
        f("cameraShakeEffect", &F::cameraShakeEffect)("postProcessEffect", &F::postProcessEffect)(
            "killKickEffect", &F::killKickEffect);
        f("purchaseSparkle", &F::purchaseSparkle)("bumpScale", &F::bumpScale)("bumpTime", &F::bumpTime);
        f("gatePlanks", &F::gatePlanks, FieldRule::Between(1, 64))("gateBreakSpeed", &F::gateBreakSpeed)(
            "gateBreakTime", &F::gateBreakTime, FieldRule::AtLeast(0.05));
        f("paymentCoin", &F::paymentCoin)("coinsPerSecond", &F::coinsPerSecond,
                                          FieldRule::Between(0.1, 1000))("mostCoins", &F::mostCoins)(
            "coinFlightTime", &F::coinFlightTime)("coinArcHeight", &F::coinArcHeight)(
            "priceTickScale", &F::priceTickScale)("priceTickTime", &F::priceTickTime);
    }

protected:
    void OnCreate() override { instance = this; }

private:
    struct Coin {
        Ref<GameObject> object;
        vec3 from{0}, to{0};
        double start = 0;
        bool flying = false;
    };
    struct Tick {
        Ref<GameObject> object;
        float rest = 1;
        double start = 0;
        bool running = false;
    };
    struct Piece {
        Ref<GameObject> object;
        vec3 velocity{0}, spin{0};  // metres and degrees per second
        float rest = 0;             // height of its centre lying on the ground
        vec3 size{1};
    };
    Routine AnimateGateBreak();
    // Moves the coins and the tick to real time `now`; false once all have landed.
    bool PosePayments(double now);
    Routine AnimatePayments();  // runs only while something flies or ticks

    Sequence bump_;
    std::vector<Coin> coins_;
    std::vector<Piece> debris_;
    double breakStart_ = 0;
    Tick tick_;
    double nextCoin_ = -1e9;  // real time the next coin may leave
    int thrown_ = 0;
    bool animating_ = false;
};

}  // namespace camp
