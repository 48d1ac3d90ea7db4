/*
 * Gathers one run's figures and writes them out as JSON. Hear takes the game's named events and
 * Frame takes one call per frame; both also take a look at the game through look_, which may find
 * nothing to see. The two share the invasion log: while invaded_ is set, the log's last entry is
 * the running invasion and collects damage, invader counts and its end. Both take times on the
 * same clock and subtract or compare them, so calls need to come in time order. ToJson only reads
 * what has been gathered, apart from the memory figures, which it measures as it is called.
 */
#include "autopilot/RunReport.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "autopilot/Autopilot.h"
#include "camps/LevelManager.h"
#include "player/PlayerController.h"

namespace camp {

namespace {

// Indexed by a purchase's upgradeType, so the order matters; ToJson's bound of 7 has to change
// along with the length.
const char* const kUpgradeNames[] = {"health", "pistol", "pistolMagazine", "rifle",
                                     "rifleMagazine", "drone", "droneMagazine"};

// Keeps three decimals: 12.34567 becomes 12.346.
double Rounded(double t) {
    return std::round(t * 1000) / 1000;
}

// Reads one "Name:   1234 kB" line. The colon in the key keeps a longer field name with the same
// beginning from matching, and atol skips the blanks and stops at the unit. Returns 0 when the
// file cannot be opened or has no such field.
long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

// Empty when no game is in play, which is checked before anything about the survivor is read. The
// camp is filled in only while the survivor is inside one.
std::optional<RunReport::Glance> LookAtTheGame() {
    if (!sight::InPlay()) return std::nullopt;
    RunReport::Glance g;
    const vec2 at = sight::SurvivorAt();
    g.x = at.x;
    // The flat position's second component is the world's z.
    g.z = at.y;
    g.health = sight::Health();
    g.totalHealth = sight::TotalHealth();
    g.currency = sight::Currency();
    g.invaders = LevelManager::instance ? LevelManager::instance->invadersAmount : 0;
    if (PlayerController::instance->isInsideCamp) g.camp = CampOf(at);
    return g;
}

}  // namespace

RunReport::RunReport() : look_(LookAtTheGame) {}

long RunReport::PeakMemoryKiB() {
    // A zero from StatusKiB means the figure was not found, so getrusage is asked instead; 0 is
    // returned if that fails too.
    if (long hwm = StatusKiB("VmHWM")) return hwm;
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}

long RunReport::CurrentMemoryKiB() {
    return StatusKiB("VmRSS");
}

void RunReport::Hear(double t, const std::string& name, const Json& fields) {
    // Keeps the earliest time only: a negative value means "not yet", so a second event at 90
    // leaves a first one at 40 alone.
    auto first = [t](double& at) {
        if (at < 0) at = t;
    };
    if (name == "zombieKilled") {
        ++kills_;
        first(firstKill_);
        // The kill counts even without a usable reward. The contains check must come first, since
        // a const Json may not be indexed with a missing key.
        if (fields.contains("reward") && fields["reward"].is_number()) earned_ += fields["reward"].get<double>();
        Progress();
    } else if (name == "reloaded" || name == "ammoPickedUp") {
        if (name == "reloaded") first(firstReload_);
        Progress();
    } else if (name == "fenceOpened") {
        // A missing id becomes -1, which sets neither fence's milestone but still counts as a
        // reward and as progress.
        int id = fields.value("id", -1);
        if (id == 0) first(fence0_);
        if (id == 1) first(fence1_);
        Reward(t);
        Progress();
    } else if (name == "objectiveCompleted") {
        ++objectivesMet_;
        Reward(t);
    } else if (name == "fencePayment") {
        spent_ += fields.value("amount", 0.0);
        Progress();
    } else if (name == "purchase") {
        purchases_.push_back(
            {t, fields.value("upgradeType", -1), fields.value("level", 0), fields.value("price", 0.0)});
        spent_ += fields.value("price", 0.0);
        Reward(t);
        Progress();
    } else if (name == "invasionStarted") {
        // The entry is pushed before invaded_ is set, because every later use of
        // invasionLog_.back() relies on that flag to know the log is not empty.
        diedThisInvasion_ = false;
        ++invasions_;
        Invasion in{t};
        if (std::optional<Glance> g = look_()) {
            in.healthAtStart = g->health;
            in.totalHealth = g->totalHealth;
        }
        invasionLog_.push_back(in);
        invaded_ = true;
    } else if (name == "invasionEnded") {
        // After a death in this invasion, diedThisInvasion_ withholds the survival milestone, and
        // invaded_ is already false, so the end time recorded at the death is not overwritten.
        if (!diedThisInvasion_) first(firstInvasionSurvived_);
        if (invaded_) invasionLog_.back().end = t;
        invaded_ = false;
        Progress();
    } else if (name == "playerHit") {
        // Goes to the running invasion, or to the exploring total when there is none.
        const float damage = static_cast<float>(fields.value("damage", 0.0));
        (invaded_ ? invasionLog_.back().damage : damageExploring_) += damage;
    } else if (name == "died") {
        ++deaths_;
        diedThisInvasion_ = true;
        // Deaths carry the invasion's number counted from 1, so one during the third invasion gets
        // 3 and one outside any gets 0. This has to be worked out before invaded_ is cleared
        // below.
        Death d{t, 0, 0, invaded_ ? static_cast<int>(invasionLog_.size()) : 0};
        if (std::optional<Glance> g = look_()) d.x = g->x, d.z = g->z;
        deathLog_.push_back(d);
        // A defeat ends the invasion for the survivor: the restart begins a fresh countdown.
        if (invaded_) invasionLog_.back().died = true, invasionLog_.back().end = t;
        invaded_ = false;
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
    // Paused time is left out of idle_. lastT_ still moves on during a pause, so the first frame
    // afterwards does not add the whole pause at once.
    if (!paused) idle_ += t - lastT_;
    if (std::optional<Glance> g = look_()) {
        if (g->camp >= 1 && g->camp <= 3) campSeconds_[static_cast<size_t>(g->camp - 1)] += t - lastT_;
        if (invaded_) invasionLog_.back().invaders = std::max(invasionLog_.back().invaders, g->invaders);
        // The next sample is timed from the one just taken, so a long frame causes one late sample
        // and not a burst to catch up.
        if (t >= nextSample_) {
            timeline_.push_back({t, g->currency, g->health});
            nextSample_ = t + kSampleSeconds;
        }
    }
    lastT_ = t;
    const double ms = wallSeconds * 1000;
    // Negative times fall in the first bucket and very slow frames in the last, so the exact worst
    // time is kept separately.
    size_t bucket = static_cast<size_t>(std::max(0.0, ms / kBucketMs));
    ++frameBuckets_[std::min(bucket, frameBuckets_.size() - 1)];
    ++frames_;
    worstMs_ = std::max(worstMs_, ms);
    // Zero stands for "not measured yet" and remains in the report for runs shorter than a minute.
    if (memoryAtMinute_ == 0 && t >= 60) memoryAtMinute_ = CurrentMemoryKiB();
}

RunReport::Json RunReport::ToJson(std::uint64_t seed, double clock) const {
    Json j = Json::object();
    j["seed"] = seed;
    j["gameSeconds"] = Rounded(clock);
    // Milestones that were never reached come out as null, while a time of 0 is a real time.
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
    // Works on a copy, as this method is const; repeated failures are added as one line, such as
    // "... (3 times)".
    Json problems = saveProblems_;
    for (const auto& [line, times] : saveFailures_)
        problems.push_back(times == 1 ? line : line + " (" + std::to_string(times) + " times)");
    j["saveProblems"] = std::move(problems);

    // For balancing.
    Json deaths = Json::array();
    for (const Death& d : deathLog_)
        deaths.push_back({{"t", Rounded(d.t)}, {"x", Rounded(d.x)}, {"z", Rounded(d.z)}, {"invasion", d.invasion}});
    j["deathLog"] = std::move(deaths);
    Json invasions = Json::array();
    for (const Invasion& in : invasionLog_) {
        Json i = Json::object();
        i["start"] = Rounded(in.start);
        // Null while the invasion is still running.
        i["end"] = at(in.end);
        i["invaders"] = in.invaders;
        i["healthAtStart"] = in.healthAtStart;
        i["totalHealth"] = in.totalHealth;
        // The sum of all hits, which may exceed full health. The share below is capped at 1: 130
        // damage against 100 health gives 1, and an unknown total health gives 0.
        i["damage"] = in.damage;
        // What the invasion cost, as a share of the survivor's full health.
        i["healthShare"] = in.totalHealth > 0 ? Rounded(std::min(in.damage, in.totalHealth) / in.totalHealth) : 0.0;
        i["died"] = in.died;
        invasions.push_back(std::move(i));
    }
    j["invasionLog"] = std::move(invasions);
    j["damageExploring"] = damageExploring_;
    Json rewards = Json::array();
    // The first wait counts from the start of the run. Rewards at 30 and 100 with the end at 150
    // give waits of 30, 70 and 50, so 70 is reported.
    double longest = 0, last = 0;
    for (double r : rewards_) {
        rewards.push_back(Rounded(r));
        longest = std::max(longest, r - last);
        last = r;
    }
    // The wait that runs on to the end of the level (or of the run) counts too.
    longest = std::max(longest, (endOfLevel_ >= 0 ? endOfLevel_ : clock) - last);
    j["rewardMoments"] = std::move(rewards);
    j["longestRewardWait"] = Rounded(longest);
    j["objectivesMet"] = objectivesMet_;
    j["campSeconds"] = {Rounded(campSeconds_[0]), Rounded(campSeconds_[1]), Rounded(campSeconds_[2])};
    Json samples = Json::array();
    for (const Sample& s : timeline_) samples.push_back({Rounded(s.t), s.currency, s.health});
    j["timeline"] = std::move(samples);  // [t, currency, health] every few seconds
    // Wall-clock figures: these differ between two runs of the same seed.
    Json frames = Json::object();
    if (frames_ > 0) {
        // Finds the first bucket by which at least half the frames are counted, and reports its
        // middle. With 10 frames spread 3, 4, 3, the running count goes 3, then 7; 7 * 2 is no
        // longer below 10, so mid is 1 and the median is 1.5 * kBucketMs.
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
