// The fences: the payment schedule, what stops it, the opening, and the records across restarts.
#include "camps/LevelManager.h"
#include "platform/io/NumberFormat.h"
#include "presentation/FeedbacksController.h"
#include "presentation/TutorialController.h"
#include "progression/ProgressionFixture.h"

namespace camp::test {
namespace {

// Walks a survivor in and out of the zones of two fences and checks what is paid, what stops it,
// what opens and what is kept. Most tests set currency or price, move the survivor, let the engine
// run, then read the event log for the payments made. The log grows through a whole test, so a
// test that counts a later visit clears it first. A fence's remaining price lives both on its
// component and in its save record, and several tests compare or set the two together. Opening a
// fence removes its object, so nothing may ask for that fence afterwards.
const vec3 kFence0{0, 0.02f, -10};
const vec3 kAway{0, 0.02f, 10};

class FenceTest : public ProgressionFixture {
protected:
    void SetUp() override {
        ProgressionFixture::SetUp();
        engine->RunFor(0.3);  // both fences have taken their records (0.2 s apart)
    }
    // The id doubles as the position in the list, which works because records stand in id order.
    // at() throws on an id without a record instead of reading past the end.
    UnlockableFencesSaveData& Record(int id) { return Upgrades().unlockableFencesSaveData->at(id); }
    GameObject* Fence(int id) {
        // Any id but 0 means the second fence. Call this only while the fence still stands: a
        // missing one is reported, but null is returned all the same.
        GameObject* fence = Find(id == 0 ? "Fence 0" : "Fence 1");
        EXPECT_TRUE(fence) << "fence " << id << " is gone";
        return fence;
    }
    // Camp numbers run one ahead of fence ids: fence 0 opens camp 1 and fence 1 opens camp 2.
    bool CampOpen(int i) { return LevelManager::instance->campAreas[i]->gameObject().activeSelf(); }
    // Taken from the events' real time, not game time, so a changed time scale does not distort
    // the pauses. Clearing the log empties this list too.
    std::vector<double> PaymentTimes() const {
        std::vector<double> out;
        for (auto& e : log)
            if (e.name == "fencePayment") out.push_back(e.realTime);
        return out;
    }
};

TEST_F(FenceTest, MissingRecordsAreAppendedInIdOrderAndThePriceIsShown) {
    // Both checks stop the test on failure, because Record() goes through this pointer and indexes
    // the list.
    ASSERT_TRUE(Upgrades().unlockableFencesSaveData);
    ASSERT_EQ(Upgrades().unlockableFencesSaveData->size(), 2u);
    EXPECT_EQ(Record(0).fenceId, 0);
    EXPECT_EQ(Record(0).fencePrice, 150);
    EXPECT_EQ(Record(1).fenceId, 1);
    EXPECT_EQ(Record(1).fencePrice, 1200);
    EXPECT_EQ(TextOf("Fence 0 Price"), "X150");
    EXPECT_EQ(TextOf("Fence 1 Price"), "X1200");
}

TEST_F(FenceTest, AVisitPaysInGrowingQuickeningSteps) {
    // Frames of 5 ms are shorter than the shortest pause of 0.01 s, so the quickest steps can
    // still be told apart.
    engine->fixedFrameTime = 0.005f;
    SetCurrency(10000);
    // At its own price of 150 the fence would be paid off at step 29 (10 x 1 + 10 x 5 + 9 x 10),
    // before the steps of 20 begin.
    Fence(0)->GetComponent<UnlockableFence>()->price = 1e6f;
    PutSurvivorAt(kFence0);
    engine->RunFor(3);
    std::vector<float> amounts = Amounts();
    ASSERT_GE(amounts.size(), 35u);
    for (size_t i = 0; i < 35; ++i) {
        // i counts from zero: steps 1 to 10 pay 1, steps 11 to 20 pay 5, steps 21 to 30 pay 10,
        // and the five after that pay 20.
        float expected = i < 10 ? 1 : i < 20 ? 5 : i < 30 ? 10 : 20;
        EXPECT_EQ(amounts[i], expected) << "step " << i + 1;
    }
    // Pauses of 0.19 s shrinking by 0.01 a step, 0.01 s from the 19th on; each within a frame.
    std::vector<double> t = PaymentTimes();
    for (size_t i = 1; i < 30; ++i) {
        // For i = 5 this gives 0.15 s. At i = 20 the difference reaches zero and then turns
        // negative, hence the floor. The tolerance below is one 5 ms frame plus a little rounding.
        double pause = std::max(0.2 - 0.01 * static_cast<double>(i), 0.01);
        EXPECT_NEAR(t[i] - t[i - 1], pause, 0.0051) << "after step " << i;
    }
}

struct PaymentCase {
    const char* what;
    float currency;
    float price;
    std::vector<float> amounts;
    bool opens;
};

TEST_F(FenceTest, PaymentsNeverTakeMoreThanIsHeldOrLeftToPay) {
    const PaymentCase cases[] = {
        {"three left", 1000, 3, {1, 1, 1}, true},
        {"half left", 1000, 0.5f, {0.5f}, true},
        {"held runs out at the jump to 5", 12, 1000, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, false},
        {"nothing held", 0, 1000, {}, false},
    };
    for (const PaymentCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto* fence = Fence(1)->GetComponent<UnlockableFence>();
        fence->price = c.price;
        SetCurrency(c.currency);
        log.clear();
        PutSurvivorAt(vec3(0, 0.02f, -14));
        engine->RunFor(4);
        EXPECT_EQ(Amounts(), c.amounts);
        EXPECT_GE(Currency(), 0);
        EXPECT_EQ(CampOpen(2), c.opens);
        if (c.opens) return;  // the fence is gone
        PutSurvivorAt(kAway);
    }
}

TEST_F(FenceTest, CurrencyEarnedInTheZoneWaitsForTheNextEntry) {
    SetCurrency(0);
    PutSurvivorAt(kFence0);
    // The survivor already stands in the zone. A visit that began with nothing held does not come
    // alive when currency arrives.
    SetCurrency(50);
    engine->RunFor(1);
    EXPECT_TRUE(Amounts().empty());
    // Stepping out and in again makes a new entry, which reads the currency afresh.
    PutSurvivorAt(kAway);
    PutSurvivorAt(kFence0);
    engine->RunFor(0.5);
    EXPECT_FALSE(Amounts().empty());
}

TEST_F(FenceTest, LeavingKeepsThePriceAndTheNextVisitStartsAgainAtOne) {
    SetCurrency(1000);
    PutSurvivorAt(kFence0);
    engine->RunFor(1.2);
    PutSurvivorAt(kAway);
    const float left = Fence(0)->GetComponent<UnlockableFence>()->price;
    EXPECT_LT(left, 150);
    // The record follows the fence's own price while paying, without waiting for a save.
    EXPECT_FLOAT_EQ(Record(0).fencePrice, left);
    // A second spent outside must change nothing: no step still waiting when the survivor left may
    // go through.
    engine->RunFor(1);
    EXPECT_EQ(Fence(0)->GetComponent<UnlockableFence>()->price, left);
    log.clear();
    PutSurvivorAt(kFence0);
    // The first payment is there as soon as the survivor has been put in the zone, before any
    // further run.
    ASSERT_FALSE(Amounts().empty());
    EXPECT_EQ(Amounts()[0], 1);
}

TEST_F(FenceTest, PaymentsGoOnWhileTheGameIsPausedButNotDuringAnInvasion) {
    SetCurrency(1000);
    PutSurvivorAt(kFence0);
    // Entering has already paid something, so the steps made under the pause are counted from
    // here.
    const size_t before = Amounts().size();
    Time::SetTimeScale(0);
    engine->RunFor(1);
    Time::SetTimeScale(1);
    // Even from the first step, the next five pauses add up to 0.19 + 0.18 + 0.17 + 0.16 + 0.15 =
    // 0.85 s, which fits in the second with room for frame rounding.
    EXPECT_GE(Amounts().size(), before + 5);
    PutSurvivorAt(kAway);

    log.clear();
    GameObject* prompt = TutorialController::instance->unlockNewCampTutorial.Get();
    // Shown by hand, so that its hiding on entry can be seen.
    prompt->SetActive(true);
    GameManager::instance->playingState = PlayingState::Invaded;
    PutSurvivorAt(kFence0);
    engine->RunFor(1);
    EXPECT_TRUE(Amounts().empty());
    EXPECT_FALSE(prompt->activeSelf());  // hidden all the same
}

TEST_F(FenceTest, ADeadSurvivorPaysNothingMore) {
    struct Case {
        const char* what;
        bool diesInTheZone;  // else it is dead already when it comes in
    };
    for (const Case& c : {Case{"dies while paying", true}, Case{"comes in dead", false}}) {
        SCOPED_TRACE(c.what);
        SetCurrency(1000);
        log.clear();
        if (c.diesInTheZone) {
            PutSurvivorAt(kFence0);
            engine->RunFor(0.5);
            ASSERT_FALSE(Amounts().empty());
        }
        GameManager::instance->SetHasLost(true);
        // Read after the death, so the comparison covers only what happens from then on and not
        // the payments made while alive.
        const float held = Currency();
        const float left = Record(0).fencePrice;
        const size_t paid = Amounts().size();
        if (!c.diesInTheZone) PutSurvivorAt(kFence0);
        engine->RunFor(3);
        EXPECT_EQ(Amounts().size(), paid);
        EXPECT_EQ(Currency(), held);
        EXPECT_EQ(Record(0).fencePrice, left);
        // Out of the zone before the loss is taken back, so the next case starts with a living
        // survivor outside.
        PutSurvivorAt(kAway);
        GameManager::instance->SetHasLost(false);
    }
}

// Each payment step flies a coin from the survivor to the fence and ticks the price. Both keep the
// payments' real-time clock at any frame rate and under the pause, the coins are a few copies used again,
// and once the survivor leaves everything lands and the price is back at its size.
TEST_F(FenceTest, PaymentsFlyCoinsToTheFenceAndTickThePriceOnTheirOwnClock) {
    FeedbacksController& fx = *FeedbacksController::instance;
    // Collects hidden coins as well as flying ones, so its size is the number of copies in
    // existence.
    auto coins = [&] {
        std::vector<GameObject*> out;
        for (const Transform* c : fx.transform().children())
            if (c->gameObject().name == "Coin") out.push_back(&c->gameObject());
        return out;
    };
    GameObject* price = Find("Fence 0 Price");
    ASSERT_TRUE(price);
    const float rest = price->transform.localScale().x;
    for (float frame : {1 / 30.0f, 1 / 60.0f, 1 / 144.0f}) {
        engine->fixedFrameTime = frame;
        SetCurrency(10000);
        // Far more than one pass can pay, because the same fence must still stand for the next
        // frame rate.
        Fence(0)->GetComponent<UnlockableFence>()->price = 1e6f;
        PutSurvivorAt(kFence0);
        // Exactly one payment, which relies on the log being cleared at the end of the pass
        // before.
        ASSERT_EQ(Amounts().size(), 1u) << frame;
        const double paid = log.back().realTime;
        EXPECT_EQ(fx.coinsFlying(), 1) << frame;
        engine->RunFrames(1);
        EXPECT_GT(price->transform.localScale().x, rest) << frame;

        // One coin, followed to the fence: above the straight line halfway.
        GameObject* coin = nullptr;
        // Picked while a single coin is in the air, so the one active copy is the coin of that
        // first payment.
        for (GameObject* c : coins())
            if (c->activeSelf()) coin = c;
        ASSERT_TRUE(coin) << frame;
        const vec3 from = player->transform().position() + vec3(0, 1.2f, 0);
        const vec3 to = Fence(0)->transform.position() + vec3(0, 1.6f, 0);
        while (Time::unscaledTime() - paid < fx.coinFlightTime * 0.5f - 1e-6) engine->RunFrames(1);
        // The share of the flight done, at or just past one half. The frame that crosses halfway
        // may come a little late, so 0.9 of the arc height is asked for below, not all of it.
        const float k = static_cast<float>((Time::unscaledTime() - paid) / fx.coinFlightTime);
        const vec3 line = from + (to - from) * k;
        EXPECT_GT(coin->transform.position().y, line.y + fx.coinArcHeight * 0.9f) << frame;
        EXPECT_LT(glm::distance(vec2(coin->transform.position().x, coin->transform.position().z),
                                vec2(line.x, line.z)),
                  1e-3f)
            << frame;

        // The quickest steps come every frame; the coins keep their own pace at any frame rate, a few
        // copies are used again, and the pause stops neither.
        Time::SetTimeScale(0);
        engine->RunFor(1);  // the steps reach their quickest
        int most = 0;
        const int before = fx.coinsThrown();
        // Looks after every frame, since the largest number in the air may last only briefly.
        for (double end = Time::unscaledTime() + 3; Time::unscaledTime() < end;) {
            engine->RunFrames(1);
            most = std::max(most, fx.coinsFlying());
        }
        // The margin allows for where the three seconds begin and end between two throws.
        EXPECT_NEAR(fx.coinsThrown() - before, 3 * fx.coinsPerSecond, 1.5) << frame;
        // Coins in the air are throws per second times flight time, rounded up, plus one for
        // timing. With 0.5 s and 10 a second, for example, that would be 6.
        EXPECT_LE(most, static_cast<int>(std::ceil(fx.coinFlightTime * fx.coinsPerSecond)) + 1) << frame;
        EXPECT_LE(coins().size(), static_cast<size_t>(fx.mostCoins)) << frame;

        // Emptying the purse ends the payments while the survivor stays in the zone.
        SetCurrency(0);  // the payments end, and still under the pause everything lands
        // Waits for the longer of the last flight and the last tick, plus one frame to finish it.
        engine->RunFor(std::max(fx.coinFlightTime, fx.priceTickTime) + frame);
        EXPECT_EQ(fx.coinsFlying(), 0) << frame;
        for (GameObject* c : coins()) EXPECT_FALSE(c->activeSelf()) << frame;
        // Compared exactly, so the scale has to be put back, not merely come close; otherwise
        // repeated ticks could let it drift.
        EXPECT_EQ(price->transform.localScale().x, rest) << frame;
        Time::SetTimeScale(1);
        PutSurvivorAt(kAway);
        log.clear();
    }
}

TEST_F(FenceTest, APaidFenceOpensEvenIfTheSurvivorLeavesAndTheFileSaysSoAtOnce) {
    SetCurrency(1000);
    Fence(0)->GetComponent<UnlockableFence>()->price = 0.5f;  // one step pays it
    player->transform().SetPosition(kFence0);
    // Goes frame by frame and stops at the first payment, leaving time to step out before the
    // fence opens.
    for (int i = 0; i < 10 && Amounts().empty(); ++i) engine->RunFrames(1);
    ASSERT_EQ(Amounts().size(), 1u);
    // ReadFile waits for the background writer first, so the file holds what has been asked for by
    // this moment, before the opening.
    EXPECT_NE(ReadFile(SavePath()).find("<isFenceUnlocked>true</isFenceUnlocked>"), std::string::npos);
    player->transform().SetPosition(kAway);  // out again before it opens
    engine->RunFor(0.3);
    EXPECT_TRUE(CampOpen(1));
    // Searched for directly, because Fence() would report the absence as a failure.
    EXPECT_FALSE(engine->scene().Find("Fence 0"));
    EXPECT_EQ(Count("fenceOpened"), 1);
    // The gate breaks apart to a fanfare; its pieces fly, then are gone.
    int fanfares = 0;
    // The name is looked up only for sound events, as && stops at the first false; each match adds
    // one.
    for (auto& e : log) fanfares += e.name == "sound" && e.fields["name"] == "fanfare";
    EXPECT_EQ(fanfares, 1);
    FeedbacksController& fx = *FeedbacksController::instance;
    EXPECT_EQ(fx.gatePiecesFlying(), 2 * fx.gatePlanks);
    engine->RunFor(fx.gateBreakTime + 0.1);
    EXPECT_EQ(fx.gatePiecesFlying(), 0);
    EXPECT_FALSE(engine->scene().Find("Gate Piece"));
}

TEST_F(FenceTest, RecordsHoldAcrossRestarts) {
    SetCurrency(1000);
    Fence(1)->GetComponent<UnlockableFence>()->price = 1;
    // The record is set along with the component so that the two agree from the start.
    Record(1).fencePrice = 1;
    PutSurvivorAt(vec3(0, 0.02f, -14));
    engine->RunFor(0.5);
    ASSERT_TRUE(CampOpen(2));
    PutSurvivorAt(kFence0);
    engine->RunFor(0.5);
    PutSurvivorAt(kAway);
    const float left = Record(0).fencePrice;
    ASSERT_LT(left, 150);
    // Must come before the restart, which throws away the engine and everything held in memory.
    SaveManager::instance->Save();

    Restart();
    // The fresh engine has neither the old frame time nor a scene, so both are set again.
    engine->fixedFrameTime = 0.02f;
    engine->LoadSceneNow("Progression");
    engine->RunFor(0.5);
    EXPECT_TRUE(CampOpen(2));
    EXPECT_FALSE(CampOpen(1));
    EXPECT_FALSE(engine->scene().Find("Fence 1"));
    // Formatted with the number formatter instead of typed out, since the exact remainder depends
    // on how many steps fitted in. If 142 were left, the text would be "X142".
    EXPECT_EQ(TextOf("Fence 0 Price"), "X" + FormatGeneral(left));
}

}  // namespace
}  // namespace camp::test
