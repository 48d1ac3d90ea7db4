// What an autopilot run shows: the game time of each milestone, deaths, restarts, kills, currency earned
// and spent, the frame times and the peak memory; and whether the run has stalled. For balancing: where
// and in which invasion each death fell, what each invasion cost, the reward moments and the longest wait
// between them, the time spent in each camp, and the currency over time. It listens to the run's trace
// events, is told each frame's wall time, and glances at the play scene for what the trace does not say.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace camp {

class RunReport {
public:
    using Json = nlohmann::ordered_json;

    // What the report sees of the play scene at a moment; nullopt while there is no survivor.
    struct Glance {
        float x = 0, z = 0;  // the survivor, on the ground
        float health = 0, totalHealth = 0, currency = 0;
        int invaders = 0;  // the HUD's count of invaders left
        int camp = 0;      // 1, 2, 3 while inside a camp, else 0
    };
    using Look = std::function<std::optional<Glance>()>;

    // By default the report looks at the running game; a test may look elsewhere.
    RunReport();
    explicit RunReport(Look look) : look_(std::move(look)) {}

    // One trace event at game clock `t` (the sim's clock).
    void Hear(double t, const std::string& name, const Json& fields);
    // One frame: its wall time, and whether the game stood still (time scale 0, a pause).
    void Frame(double t, double wallSeconds, bool paused);
    // No progress (a kill, a purchase, a payment, a reload, a heal, a camp, a restart) for `limit`
    // seconds of the clock outside pauses.
    bool Stalled(double limit = 60) const { return idle_ >= limit; }
    bool ended() const { return endOfLevel_ >= 0; }
    // The summary; `seed` and the run's length go in as given.
    Json ToJson(std::uint64_t seed, double clock) const;

    // The process's peak resident memory in KiB (0 where the system does not tell).
    static long PeakMemoryKiB();
    static long CurrentMemoryKiB();

    static constexpr double kSampleSeconds = 5;  // the currency timeline's step

private:
    void Progress() { idle_ = 0; }
    void Reward(double t) { rewards_.push_back(t); }
    double firstKill_ = -1, firstReload_ = -1, fence0_ = -1, firstInvasionSurvived_ = -1, fence1_ = -1,
           endOfLevel_ = -1;
    struct Purchase {
        double t;
        int upgradeType;
        int level;
        double price;
    };
    std::vector<Purchase> purchases_;
    int deaths_ = 0, restarts_ = 0, kills_ = 0, invasions_ = 0;
    double earned_ = 0, spent_ = 0;
    bool diedThisInvasion_ = false;
    Look look_;
    struct Death {
        double t;
        float x, z;
        int invasion;  // 1, 2, ... ; 0 while exploring
    };
    std::vector<Death> deathLog_;
    struct Invasion {
        double start, end = -1;
        float healthAtStart = 0, totalHealth = 0, damage = 0;
        int invaders = 0;  // the most the count showed
        bool died = false;
    };
    std::vector<Invasion> invasionLog_;
    bool invaded_ = false;
    float damageExploring_ = 0;
    std::vector<double> rewards_;  // a purchase, a fence opened, an objective met
    int objectivesMet_ = 0;
    std::array<double, 3> campSeconds_{0, 0, 0};
    struct Sample {
        double t;
        float currency, health;
    };
    std::vector<Sample> timeline_;
    double nextSample_ = 0;
    std::vector<std::string> saveProblems_;
    std::vector<std::pair<std::string, int>> saveFailures_;  // each reason once, with its count
    // Frame times as a histogram of 0.05 ms steps (the last bucket takes everything longer), so a long
    // run's report takes no more memory than a short one's.
    static constexpr double kBucketMs = 0.05;
    std::vector<std::uint64_t> frameBuckets_ = std::vector<std::uint64_t>(20000, 0);
    std::uint64_t frames_ = 0;
    double worstMs_ = 0;
    double idle_ = 0, lastT_ = 0;
    long memoryAtMinute_ = 0;
};

}  // namespace camp
