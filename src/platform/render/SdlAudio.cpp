#include "platform/render/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace camp {

namespace {
constexpr size_t kMaxVoices = 24;  // a burst of rifle fire over groans still fits; the oldest one-shot goes
constexpr float kMasterGain = 0.7f;
}  // namespace

SdlAudio::~SdlAudio() {
    if (device_) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::Open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    initialised_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        if (error) *error = SDL_GetError();
        return false;
    }
    rate_ = have.freq;
    bank_ = SynthesizeSoundBank(rate_);
    for (const SoundEffect& e : bank_) byName_[e.name] = &e;
    voices_.reserve(kMaxVoices);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::Start(const std::string& name, bool loop) {
    auto it = byName_.find(name);
    if (it == byName_.end() || !device_) return;
    Voice v;
    v.effect = it->second;
    v.loop = loop;
    // A little pitch and gain of its own each time, so a repeated effect never sounds the same twice.
    std::uniform_real_distribution<float> pitch(0.95f, 1.05f), gain(0.85f, 1.0f);
    v.step = loop ? 1.0f : pitch(jitter_);
    v.gain = loop ? 1.0f : gain(jitter_);
    SDL_LockAudioDevice(device_);
    if (loop) {
        for (Voice& o : voices_)
            if (o.loop && o.effect == v.effect) {
                o.fade = 0;  // asked again while fading out: it carries on
                SDL_UnlockAudioDevice(device_);
                return;
            }
    }
    if (voices_.size() >= kMaxVoices) {
        auto oldest = std::find_if(voices_.begin(), voices_.end(), [](const Voice& o) { return !o.loop; });
        if (oldest != voices_.end()) voices_.erase(oldest);
    }
    if (voices_.size() < kMaxVoices) voices_.push_back(v);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::Play(const std::string& name) {
    Start(name, false);
}

void SdlAudio::StartLoop(const std::string& name) {
    Start(name, true);
}

void SdlAudio::StopLoop(const std::string& name) {
    auto it = byName_.find(name);
    if (it == byName_.end() || !device_) return;
    SDL_LockAudioDevice(device_);
    if (loopsPaused_)  // silent already: a fade would only be heard at the resume
        std::erase_if(voices_, [&](const Voice& v) { return v.loop && v.effect == it->second; });
    for (Voice& v : voices_)
        if (v.loop && v.effect == it->second) v.fade = 1.0f / (0.08f * static_cast<float>(rate_));
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::PauseLoops(bool paused) {
    if (!device_) {
        loopsPaused_ = paused;
        return;
    }
    SDL_LockAudioDevice(device_);
    loopsPaused_ = paused;
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::StopAll() {
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    voices_.clear();
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::Callback(void* self, std::uint8_t* stream, int bytes) {
    static_cast<SdlAudio*>(self)->Mix(reinterpret_cast<float*>(stream),
                                      bytes / static_cast<int>(sizeof(float)));
}

void SdlAudio::Mix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    for (Voice& v : voices_) {
        if (v.loop && loopsPaused_) continue;  // held where it was until the resume
        const std::vector<float>& s = v.effect->samples;
        const double length = static_cast<double>(s.size());
        for (int i = 0; i < frames; ++i) {
            if (v.position >= length) {
                if (!v.loop) break;
                v.position -= length;
            }
            size_t a = static_cast<size_t>(v.position);
            size_t b = a + 1 < s.size() ? a + 1 : (v.loop ? 0 : a);
            float f = static_cast<float>(v.position - static_cast<double>(a));
            out[i] += (s[a] + (s[b] - s[a]) * f) * v.gain;
            v.position += v.step;
            if (v.fade > 0) {
                v.gain -= v.fade;
                if (v.gain <= 0) {
                    v.position = length;
                    v.loop = false;
                    break;
                }
            }
        }
    }
    std::erase_if(voices_, [](const Voice& v) {
        return !v.loop && v.position >= static_cast<double>(v.effect->samples.size());
    });
    // A soft ceiling: many effects at once grow louder without ever clipping hard.
    for (int i = 0; i < frames; ++i) out[i] = std::tanh(out[i] * kMasterGain);
}

}  // namespace camp
