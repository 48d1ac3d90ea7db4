// Named sound effects with one global switch. The game asks for an effect by name; what turns the name
// into sound is a backend: the audio device once the window opens, a recorder until then. Every effect
// that plays is also reported to the trace as a "sound" event, so headless runs can check them.
#pragma once

#include <string>
#include <vector>

namespace camp {

// What every button says when pressed.
inline constexpr const char* kClickSound = "click";

class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    virtual void Play(const std::string& name) = 0;
    // A loop sounds until stopped; starting one that sounds already changes nothing.
    virtual void StartLoop(const std::string& name) = 0;
    virtual void StopLoop(const std::string& name) = 0;
    virtual void StopAll() = 0;
    // Paused loops fall silent and keep their place; a loop started while paused waits for the resume.
    virtual void PauseLoops(bool paused) = 0;
    // The sound switch: a backend that plays beds of its own (music, ambience) keeps them quiet while
    // muted.
    virtual void SetMuted(bool /*muted*/) {}
};

// Keeps what reached it, so tests can read what would have been heard.
class SoundRecorder : public SoundBackend {
public:
    void Play(const std::string& name) override { played_.push_back(name); }
    void StartLoop(const std::string& name) override;
    void StopLoop(const std::string& name) override;
    void StopAll() override { loops_.clear(); }
    void PauseLoops(bool paused) override { loopsPaused_ = paused; }
    const std::vector<std::string>& Played() const { return played_; }
    const std::vector<std::string>& Loops() const { return loops_; }  // started and not stopped
    // What would be heard of the loops now: none while they are paused.
    std::vector<std::string> SoundingLoops() const {
        return loopsPaused_ ? std::vector<std::string>{} : loops_;
    }
    void Clear() {
        played_.clear();
        loops_.clear();
        loopsPaused_ = false;
    }

private:
    std::vector<std::string> played_;
    std::vector<std::string> loops_;
    bool loopsPaused_ = false;
};

class Sound {
public:
    // While disabled nothing reaches the backend and nothing is traced; switching off silences the loops.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();  // true until switched off
    static void Play(const std::string& name);
    static void StartLoop(const std::string& name);
    static void StopLoop(const std::string& name);
    // Loops belong to game time: the engine pauses them while the time scale is 0 (the pause overlay, the
    // app in the background) and they carry on where they were when it runs again.
    static void SetLoopsPaused(bool paused);
    static bool LoopsPaused();
    // Not owned; it must outlive its use. nullptr goes back to DefaultRecorder().
    static void SetBackend(SoundBackend* backend);
    static SoundBackend& Backend();
    static SoundRecorder& DefaultRecorder();
};

// A loop that sounds for as long as this lives: held by a routine, it also stops when the routine is
// ended early (deactivation, StopAllRoutines), since that destroys the routine's locals.
class SoundLoop {
public:
    explicit SoundLoop(std::string name) : name_(std::move(name)) { Sound::StartLoop(name_); }
    ~SoundLoop() { Sound::StopLoop(name_); }
    SoundLoop(const SoundLoop&) = delete;
    SoundLoop& operator=(const SoundLoop&) = delete;

private:
    std::string name_;
};

}  // namespace camp
