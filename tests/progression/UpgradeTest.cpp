// Purchases, the cards of the upgrades panel and the upgrade spot.
#include <optional>

#include "camps/LevelManager.h"
#include "platform/animation/Effects.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "presentation/FeedbacksController.h"
#include "presentation/PopupController.h"
#include "progression/ProgressionFixture.h"

namespace camp::test {
namespace {

using T = UpgradeType;

// Checks buying upgrades from three sides: the player's purchase methods, the cards that offer
// them, and the spot that opens their panel. A purchase takes currency, changes the saved upgrade
// record and rebuilds what depends on it. The cards are then refreshed from that record, the
// survivor's camp number and the currency held. Because a refresh reads all three, tests set them
// first and refresh afterwards. The survivor is moved through the physics to enter or leave the
// spot.
class UpgradeTest : public ProgressionFixture {};

TEST_F(UpgradeTest, PricesDoubleAsFloatsAndFirstPurchasesBringTheirMagazine) {
    // Enough for every purchase below, so none of the results depends on running short.
    SetCurrency(10000);
    Upgrades().pistolMagazinePrice = 150.3f;  // never rounded
    for (int i = 0; i < 3; ++i) player->UpgradePistolAmmo();
    // Three purchases cost 150.3, 300.6 and 601.2, which is 7 times the first price, and leave the
    // next price at 8 times it.
    EXPECT_FLOAT_EQ(Currency(), 10000 - 150.3f * 7);
    EXPECT_FLOAT_EQ(Upgrades().pistolMagazinePrice, 150.3f * 8);
    EXPECT_EQ(Upgrades().pistolMagazineLevel, 4);
    // The magazine starts at 8 and grows by 4 a purchase: 8, 12, 16, 20.
    EXPECT_EQ(Upgrades().pistolMagazine, 20);
    EXPECT_EQ(player->currentPistolAmmo, 20);  // the weapons are rebuilt full

    player->UpgradeRifle();
    EXPECT_EQ(Upgrades().rifleLevel, 1);
    EXPECT_EQ(Upgrades().rifleId, 1);
    EXPECT_EQ(Upgrades().rifleMagazine, 14);
    EXPECT_EQ(Upgrades().rifleMagazineLevel, 1);
    ASSERT_TRUE(player->rifleWeaponController);
    EXPECT_EQ(player->currenRifleAmmo, 14);
    // The first rifle brought 14 rounds, and two magazine purchases of 4 make 22.
    player->UpgradeRifleAmmo();
    player->UpgradeRifleAmmo();
    EXPECT_EQ(Upgrades().rifleMagazine, 22);
    player->UpgradeRifle();  // a second rifle level keeps the magazine
    EXPECT_EQ(Upgrades().rifleMagazine, 22);
    EXPECT_EQ(Upgrades().rifleId, 2);

    player->UpgradePistol();
    EXPECT_EQ(Upgrades().pistolId, 1);
    EXPECT_EQ(player->weaponType, WeaponType::Pistol);
}

// A purchase sparkles on the survivor and bumps its card, which is back at its own size when the bump
// time is up, at any frame rate, even after purchases in quick succession.
TEST_F(UpgradeTest, APurchaseSparklesOnTheSurvivorAndBumpsTheCardBackToItsSize) {
    const FeedbacksController& fx = *FeedbacksController::instance;
    Transform& card = Card(T::PistolAmmo).transform();
    // Read once, before any purchase, so a size error left over from one frame rate would also
    // fail the next.
    const float rest = card.localScale().x;
    for (float frame : {1 / 30.0f, 1 / 60.0f, 1 / 144.0f}) {
        engine->fixedFrameTime = frame;
        SetCurrency(1e6f);
        // Counted anew each round, because effects of earlier purchases may still hang on the
        // survivor; only the one added by this purchase matters.
        const size_t sparkles = player->gameObject().GetComponentsInChildren<ParticleEffect>(true).size();
        Card(T::PistolAmmo).UpgradeButtonFunction();
        EXPECT_EQ(player->gameObject().GetComponentsInChildren<ParticleEffect>(true).size(), sparkles + 1)
            << frame;
        // At three tenths of the bump time the card stands at its full bump scale, within one
        // percent.
        engine->RunFor(fx.bumpTime * 0.3f);
        EXPECT_NEAR(card.localScale().x, rest * fx.bumpScale, rest * 0.01f) << frame;
        // A bump that took the card's current, enlarged size as its resting size would leave the
        // card too big after these overlapping purchases.
        Card(T::PistolAmmo).UpgradeButtonFunction();  // again, mid-bump
        engine->RunFor(0.1);
        Card(T::PistolAmmo).UpgradeButtonFunction();
        // One frame more than the bump time, since the end of the bump can fall between two
        // frames. The size must then match exactly, not nearly.
        engine->RunFor(fx.bumpTime + frame);
        EXPECT_EQ(card.localScale().x, rest) << frame;
        EXPECT_EQ(card.localScale().y, rest) << frame;
    }
}

TEST_F(UpgradeTest, AHealthPurchaseHealsToTheNewFullHealth) {
    SetCurrency(100);
    // Full health is 20 here, so 15 damage leaves 5. The wait of just over a second gives the
    // damage time to be taken before health is read.
    player->StartGettingDamage(15);
    engine->RunFor(1.1);
    ASSERT_EQ(player->Health(), 5);
    player->UpgradeHealth();
    EXPECT_EQ(Currency(), 0);
    EXPECT_EQ(Upgrades().totalHealth, 40);
    EXPECT_EQ(player->Health(), 40);
    EXPECT_EQ(player->TotalHealth(), 40);
    // The bar's target is a fraction of 100 health, not of the survivor's own maximum: 40 gives
    // 0.4.
    EXPECT_FLOAT_EQ(MainCanvas::instance->playerHealth->target(), 0.4f);
}

// One row of the card table: the record, camp number and currency to start from, and the texts and
// button state expected after a refresh. The setup is a plain function pointer, so its lambdas
// cannot capture and can change only the record handed to them.
struct CardCase {
    const char* what;
    T type;
    int camp;
    float currency;
    void (*setUp)(PlayerUpgradesData&);
    const char* level;
    const char* price;  // null: not checked
    const char* stats;  // null: not checked
    bool interactable;
};

// Two limits meet in these rows. The camp limit shows Camp Max but keeps the price, as for health
// 3 and 4 at camp 2; health 4 is on offer again at camp 3. The final limit replaces both level and
// price with Lv Max and wins over the camp limit, as health 5 shows at either camp. A magazine
// card stays Locked until its weapon is owned, whatever the currency.
const CardCase kCards[] = {
    {"health offered", T::Health, 2, 100, [](PlayerUpgradesData&) {}, "Lv1", "100", "20%", true},
    {"one unit short", T::Health, 2, 99, [](PlayerUpgradesData&) {}, "Lv1", "100", "20%", false},
    {"health 3 at camp 2", T::Health, 2, 1e6f, [](PlayerUpgradesData& u) { u.totalHealthLevel = 3; },
     "Camp Max", "100", nullptr, false},
    {"health 4 at camp 2", T::Health, 2, 1e6f, [](PlayerUpgradesData& u) { u.totalHealthLevel = 4; },
     "Camp Max", "100", nullptr, false},
    {"health 5 at camp 2", T::Health, 2, 1e6f, [](PlayerUpgradesData& u) { u.totalHealthLevel = 5; },
     "Lv Max", "Lv Max", nullptr, false},
    {"health 4 at camp 3", T::Health, 3, 1e6f, [](PlayerUpgradesData& u) { u.totalHealthLevel = 4; }, "Lv4",
     "100", nullptr, true},
    {"health 5 at camp 3", T::Health, 3, 1e6f, [](PlayerUpgradesData& u) { u.totalHealthLevel = 5; },
     "Lv Max", "Lv Max", nullptr, false},
    {"drone unbought", T::Drone, 2, 0, [](PlayerUpgradesData&) {}, "Lv0", "500", "Range: 0M\nDamage: 0",
     false},
    {"drone 2 at camp 2", T::Drone, 2, 1e6f, [](PlayerUpgradesData& u) { u.droneLevel = 2; }, "Camp Max",
     "500", nullptr, false},
    {"drone 3 at camp 2", T::Drone, 2, 1e6f, [](PlayerUpgradesData& u) { u.droneLevel = 3; }, "Camp Max",
     "500", nullptr, false},
    {"drone 3 at camp 3", T::Drone, 3, 1e6f, [](PlayerUpgradesData& u) { u.droneLevel = 3; }, "Lv3", "500",
     nullptr, true},
    {"drone 4 at camp 3", T::Drone, 3, 1e6f, [](PlayerUpgradesData& u) { u.droneLevel = 4; }, "Lv Max",
     "Lv Max", nullptr, false},
    {"rifle magazine without a rifle", T::RifleAmmo, 3, 1e6f, [](PlayerUpgradesData&) {}, "Locked", "Locked",
     "Magazine: Locked", false},
    {"drone magazine without a drone", T::DroneAmmo, 2, 1e6f, [](PlayerUpgradesData&) {}, "Locked", "Locked",
     "Magazine: Locked", false},
    {"rifle magazine with a rifle", T::RifleAmmo, 2, 1e6f,
     [](PlayerUpgradesData& u) {
         // The level is written straight into the record, so the magazine that a real first
         // purchase would bring has to be set here too.
         u.rifleLevel = 1;
         u.rifleMagazine = 14;
     },
     "Lv1", "200", "Magazine: 14", true},
    {"rifle unbought", T::Rifle, 2, 800, [](PlayerUpgradesData&) {}, "Lv0", "800", "Range: 0M\nFire Rate: 0",
     true},
    {"rifle 1 at camp 2", T::Rifle, 2, 1e6f, [](PlayerUpgradesData& u) { u.rifleLevel = 1; }, "Camp Max",
     "800", "Range: 30M\nFire Rate: 40", false},
    {"rifle 1 at camp 3", T::Rifle, 3, 1e6f, [](PlayerUpgradesData& u) { u.rifleLevel = 1; }, "Lv1", "800",
     "Range: 30M\nFire Rate: 40", true},
    {"pistol at no camp", T::Pistol, 0, 1e6f, [](PlayerUpgradesData&) {}, "Lv1", "600", nullptr, true},
    {"pistol 2", T::Pistol, 3, 1e6f, [](PlayerUpgradesData& u) { u.pistolLevel = 2; }, "Lv Max", "Lv Max",
     nullptr, false},
    {"large price", T::PistolAmmo, 3, 0, [](PlayerUpgradesData& u) { u.pistolMagazinePrice = 1536000; },
     "Lv1", "1.5M", "Magazine: 8", false},
};

TEST_F(UpgradeTest, CardsFollowTheirStateRulesByCampNumber) {
    // A copy, not a reference: each row starts from it, so changes made by one row's setup do not
    // leak into the next.
    const PlayerUpgradesData fresh = Upgrades();
    for (const CardCase& c : kCards) {
        SCOPED_TRACE(c.what);
        Upgrades() = fresh;
        c.setUp(Upgrades());
        // Rows write levels directly and skip the purchase that would rebuild the weapons, so they
        // are rebuilt here, before the card is refreshed.
        player->SetWeapons();
        player->campNumber = c.camp;
        SetCurrency(c.currency);
        UpgradeButton& card = Card(c.type);
        card.RefreshButtons();
        EXPECT_EQ(card.upgradeLevelText->text, c.level);
        if (c.price) {
            EXPECT_EQ(card.upgradePriceText->text, c.price);
        }
        // The guard is needed because comparing a string with a null character pointer is
        // undefined behavior.
        if (c.stats) {
            EXPECT_EQ(card.upgradeStatsText->text, c.stats);
        }
        EXPECT_EQ(card.upgradeButton->interactable, c.interactable);
    }
}

TEST_F(UpgradeTest, PicturesFollowTheModelOwned) {
    RectTransform& rifle = *Card(T::Rifle).upgradeImage->gameObject().GetComponent<RectTransform>();
    // The cards of the panel belong to a camp number; at 0 the rifle card would not follow this
    // refresh.
    player->campNumber = 2;
    player->RefreshUpgradeButtons();
    EXPECT_EQ(rifle.sizeDelta(), vec2(90, 90));  // no rifle yet: the scene's picture
    SetCurrency(1e6f);
    Card(T::Rifle).UpgradeButtonFunction();
    EXPECT_EQ(rifle.sizeDelta(), vec2(125, 125));
    // The card takes its color from the weapon now carried, so the purchase must have built the
    // rifle before the card was refreshed.
    EXPECT_EQ(Card(T::Rifle).upgradeImage->color, player->rifleWeaponController->icon);
}

TEST_F(UpgradeTest, AtAnotherCampNumberOnlyThePistolAndLockedCardsChange) {
    player->campNumber = 0;
    // A marker no refresh would write, so a card that still reads it was left untouched.
    for (auto& card : MainCanvas::instance->upgradeButtons) card->upgradeLevelText->text = "before";
    player->RefreshUpgradeButtons();
    EXPECT_EQ(Card(T::Health).upgradeLevelText->text, "before");
    EXPECT_EQ(Card(T::Drone).upgradeLevelText->text, "before");
    EXPECT_EQ(Card(T::Pistol).upgradeLevelText->text, "Lv1");
    EXPECT_EQ(Card(T::RifleAmmo).upgradeLevelText->text, "Locked");
}

TEST_F(UpgradeTest, ATapBuysOnlyWhenTheCardIsInteractableAndEveryCardSaves) {
    player->campNumber = 2;
    SetCurrency(99);
    player->RefreshUpgradeButtons();
    ASSERT_FALSE(Card(T::Health).upgradeButton->interactable);
    // The panel has to be showing for a tap to reach the button. Both taps below are asserted to
    // land, so the first one is refused by the card's state and not by a miss.
    MainCanvas::instance->upgradesPanel->SetActive(true);
    events.clear();
    ASSERT_TRUE(EventSystem::Tap(*engine, "Health Buy"));
    engine->RunFrames(2);
    EXPECT_EQ(Count("purchase"), 0);
    EXPECT_EQ(Upgrades().totalHealthLevel, 1);
    EXPECT_EQ(Currency(), 99);

    SetCurrency(100);
    player->RefreshUpgradeButtons();
    // The refresh just above saves once per card as well; clearing here leaves only the saves that
    // the purchase causes.
    events.clear();
    ASSERT_TRUE(EventSystem::Tap(*engine, "Health Buy"));
    engine->RunFrames(2);
    EXPECT_EQ(Count("purchase"), 1);
    EXPECT_EQ(Count("saveRequested"), 7);  // one save per card refreshed
    EXPECT_EQ(Currency(), 0);
    EXPECT_EQ(Upgrades().totalHealthLevel, 2);
    EXPECT_EQ(Card(T::Health).upgradeLevelText->text, "Lv2");
    EXPECT_EQ(Card(T::Health).upgradePriceText->text, "200");
    // The purchase spent the whole 100 and the next level asks 200, so the same card is no longer
    // on offer.
    EXPECT_FALSE(Card(T::Health).upgradeButton->interactable);
    // Looks in the file on disk, which shows that the new level was written out and not just
    // changed in memory.
    EXPECT_NE(ReadFile(SavePath()).find("<totalHealthLevel>2</totalHealthLevel>"), std::string::npos);
}

// A point inside the upgrade spot, one unit in z away from the stand point at z -9 that the
// survivor is drawn to.
const vec3 kSpot{10, 0.02f, -10};

TEST_F(UpgradeTest, CoinsThatArriveWithThePanelOpenMakeACardAffordableAtOnce) {
    struct Case {
        const char* what;
        void (*earn)(Engine&);
    };
    const Case cases[] = {
        {"a kill's reward popup",
         [](Engine& e) {
             // One coin is exactly what is missing: 99 held and 100 asked.
             e.scene().CreateObject("Popup")->AddComponent<PopupController>()->rewardAmount = 1;
         }},
        {"the test currency button",
         [](Engine&) {
             GameManager::instance->isTesting = true;
             MainCanvas::instance->IncreaseCurrency();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCurrency(99);  // the health card asks 100
        PutSurvivorAt(kSpot);
        engine->RunFor(0.3);  // drawn onto the stand point
        ASSERT_TRUE(MainCanvas::instance->upgradesPanel->activeSelf());
        ASSERT_FALSE(Card(T::Health).upgradeButton->interactable);
        c.earn(*engine);
        engine->RunFrames(1);
        // At least 100 and not an exact sum, because the two sources pay different amounts.
        EXPECT_GE(Currency(), 100);
        EXPECT_TRUE(Card(T::Health).upgradeButton->interactable);  // without stepping out and in
        EXPECT_EQ(Card(T::Health).upgradeLevelText->text, "Lv1");
        // Stepping out closes the panel, so the next case enters the spot afresh with 99 and
        // starts from a card that cannot be bought.
        PutSurvivorAt(vec3(0, 0.02f, 10));
    }
}

TEST_F(UpgradeTest, AnInvasionClosesTheOpenPanelAsItsWarningBegins) {
    SetCurrency(1000);
    PutSurvivorAt(kSpot);
    GameObject* panel = MainCanvas::instance->upgradesPanel.Get();
    ASSERT_TRUE(panel->activeSelf());
    LevelManager::instance->StartInvasion();
    EXPECT_FALSE(panel->activeSelf());  // at once, a second before the survivor is taken away
    events.clear();
    // The result is left unchecked on purpose: with the panel hidden the tap may find nothing.
    // What counts is that no purchase follows.
    EventSystem::Tap(*engine, "Health Buy");
    // Half a second stays inside the one-second warning, so the panel is shown to remain closed
    // before the survivor is moved.
    engine->RunFor(0.5);
    EXPECT_EQ(Count("purchase"), 0);
    EXPECT_EQ(Currency(), 1000);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(UpgradeTest, TheSpotDrawsTheSurvivorInOpensThePanelAndDoesNothingDuringAnInvasion) {
    GameObject* panel = MainCanvas::instance->upgradesPanel.Get();
    GameManager::instance->playingState = PlayingState::Invaded;
    PutSurvivorAt(vec3(10, 0.02f, -10));
    EXPECT_FALSE(panel->activeSelf());
    // The camp number is taken on entering the spot, and an entry during an invasion is ignored
    // altogether, so it keeps its start value.
    EXPECT_EQ(player->campNumber, 0);
    // The survivor has to leave first, because the panel opens on entry and not while standing
    // inside.
    PutSurvivorAt(vec3(0, 0.02f, 10));
    EXPECT_FALSE(panel->activeSelf());

    GameManager::instance->playingState = PlayingState::Exploring;
    PutSurvivorAt(vec3(10, 0.02f, -10));
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(player->campNumber, 2);
    EXPECT_EQ(Card(T::Health).upgradeLevelText->text, "Lv1");
    // Time enough for the pull to finish: the survivor went in at z -10 and ends at the stand
    // point, z -9.
    engine->RunFor(0.3);
    vec3 p = player->transform().position();
    EXPECT_NEAR(p.x, 10, 1e-3);
    EXPECT_NEAR(p.z, -9, 1e-3);
    panel->SetActive(false);
    engine->RunFor(0.5);  // staying inside does not open it again
    EXPECT_FALSE(panel->activeSelf());

    GameManager::instance->playingState = PlayingState::Invaded;
    // Shown by hand, since no entry would open it in this state; otherwise the check after leaving
    // would pass with nothing to hide.
    panel->SetActive(true);
    PutSurvivorAt(vec3(0, 0.02f, 10));  // leaving hides it in any state
    EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
}  // namespace camp::test
