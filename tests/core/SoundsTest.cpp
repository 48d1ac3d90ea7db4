// The game's effects: every name the game asks for is in the bank, and fights, rewards and healing are
// heard (and traced) while the sound switch is on and not at all while it is off.
#include <algorithm>

#include "core/Sounds.h"
#include "platform/audio/SoundSynth.h"
#include "zombies/ZombieFixture.h"

namespace camp::test {
namespace {

TEST(SoundNamesTest, EveryEffectTheGameNamesIsInTheBank) {
    std::vector<SoundEffect> bank = SynthesizeSoundBank(22050);
    for (const char* name : sounds::kAll) {
        auto it =
            std::find_if(bank.begin(), bank.end(), [&](const SoundEffect& e) { return e.name == name; });
        ASSERT_NE(it, bank.end()) << name;
        bool loop = std::string(name).ends_with("Loop");
        EXPECT_EQ(it->loop, loop) << name;
    }
}

class GameSoundTest : public ZombieFixture {
protected:
    std::vector<std::string> Sounds() const {
        std::vector<std::string> names;
        for (auto& [event, fields] : log)
            if (event == "sound") names.push_back(fields["name"].get<std::string>());
        return names;
    }
    void TearDown() override {
        Sound::SetEnabled(true);
        ZombieFixture::TearDown();
    }
};

TEST_F(GameSoundTest, AKillSoundsItsHitDeathAndCoinOnlyWhileTheSwitchIsOn) {
    for (bool on : {true, false}) {
        GameManager::instance->SetIsSoundOn(on);
        log.clear();
        walker->GetShot(10000, walker->transform().position());
        engine->RunFrames(2);  // the reward popup pays before its first frame
        std::vector<std::string> heard = Sounds();
        if (on)
            EXPECT_EQ(heard, (std::vector<std::string>{"hit", "zombieDeath", "coin"}));
        else
            EXPECT_TRUE(heard.empty());
        KillAndWaitForDisable(walker);
        areaOne->ResetZombies();
        engine->RunFrames(2);
    }
}

TEST_F(GameSoundTest, AZombieGroansOnceAsItsChaseBeginsAndStrikesAudibly) {
    vec3 home = walker->transform().position();
    log.clear();
    PlayerAt(home + vec3(3, 0, 0));
    RunFor(3);
    std::vector<std::string> heard = Sounds();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "zombieGroan"), 1);
    EXPECT_GE(std::count(heard.begin(), heard.end(), "zombieStrike"), 1);
}

}  // namespace
}  // namespace camp::test
