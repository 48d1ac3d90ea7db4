#include "platform/render/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace camp {

namespace {
constexpr size_t kMaxVoices = 24;  // a burst of rifle fire over groans still fits; the oldest one-shot goes
constexpr float kMasterGain = 0.7f;
constexpr float kDuckedBeds = 0.35f;  // the beds' share of their level under a big moment (about -9 dB)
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
    // The effects are made later, a piece per frame: making them all here would hold up the first
    // frame by a noticeable moment, and a browser plays nothing before the first touch anyway.
    std::vector<std::string> names = SoundBankNames();
    bank_.resize(names.size());
    made_.assign(names.size(), false);
    for (size_t i = 0; i < names.size(); ++i) byName_[names[i]] = i;
    voices_.reserve(kMaxVoices);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool SdlAudio::MakeNextEffect() {
    while (nextToMake_ < made_.size() && made_[nextToMake_]) ++nextToMake_;
    if (nextToMake_ >= made_.size()) return false;
    Make(nextToMake_);
    return true;
}

void SdlAudio::Make(size_t index) {
    SoundEffect effect = SynthesizeSoundEffect(index, rate_);
    SDL_LockAudioDevice(device_);
    bank_[index] = std::move(effect);
    made_[index] = true;
    // Music and ambience sound from the moment they are made and never stop: no stretch of play is silent.
    if (bank_[index].bed) {
        Voice v;
        v.effect = &bank_[index];
        v.loop = true;
        v.bed = true;
        voices_.push_back(v);
    }
    SDL_UnlockAudioDevice(device_);
}

const SoundEffect* SdlAudio::Effect(const std::string& name) {
    auto it = byName_.find(name);
    if (it == byName_.end() || !device_) return nullptr;
    if (!made_[it->second]) Make(it->second);
    return &bank_[it->second];
}

void SdlAudio::Start(const std::string& name, bool loop) {
    const SoundEffect* effect = Effect(name);
    if (!effect) return;
    Voice v;
    v.effect = effect;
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
    if (v.effect->maxVoices > 0 &&
        std::count_if(voices_.begin(), voices_.end(), [&](const Voice& o) { return o.effect == v.effect; }) >=
            v.effect->maxVoices) {
        SDL_UnlockAudioDevice(device_);
        return;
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
    if (it == byName_.end() || !device_ || !made_[it->second]) return;  // not made: not sounding
    const SoundEffect* effect = &bank_[it->second];
    SDL_LockAudioDevice(device_);
    if (loopsPaused_)  // silent already: a fade would only be heard at the resume
        std::erase_if(voices_, [&](const Voice& v) { return v.loop && !v.bed && v.effect == effect; });
    for (Voice& v : voices_)
        if (v.loop && !v.bed && v.effect == effect) v.fade = 1.0f / (0.08f * static_cast<float>(rate_));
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

void SdlAudio::SetMuted(bool muted) {
    if (!device_) {
        muted_ = muted;
        return;
    }
    SDL_LockAudioDevice(device_);
    muted_ = muted;
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::StopAll() {
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    std::erase_if(voices_, [](const Voice& v) { return !v.bed; });
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::Callback(void* self, std::uint8_t* stream, int bytes) {
    static_cast<SdlAudio*>(self)->Mix(reinterpret_cast<float*>(stream),
                                      bytes / static_cast<int>(sizeof(float)));
}

void SdlAudio::Mix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    bool big = std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.effect->ducks; });
    // The beds glide to their ducked level in about a tenth of a second and back in about half a second.
    const float target = big ? kDuckedBeds : 1.0f;
    const float glide = 1.0f - std::exp(-static_cast<float>(frames) / ((big ? 0.1f : 0.5f) * static_cast<float>(rate_)));
    duck_ += (target - duck_) * glide;
    for (Voice& v : voices_) {
        if (v.loop && loopsPaused_ && !v.bed) continue;  // held where it was until the resume
        if (v.bed && muted_) continue;
        const float duck = v.bed ? duck_ : 1.0f;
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
            out[i] += (s[a] + (s[b] - s[a]) * f) * v.gain * duck;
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
        return !v.loop && !v.bed && v.position >= static_cast<double>(v.effect->samples.size());
    });
    // A soft ceiling: many effects at once grow louder without ever clipping hard.
    for (int i = 0; i < frames; ++i) out[i] = std::tanh(out[i] * kMasterGain);
}

}  // namespace camp
