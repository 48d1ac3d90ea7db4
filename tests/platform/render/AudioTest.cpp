// The audio device on SDL's dummy driver: the bank is made a piece at a time, voices are mixed on the
// audio thread while the game's thread starts and stops them, and closing leaves nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/audio/SoundSynth.h"
#include "platform/render/SdlAudio.h"

namespace camp {
namespace {

TEST(AudioTest, TheMixerPlaysEveryEffectAndLoopsFromTheGameThread) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudio audio;
    std::string error;
    ASSERT_TRUE(audio.Open(&error)) << error;
    audio.Play("hit");  // asked for before its turn: made at once, and not made again below
    size_t made = 0;
    while (audio.MakeNextEffect()) ++made;  // the rest, as the game's frames make them
    EXPECT_EQ(made + 1, SoundBankNames().size());
    for (int round = 0; round < 3; ++round) {
        for (const SoundEffect& e : SynthesizeSoundBank(8000)) {
            if (e.loop)
                audio.StartLoop(e.name);
            else
                audio.Play(e.name);
        }
        audio.Play("no such effect");  // nothing, quietly
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        audio.StopLoop("healLoop");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    audio.StopAll();
}

}  // namespace
}  // namespace camp
