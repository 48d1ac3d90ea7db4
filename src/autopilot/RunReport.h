// What an autopilot run shows: the game time of each milestone, deaths, restarts, kills, currency earned
// and spent, the frame times and the peak memory; and whether the run has stalled. It listens to the
// run's trace events and is told each frame's wall time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace camp {

class RunReport {
public:
    using Json = nlohmann::ordered_json;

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

private:
    void Progress() { idle_ = 0; }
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
