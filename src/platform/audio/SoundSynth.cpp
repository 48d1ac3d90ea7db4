#include "platform/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

namespace camp {

namespace {

constexpr float kPi = 3.14159265f;

// A fixed noise source, so the bank is the same at every start and the game's own random draws are
// left alone.
class Noise {
public:
    float Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

private:
    std::uint32_t state_ = 0x2545F491u;
};

// A one-pole low-pass; `cutoff` in Hz.
class LowPass {
public:
    LowPass(float cutoff, float rate) : a_(1.0f - std::exp(-2 * kPi * cutoff / rate)) {}
    float operator()(float x) { return y_ += a_ * (x - y_); }

private:
    float a_, y_ = 0;
};

float Saw(float phase) {
    return 2.0f * (phase - std::floor(phase + 0.5f));
}
float Triangle(float phase) {
    return 2.0f * std::abs(Saw(phase)) - 1.0f;
}
float Decay(float t, float tau) {
    return std::exp(-t / tau);
}
// Rises over `attack`, holds, falls over `release` to the end at `length`.
float Envelope(float t, float attack, float release, float length) {
    float up = attack > 0 ? std::min(t / attack, 1.0f) : 1.0f;
    float down = release > 0 ? std::clamp((length - t) / release, 0.0f, 1.0f) : 1.0f;
    return up * down;
}

// One sample at time t; a sampler may keep filter state, so it is made afresh for each rate.
using Sampler = std::function<float(float t, Noise& noise)>;
struct Recipe {
    const char* name;
    float seconds;
    float peak;  // loudness of the finished effect; all sit well under full scale for hours of play
    bool loop;
    std::function<Sampler(float rate)> make;
    bool bed = false;
    bool ducks = false;
    int maxVoices = 0;
};
// A sampler that keeps no state, whatever the rate.
std::function<Sampler(float)> Plain(Sampler s) {
    return [s](float) { return s; };
}

// A noise burst through a low-pass with a sine thump under it: the shots and the hits.
std::function<Sampler(float)> Burst(float cutoff, float tau, float thumpHz, float thumpMix) {
    return [=](float rate) -> Sampler {
        return [=, filter = LowPass(cutoff, rate)](float t, Noise& n) mutable {
            float noise = filter(n.Next()) * Decay(t, tau);
            // The body: a pitched thump that outlasts the crack, so a shot has weight and not just a click.
            float thump = std::sin(2 * kPi * thumpHz * t * (1.0f - 0.6f * t)) * Decay(t, tau * 2.6f);
            return (1 - thumpMix) * noise + thumpMix * thump;
        };
    };
}

// Filtered noise shaped by a sawtooth whose pitch drifts from `fromHz` to `toHz`: a groan.
std::function<Sampler(float)> Groan(float fromHz, float toHz, float seconds) {
    return [=](float rate) -> Sampler {
        return [=, filter = LowPass(700, rate), phase = 0.0f](float t, Noise& n) mutable {
            float hz = fromHz + (toHz - fromHz) * (t / seconds) + 4.0f * std::sin(2 * kPi * 5.0f * t);
            phase += hz / rate;
            float voice = Saw(phase) * (0.55f + 0.45f * n.Next());
            return filter(voice) * Envelope(t, 0.15f, 0.35f, seconds);
        };
    };
}

// Sine partials that start one after another, each ringing down: chimes and fanfares.
std::function<Sampler(float)> Notes(std::vector<float> hz, float step, float tau, bool triangle) {
    return Plain([=](float t, Noise&) {
        float v = 0;
        for (size_t i = 0; i < hz.size(); ++i) {
            float s = t - step * static_cast<float>(i);
            if (s < 0) continue;
            float p = hz[i] * s;
            float wave = triangle ? Triangle(p) : std::sin(2 * kPi * p);
            v += wave * Decay(s, tau) * std::min(s / 0.004f, 1.0f);
        }
        return v;
    });
}

// A sound made of timed events rendered into a buffer that wraps: an event's tail past the end of the
// loop rings on at its start, so the seam is as smooth as the rest.
struct LoopEvent {
    float at, tail;
    std::function<float(float s, Noise& n)> voice;  // s: seconds since the event's start
};
std::function<Sampler(float)> Sequence(float seconds, std::function<std::vector<LoopEvent>(float rate)> score) {
    return [=](float rate) -> Sampler {
        auto count = static_cast<size_t>(std::lround(seconds * rate));
        auto buffer = std::make_shared<std::vector<float>>(count, 0.0f);
        Noise noise;
        for (const LoopEvent& e : score(rate)) {
            auto start = static_cast<size_t>(std::lround(e.at * rate));
            auto length = static_cast<size_t>(e.tail * rate);
            for (size_t i = 0; i < length && count > 0; ++i)
                (*buffer)[(start + i) % count] += e.voice(static_cast<float>(i) / rate, noise);
        }
        return [buffer, rate](float t, Noise&) {
            size_t i = static_cast<size_t>(std::lround(t * rate));
            return buffer->empty() ? 0.0f : (*buffer)[i % buffer->size()];
        };
    };
}

// Eight seconds at 120 beats a minute: four bars of A minor, F, C and G with a kick, an off-beat hat,
// a plucked bass in eighths and a soft arpeggio over a pad.
std::vector<LoopEvent> MusicScore(float) {
    std::vector<LoopEvent> events;
    const float bar = 2.0f, beat = 0.5f;
    const float roots[] = {110.0f, 87.31f, 130.81f, 98.0f};
    const std::vector<std::vector<float>> chords = {
        {220.0f, 261.63f, 329.63f}, {174.61f, 220.0f, 261.63f}, {261.63f, 329.63f, 392.0f}, {196.0f, 246.94f, 293.66f}};
    for (int b = 0; b < 4; ++b) {
        float t0 = bar * static_cast<float>(b);
        for (float hz : chords[b])
            events.push_back({t0, bar, [hz, bar](float s, Noise&) {
                                  return 0.12f * std::sin(2 * kPi * hz * s) * Envelope(s, 0.25f, 0.5f, bar);
                              }});
        for (int e = 0; e < 8; ++e) {
            float hz = roots[b] * (e % 4 == 3 ? 1.5f : 1.0f);
            events.push_back({t0 + 0.25f * static_cast<float>(e), 0.3f, [hz](float s, Noise&) {
                                  return 0.5f * Triangle(hz * s) * Decay(s, 0.09f) * std::min(s / 0.003f, 1.0f);
                              }});
        }
        for (int e = 0; e < 16; ++e) {
            float hz = 2 * chords[b][static_cast<size_t>(e) % 3] * (e % 8 >= 4 ? 2.0f : 1.0f);
            events.push_back({t0 + 0.125f * static_cast<float>(e), 0.25f, [hz](float s, Noise&) {
                                  return 0.1f * std::sin(2 * kPi * hz * s) * Decay(s, 0.07f) *
                                         std::min(s / 0.004f, 1.0f);
                              }});
        }
        for (int k = 0; k < 4; ++k) {
            float at = t0 + beat * static_cast<float>(k);
            if (k % 2 == 0)
                events.push_back({at, 0.3f, [](float s, Noise&) {
                                      float hz = 50 + 90 * Decay(s, 0.03f);
                                      return 0.6f * std::sin(2 * kPi * hz * s) * Decay(s, 0.09f);
                                  }});
            events.push_back({at + beat * 0.5f, 0.06f, [](float s, Noise& n) {
                                  return 0.12f * n.Next() * Decay(s, 0.012f);
                              }});
        }
    }
    return events;
}

// Twelve seconds of wind through grass rising and falling, and now and then a bird.
std::vector<LoopEvent> AmbienceScore(float rate) {
    std::vector<LoopEvent> events;
    // Half a second longer than the loop and faded at both ends: the tail that wraps crosses into the
    // start with the filter carrying on as it was.
    events.push_back({0.0f, 12.5f, [lp = std::make_shared<LowPass>(380.0f, rate)](float s, Noise& n) {
                          float gust = 0.55f + 0.45f * std::sin(2 * kPi * s / 6.0f);
                          return (*lp)(n.Next()) * gust * Envelope(s, 0.5f, 0.5f, 12.5f);
                      }});
    for (float at : {1.3f, 1.55f, 5.2f, 8.7f, 8.9f, 9.1f}) {
        float hz = 2600 + 400 * std::sin(at * 7.0f);
        events.push_back({at, 0.14f, [hz](float s, Noise&) {
                              float sweep = hz * (1 + 0.8f * s);
                              return 0.05f * std::sin(2 * kPi * sweep * s) * std::sin(kPi * s / 0.14f);
                          }});
    }
    return events;
}

std::vector<Recipe> Recipes() {
    std::vector<Recipe> r;
    r.push_back({"pistolShot", 0.1f, 0.5f, false, Burst(3200, 0.022f, 190, 0.35f)});
    r.push_back({"rifleShot", 0.12f, 0.55f, false, Burst(5200, 0.028f, 115, 0.4f)});
    r.push_back({"droneShot", 0.08f, 0.35f, false, Plain([](float t, Noise& n) {
                     float blip = Saw(620 * t * (1 - 2 * t)) * 0.5f;
                     return (0.5f * n.Next() + blip) * Decay(t, 0.018f);
                 })});
    r.push_back({"hit", 0.07f, 0.45f, false, Burst(900, 0.02f, 85, 0.55f)});
    // Groans sit about 9 dB under the shots, and a horde's worth never stacks up.
    r.push_back({"zombieGroan", 0.9f, 0.12f, false, Groan(88, 68, 0.9f), false, false, 3});
    r.push_back({"zombieStrike", 0.2f, 0.45f, false, Plain([](float t, Noise& n) {
                     // A swing rising in pitch, then the blow.
                     float swish = n.Next() * std::sin(kPi * std::min(t / 0.12f, 1.0f)) * 0.5f;
                     float blow = t > 0.11f ? std::sin(2 * kPi * 95 * t) * Decay(t - 0.11f, 0.03f) : 0.0f;
                     return swish * (t < 0.12f ? 1.0f : 0.0f) + blow;
                 })});
    r.push_back({"zombieDeath", 0.7f, 0.2f, false, Groan(95, 42, 0.7f), false, false, 4});
    r.push_back({"death", 1.1f, 0.35f, false, Notes({440, 370, 294}, 0.28f, 0.35f, false), false, true});
    r.push_back({"coin", 0.35f, 0.28f, false, Notes({1319, 1976}, 0.06f, 0.09f, false)});
    r.push_back({"purchase", 0.45f, 0.32f, false, Notes({523, 659, 784}, 0.09f, 0.14f, true), false, true});
    r.push_back(
        {"fanfare", 1.3f, 0.42f, false, Plain([](float t, Noise& n) {
             // The gate's timbers cracking, then a bright call up a major arpeggio that holds
             // its top chord: square-ish tones, each with a soft attack and a slow fall.
             float v = n.Next() * Decay(t, 0.05f) * 0.7f + 0.4f * std::sin(2 * kPi * 62 * t) * Decay(t, 0.1f);
             const float hz[] = {392, 523, 659, 784};
             const float at[] = {0.08f, 0.2f, 0.32f, 0.44f};
             for (int i = 0; i < 4; ++i) {
                 float s = t - at[i];
                 if (s < 0) continue;
                 const bool held = i == 3;
                 float body = Envelope(s, 0.012f, held ? 0.5f : 0.1f, held ? 1.3f - at[i] : 0.16f);
                 float tone = std::sin(2 * kPi * hz[i] * s) + 0.35f * std::sin(2 * kPi * 2 * hz[i] * s) +
                              0.18f * std::sin(2 * kPi * 3 * hz[i] * s);
                 v += 0.45f * tone * body;
                 if (held)  // the chord under the last note
                     v += 0.22f * (std::sin(2 * kPi * 523 * s) + std::sin(2 * kPi * 659 * s)) * body;
             }
             return v;
         }),
         false, true});
    r.push_back({"doorStrike", 0.22f, 0.5f, false, Plain([](float t, Noise& n) {
                     float knock = (std::sin(2 * kPi * 150 * t) + 0.5f * std::sin(2 * kPi * 310 * t)) *
                                   Decay(t, 0.045f);
                     return 0.7f * knock + 0.3f * n.Next() * Decay(t, 0.008f);
                 })});
    r.push_back({"footstep", 0.09f, 0.16f, false, Burst(420, 0.014f, 70, 0.5f)});
    r.push_back({"tick", 0.06f, 0.3f, false, Notes({1568, 3136}, 0.0f, 0.012f, false)});
    r.push_back({"musicLoop", 8.0f, 0.2f, true, Sequence(8.0f, MusicScore), true});
    r.push_back({"ambienceLoop", 12.0f, 0.11f, true, Sequence(12.0f, AmbienceScore), true});
    r.push_back({"doorBreak", 0.65f, 0.55f, false, Plain([](float t, Noise& n) {
                     // Three cracks of splintering wood over a low thud.
                     float v = 0.35f * std::sin(2 * kPi * 70 * t) * Decay(t, 0.12f);
                     for (float at : {0.0f, 0.09f, 0.21f})
                         if (t >= at) v += n.Next() * Decay(t - at, 0.035f) * 0.6f;
                     return v;
                 }), false, true});
    r.push_back({"healLoop", 1.0f, 0.16f, true, Plain([](float t, Noise&) {
                     // Whole cycles of every partial in the loop's second, so the seam is seamless.
                     float pad = std::sin(2 * kPi * 523 * t) + 0.6f * std::sin(2 * kPi * 784 * t);
                     return pad * (0.6f + 0.4f * std::sin(2 * kPi * 2 * t));
                 })});
    r.push_back({"reloadLoop", 0.5f, 0.3f, true, Plain([](float t, Noise& n) {
                     float v = 0;
                     for (float at : {0.0f, 0.22f})
                         if (t >= at && t < at + 0.03f)
                             v += (n.Next() * 0.6f + std::sin(2 * kPi * 2400 * t) * 0.4f) *
                                  Decay(t - at, 0.006f);
                     return v;
                 })});
    r.push_back({"invasionHorn", 1.6f, 0.4f, false, [](float rate) -> Sampler {
                     return [filter = LowPass(600, rate)](float t, Noise&) mutable {
                         float tone = Saw(110 * t) + 0.6f * Saw(165 * t) + 0.3f * Saw(55 * t);
                         return filter(tone) * Envelope(t, 0.5f, 0.5f, 1.6f);
                     };
                 }, false, true});
    r.push_back({"click", 0.015f, 0.3f, false,
                 Plain([](float t, Noise&) { return std::sin(2 * kPi * 1800 * t) * Decay(t, 0.004f); })});
    return r;
}

SoundEffect Synthesize(const Recipe& recipe, int sampleRate) {
    const float rate = static_cast<float>(std::max(sampleRate, 8000));
    SoundEffect e;
    e.name = recipe.name;
    e.loop = recipe.loop;
    e.bed = recipe.bed;
    e.ducks = recipe.ducks;
    e.maxVoices = recipe.maxVoices;
    Noise noise;
    Sampler sample = recipe.make(rate);
    size_t count = static_cast<size_t>(std::lround(recipe.seconds * rate));
    e.samples.resize(count);
    float peak = 0;
    for (size_t i = 0; i < count; ++i) {
        float v = sample(static_cast<float>(i) / rate, noise);
        e.samples[i] = v;
        peak = std::max(peak, std::abs(v));
    }
    if (peak > 0)
        for (float& s : e.samples) s *= recipe.peak / peak;
    if (!e.loop && count > 8) {
        // A short fade at the end, so no effect stops on a click.
        size_t fade = std::min<size_t>(count / 4, static_cast<size_t>(rate * 0.004f));
        for (size_t i = 0; i < fade; ++i)
            e.samples[count - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    return e;
}

}  // namespace

std::vector<SoundEffect> SynthesizeSoundBank(int sampleRate) {
    std::vector<SoundEffect> bank;
    for (const Recipe& recipe : Recipes()) bank.push_back(Synthesize(recipe, sampleRate));
    return bank;
}

std::vector<std::string> SoundBankNames() {
    std::vector<std::string> names;
    for (const Recipe& recipe : Recipes()) names.push_back(recipe.name);
    return names;
}

SoundEffect SynthesizeSoundEffect(size_t index, int sampleRate) {
    return Synthesize(Recipes().at(index), sampleRate);
}

}  // namespace camp
