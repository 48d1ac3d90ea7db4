// The sound switch, the "sound" events of the trace, loops held by a routine, and the bank made at
// start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/Sound.h"
#include "platform/audio/SoundSynth.h"
#include "platform/io/Trace.h"

namespace camp::test {
namespace {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sound::SetEnabled(true);
        Sound::SetBackend(&recorder);
        Trace::SetSink([this](const std::string& name, const Trace::Json& fields) {
            if (name == "sound") traced.push_back(fields["name"].get<std::string>());
        });
    }
    void TearDown() override {
        Trace::SetSink(nullptr);
        Sound::SetBackend(nullptr);
        Sound::SetEnabled(true);
    }
    SoundRecorder recorder;
    std::vector<std::string> traced;
};

TEST_F(SoundTest, EffectsPlayAndAreTracedOnlyWhileTheSwitchIsOn) {
    Sound::Play("hit");
    Sound::StartLoop("healLoop");
    EXPECT_EQ(recorder.Played(), std::vector<std::string>{"hit"});
    EXPECT_EQ(recorder.Loops(), std::vector<std::string>{"healLoop"});
    EXPECT_EQ(traced, (std::vector<std::string>{"hit", "healLoop"}));

    Sound::SetEnabled(false);
    EXPECT_TRUE(recorder.Loops().empty());  // switching off silences what sounds
    Sound::Play("coin");
    Sound::StartLoop("reloadLoop");
    EXPECT_EQ(recorder.Played().size(), 1u);
    EXPECT_TRUE(recorder.Loops().empty());
    EXPECT_EQ(traced.size(), 2u);
}

TEST_F(SoundTest, AHeldLoopStopsWithItsHolderEvenIfTheSwitchWentOffMeanwhile) {
    {
        SoundLoop hum("healLoop");
        SoundLoop again("healLoop");  // one loop, however often it is asked for
        EXPECT_EQ(recorder.Loops(), std::vector<std::string>{"healLoop"});
    }
    EXPECT_TRUE(recorder.Loops().empty());
    {
        SoundLoop clicks("reloadLoop");
        Sound::SetEnabled(false);
        Sound::SetEnabled(true);
        recorder.StartLoop("reloadLoop");  // as if the backend had kept it
    }
    EXPECT_TRUE(recorder.Loops().empty());
}

TEST(SoundBankTest, EveryEffectIsShortQuietAndLoopsJoinWithoutAClick) {
    for (int rate : {22050, 44100}) {
        std::vector<SoundEffect> bank = SynthesizeSoundBank(rate);
        ASSERT_GE(bank.size(), 16u);
        for (const SoundEffect& e : bank) {
            ASSERT_FALSE(e.samples.empty()) << e.name;
            float peak = 0;
            for (float s : e.samples) peak = std::max(peak, std::abs(s));
            EXPECT_GT(peak, 0.1f) << e.name;
            EXPECT_LE(peak, 0.56f) << e.name;  // room for a few at once under the mixer's ceiling
            // Effects are short; only the beds under everything (music, ambience) run longer.
            EXPECT_LE(e.samples.size(), static_cast<size_t>((e.bed ? 16 : 2) * rate)) << e.name;
            EXPECT_TRUE(!e.bed || e.loop) << e.name;
            if (e.loop) {
                // The seam jumps no more than the sound itself does from one sample to the next.
                float step = 0;
                for (size_t i = 1; i < e.samples.size(); ++i)
                    step = std::max(step, std::abs(e.samples[i] - e.samples[i - 1]));
                EXPECT_LE(std::abs(e.samples.front() - e.samples.back()), step * 1.05f) << e.name;
            } else {
                EXPECT_LT(std::abs(e.samples.back()), 0.01f) << e.name;  // faded out, no click at the end
            }
        }
        EXPECT_EQ(SynthesizeSoundBank(rate)[0].samples, bank[0].samples) << "the same bank at every start";
        // Made a piece at a time (as the game does after its opening), each effect is the same.
        std::vector<std::string> names = SoundBankNames();
        ASSERT_EQ(names.size(), bank.size());
        for (size_t i : {size_t{0}, bank.size() / 2, bank.size() - 1}) {
            EXPECT_EQ(names[i], bank[i].name);
            EXPECT_EQ(SynthesizeSoundEffect(i, rate).samples, bank[i].samples) << bank[i].name;
        }
    }
}

}  // namespace
}  // namespace camp::test
