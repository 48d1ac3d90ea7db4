#include "autopilot/RunReport.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace camp {

namespace {

const char* const kUpgradeNames[] = {"health", "pistol", "pistolMagazine", "rifle",
                                     "rifleMagazine", "drone", "droneMagazine"};

double Rounded(double t) {
    return std::round(t * 1000) / 1000;
}

long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

}  // namespace

long RunReport::PeakMemoryKiB() {
    if (long hwm = StatusKiB("VmHWM")) return hwm;
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}

long RunReport::CurrentMemoryKiB() {
    return StatusKiB("VmRSS");
}

void RunReport::Hear(double t, const std::string& name, const Json& fields) {
    auto first = [t](double& at) {
        if (at < 0) at = t;
    };
    if (name == "zombieKilled") {
        ++kills_;
        first(firstKill_);
        if (fields.contains("reward") && fields["reward"].is_number()) earned_ += fields["reward"].get<double>();
        Progress();
    } else if (name == "reloaded" || name == "ammoPickedUp") {
        if (name == "reloaded") first(firstReload_);
        Progress();
    } else if (name == "fenceOpened") {
        int id = fields.value("id", -1);
        if (id == 0) first(fence0_);
        if (id == 1) first(fence1_);
        Progress();
    } else if (name == "fencePayment") {
        spent_ += fields.value("amount", 0.0);
        Progress();
    } else if (name == "purchase") {
        purchases_.push_back(
            {t, fields.value("upgradeType", -1), fields.value("level", 0), fields.value("price", 0.0)});
        spent_ += fields.value("price", 0.0);
        Progress();
    } else if (name == "invasionStarted") {
        diedThisInvasion_ = false;
        ++invasions_;
    } else if (name == "invasionEnded") {
        if (!diedThisInvasion_) first(firstInvasionSurvived_);
        Progress();
    } else if (name == "died") {
        ++deaths_;
        diedThisInvasion_ = true;
    } else if (name == "restart") {
        ++restarts_;
        Progress();
    } else if (name == "endOfLevel") {
        first(endOfLevel_);
        Progress();
    } else if (name == "healed" || name == "campEntered") {
        Progress();
    } else if (name == "saveUnreadable" || name == "saveKeptAside") {
        saveProblems_.push_back(name + ": " + fields.value("reason", std::string()));
    } else if (name == "saveFailed") {
        // A full disk fails every save: one line for each reason, with how often.
        const std::string line = name + ": " + fields.value("reason", std::string());
        auto same = std::find_if(saveFailures_.begin(), saveFailures_.end(),
                                 [&](const auto& f) { return f.first == line; });
        if (same == saveFailures_.end())
            saveFailures_.emplace_back(line, 1);
        else
            ++same->second;
    }
}

void RunReport::Frame(double t, double wallSeconds, bool paused) {
    if (!paused) idle_ += t - lastT_;
    lastT_ = t;
    const double ms = wallSeconds * 1000;
    size_t bucket = static_cast<size_t>(std::max(0.0, ms / kBucketMs));
    ++frameBuckets_[std::min(bucket, frameBuckets_.size() - 1)];
    ++frames_;
    worstMs_ = std::max(worstMs_, ms);
    if (memoryAtMinute_ == 0 && t >= 60) memoryAtMinute_ = CurrentMemoryKiB();
}

RunReport::Json RunReport::ToJson(std::uint64_t seed, double clock) const {
    Json j = Json::object();
    j["seed"] = seed;
    j["gameSeconds"] = Rounded(clock);
    auto at = [](double t) { return t < 0 ? Json(nullptr) : Json(Rounded(t)); };
    Json m = Json::object();
    m["firstKill"] = at(firstKill_);
    m["firstReload"] = at(firstReload_);
    m["fence0Open"] = at(fence0_);
    m["firstInvasionSurvived"] = at(firstInvasionSurvived_);
    Json buys = Json::array();
    for (const Purchase& p : purchases_) {
        Json b = Json::object();
        b["t"] = Rounded(p.t);
        b["upgrade"] = p.upgradeType >= 0 && p.upgradeType < 7 ? kUpgradeNames[p.upgradeType] : "unknown";
        b["level"] = p.level;
        b["price"] = p.price;
        buys.push_back(std::move(b));
    }
    m["purchases"] = std::move(buys);
    m["fence1Open"] = at(fence1_);
    m["endOfLevel"] = at(endOfLevel_);
    j["milestones"] = std::move(m);
    j["reachedEnd"] = endOfLevel_ >= 0;
    j["deaths"] = deaths_;
    j["restarts"] = restarts_;
    j["kills"] = kills_;
    j["invasions"] = invasions_;
    j["currencyEarned"] = earned_;
    j["currencySpent"] = spent_;
    j["stalled"] = Stalled();
    Json problems = saveProblems_;
    for (const auto& [line, times] : saveFailures_)
        problems.push_back(times == 1 ? line : line + " (" + std::to_string(times) + " times)");
    j["saveProblems"] = std::move(problems);
    // Wall-clock figures: these differ between two runs of the same seed.
    Json frames = Json::object();
    if (frames_ > 0) {
        std::uint64_t seen = 0;
        size_t mid = 0;
        while (mid < frameBuckets_.size() && (seen += frameBuckets_[mid]) * 2 < frames_) ++mid;
        frames["count"] = frames_;
        frames["medianMs"] = std::round((static_cast<double>(mid) + 0.5) * kBucketMs * 1000) / 1000;
        frames["worstMs"] = std::round(worstMs_ * 1000) / 1000;
    }
    j["frameTime"] = std::move(frames);
    Json mem = Json::object();
    mem["peakKiB"] = PeakMemoryKiB();
    mem["afterFirstMinuteKiB"] = memoryAtMinute_;
    mem["atEndKiB"] = CurrentMemoryKiB();
    j["memory"] = std::move(mem);
    return j;
}

}  // namespace camp
