// Sound effects heard through SDL's audio device: the bank is made a piece per frame from the opening
// (an effect asked for before its turn is made on the spot) and mixed on SDL's audio thread; the game's
// thread only makes effects and queues voices.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/Sound.h"
#include "platform/audio/SoundSynth.h"

namespace camp {

class SdlAudio : public SoundBackend {
public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // True if an audio device opened; otherwise the recorder stays the backend and the game plays on silent.
    bool Open(std::string* error);
    // Makes one more effect of the bank (the game calls it once a frame); false when all are made.
    bool MakeNextEffect();
    void Play(const std::string& name) override;
    void StartLoop(const std::string& name) override;
    void StopLoop(const std::string& name) override;
    void StopAll() override;
    void PauseLoops(bool paused) override;
    void SetMuted(bool muted) override;

private:
    struct Voice {
        const SoundEffect* effect = nullptr;
        double position = 0;  // in the effect's samples
        float step = 1;       // samples of the effect per sample of the device: the pitch
        float gain = 1;
        float fade = 0;  // > 0: falling to silence by this much per sample
        bool loop = false;
        bool bed = false;  // music or ambience: started at the opening, kept by StopAll
    };
    static void Callback(void* self, std::uint8_t* stream, int bytes);
    void Mix(float* out, int frames);
    void Start(const std::string& name, bool loop);
    const SoundEffect* Effect(const std::string& name);  // made now if it was not yet; null if unknown
    void Make(size_t index);

    std::uint32_t device_ = 0;
    bool initialised_ = false;
    int rate_ = 0;
    std::vector<SoundEffect> bank_;  // sized at the opening and never again: voices point into it
    std::vector<bool> made_;
    size_t nextToMake_ = 0;
    std::map<std::string, size_t> byName_;
    std::vector<Voice> voices_;           // touched only with the device locked
    bool loopsPaused_ = false;            // likewise
    bool muted_ = false;                  // with the device locked
    float duck_ = 1;                      // the beds' level now; mixed on the audio thread only
    std::minstd_rand jitter_{20261223u};  // its own draws: the game's random sequence stays the game's
};

}  // namespace camp
