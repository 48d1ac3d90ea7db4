// The clocks of the running game. Game time is scaled by the time scale (0 stops it); real time is not.
// Every hook of a frame sees the same values; inside a physics step deltaTime() is the step length.
#pragma once

#include <cstdint>

namespace camp {

struct TimeState {
    double time = 0;                // game time since start
    double unscaledTime = 0;        // real time since start (the fixed clock's, headless)
    double timeSinceLevelLoad = 0;  // game time since the scene was loaded
    double fixedTime = 0;           // game time of the last physics step
    float deltaTime = 0;            // this frame's game time
    float unscaledDeltaTime = 0;    // this frame's real time
    float fixedDeltaTime = 0.02f;   // physics step length
    float timeScale = 1;
    std::uint64_t frameCount = 0;
    bool inPhysicsStep = false;
    double physicsAccumulator = 0;
};

// Static reads of the current engine's clocks, as the game code uses them.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float timeScale();
    static void SetTimeScale(float scale);  // negative values are taken as 0
    static double time();
    static double unscaledTime();
    static double timeSinceLevelLoad();
    static std::uint64_t frameCount();
};

}  // namespace camp
