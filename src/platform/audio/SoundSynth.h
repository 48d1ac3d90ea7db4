// The game's sound effects, made in code at start-up: noise, oscillators and envelopes, no files.
#pragma once

#include <string>
#include <vector>

namespace camp {

struct SoundEffect {
    std::string name;
    bool loop = false;           // made to repeat without a click at the seam
    std::vector<float> samples;  // mono, -1..1
};

// Every effect the game asks for by name, at `sampleRate` samples per second. The same rate gives the
// same samples.
std::vector<SoundEffect> SynthesizeSoundBank(int sampleRate);

}  // namespace camp
