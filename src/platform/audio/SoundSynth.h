// The game's sound effects, made in code at start-up: noise, oscillators and envelopes, no files.
#pragma once

#include <string>
#include <vector>

namespace camp {

struct SoundEffect {
    std::string name;
    bool loop = false;           // made to repeat without a click at the seam
    std::vector<float> samples;  // mono, -1..1
    bool bed = false;            // music or ambience: sounds from the device's opening, under everything
    bool ducks = false;          // a big moment: the beds fall back while it sounds
    int maxVoices = 0;           // at most this many at once (0: no limit); a further one is not started
};

// Every effect the game asks for by name, at `sampleRate` samples per second. The same rate gives the
// same samples.
std::vector<SoundEffect> SynthesizeSoundBank(int sampleRate);
// The bank a piece at a time: the effects' names in the bank's order, and the effect at one place of it,
// the same samples as in the whole bank.
std::vector<std::string> SoundBankNames();
SoundEffect SynthesizeSoundEffect(size_t index, int sampleRate);

}  // namespace camp
