// Feedback on the survivor and the weapon panel: the ring that fills while a zone heals or reloads, and
// the warning on an empty weapon's count.
#include "player/SurvivorFixture.h"
#include "presentation/HudWarnings.h"
#include "presentation/ProgressRing.h"

namespace camp::test {
namespace {

// Checks that the ring and the warnings follow the player's state without being told of it. SetUp
// adds both to the survivor scene, the ring as a child of the player. The tests change ammunition
// or health through the player, let time run, and read the result from the ring's progress or the
// pistol label.
class FeedbackHudTest : public SurvivorFixture {
protected:
    void SetUp() override {
        SurvivorFixture::SetUp();
        ring = engine->scene().CreateObject("Ring", &player->transform())->AddComponent<ProgressRing>();
        warnings = engine->scene().CreateObject("Warnings")->AddComponent<HudWarnings>();
        engine->RunFrames(1);
    }
    Text& PistolText() { return *Find("Pistol Ammo")->GetComponent<Text>(); }
    ProgressRing* ring = nullptr;
    HudWarnings* warnings = nullptr;
};

TEST_F(FeedbackHudTest, TheRingFillsOverTheReloadAndWithHealthWhileHealingThenGoes) {
    EXPECT_LT(ring->progress(), 0);
    player->currentPistolAmmo = 2;
    player->StartReloadingAmmo();
    engine->RunFor(0.1);
    // A reload takes 3 s, so 0.1 s fills a thirtieth and 1.5 s fills half. Past 3 s the progress
    // turns negative, which means no ring.
    EXPECT_NEAR(ring->progress(), 0.1f / 3, 0.02f);
    engine->RunFor(1.4);
    EXPECT_NEAR(ring->progress(), 0.5f, 0.02f);
    engine->RunFor(1.6);
    EXPECT_LT(ring->progress(), 0);

    player->StartGettingDamage(player->TotalHealth() / 2);
    engine->RunFor(1.1);
    player->StartHealPlayer();
    engine->RunFrames(1);
    // While healing, the ring shows the share of health rather than elapsed time, so it starts
    // near half here.
    EXPECT_NEAR(ring->progress(), player->Health() / player->TotalHealth(), 0.01f);
    EXPECT_LT(ring->progress(), 0.6f);
    while (!InputEnabled()) engine->RunFrames(1);
    engine->RunFrames(1);
    EXPECT_LT(ring->progress(), 0);
}

TEST_F(FeedbackHudTest, AnEmptyWeaponsCountTurnsRedAndPulsesUntilItIsRefilled) {
    // Taken before the weapon runs empty, so the refill can be checked to restore exactly this
    // colour.
    const vec4 normal = PistolText().color;
    player->currentPistolAmmo = 0;
    engine->RunFor(0.05);
    EXPECT_TRUE(warnings->isPistolWarning());
    EXPECT_GT(PistolText().color.x, PistolText().color.z + 0.2f);  // red
    EXPECT_GT(PistolText().transform().localScale().x, 1.01f);     // on a beat
    EXPECT_FALSE(warnings->isRifleWarning());                      // no rifle owned

    player->currentPistolAmmo = 8;
    engine->RunFrames(1);
    EXPECT_FALSE(warnings->isPistolWarning());
    EXPECT_EQ(PistolText().color, normal);
    EXPECT_EQ(PistolText().transform().localScale(), vec3(1));
}

}  // namespace
}  // namespace camp::test
