// The autopilot: a player made of code. It looks at what a player sees (the survivor, the zombies, the
// camps, zones, fences and the HUD) and acts only through a player's input: stick touches in screen
// pixels and taps on UI objects by name. It plays "Battle Scene" from a new game to the end of the level,
// for soak runs, balance figures and the window's demo mode. Same seed and same game, same run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace camp {

class Engine;
class Simulation;
class ZombieController;

// Where the autopilot's input goes: the same way a person's goes.
class Hands {
public:
    enum class Finger { Down, Move, Up };
    virtual ~Hands() = default;
    virtual void Touch(Finger phase, vec2 screen) = 0;
    virtual void Tap(const std::string& objectName) = 0;
};

// Into a simulation's timeline, dated now: what the autopilot did can be replayed.
class TimelineHands : public Hands {
public:
    explicit TimelineHands(Simulation& sim) : sim_(sim) {}
    void Touch(Finger phase, vec2 screen) override;
    void Tap(const std::string& objectName) override;

private:
    Simulation& sim_;
};

// Straight into an engine's input, as the window's events go. The stick's finger has an id of its own
// (the window gives the mouse 0 and fingers the lowest free ids), so a person's touch is never taken
// for it.
class EngineHands : public Hands {
public:
    static constexpr int kFinger = 9;
    explicit EngineHands(Engine& engine) : engine_(engine) {}
    void Touch(Finger phase, vec2 screen) override;
    void Tap(const std::string& objectName) override;

private:
    Engine& engine_;
};

// The floating stick under one thumb: a finger held in the open band low on the screen and pushed the
// way the survivor should walk. The camera looks north, so up the screen is +z and right is +x.
class Stick {
public:
    explicit Stick(Hands& hands) : hands_(hands) {}
    // Pushes the stick all the way toward `worldDirection`: the survivor at full speed.
    void Steer(vec2 worldDirection);
    void Release();
    bool touching() const { return touching_; }
    // In the HUD's units: the knob's reach is 200, the thumb pushes to 210 (the knob stops at its ring),
    // from a touch 190 above the screen's bottom edge (the weapon panel starts at 200).
    static constexpr float kPush = 210, kRest = 190;

private:
    static float UiUnit();
    vec2 Centre() const;
    Hands& hands_;
    bool touching_ = false;
};

// Walking along the navigation mesh under the stick, one step of the decision at a time: steers toward
// the path's next corner, and steps to one side when the survivor has not moved for a second (a wall's
// end, a crowd).
class Walker {
public:
    explicit Walker(Stick& stick, int side = 1) : stick_(stick), side_(side) {}
    // Steers toward `target`; true (and the stick let go) once within `near` units.
    bool Toward(vec2 target, double clock, float near = 0.6f);
    // One step of a fight with the zombie at `zombie`: backs off inside arm's reach (leaning toward
    // `home`), closes in when it keeps its distance, and stands to shoot in between.
    void Engage(vec2 zombie, vec2 home, double clock);
    static constexpr float kFightNear = 4.5f;  // closer than this, step back
    static constexpr float kFightFar = 6.5f;   // further than this, close in (the weapons reach about 8)

private:
    Stick& stick_;
    int side_;
    vec2 lastAt_{0, 0};
    double lastMoveCheck_ = 0;
    double sidestepUntil_ = 0;
    vec2 sidestep_{0, 0};
};

// What a player sees of the play scene. Everything here is on the screen or the HUD (or was, as the
// upgrade cards' texts): positions of the survivor, zombies and zones, health, ammunition, currency.
namespace sight {
vec2 Flat(vec3 p);
bool InPlay();  // a survivor and a game to play
vec2 SurvivorAt();
float Health();
float TotalHealth();
int PistolAmmo();
int RifleAmmo();
bool HasRifle();  // the rifle's panel shows
float Currency();
bool Invaded();
bool Lost();             // the losing panel shows
bool Paused();           // the pause overlay shows
bool ControlsLocked();   // reloading, healing: the stick does nothing
bool UpgradesShown();    // the upgrades panel shows
bool EndReached();       // the finish line's confetti
// The nearest living zombie within `within` units (only invaders during an invasion: roaming zombies
// stand still meanwhile), or null.
ZombieController* NearestZombie(vec2 from, float within);
// Both weapons dry (the rifle only if owned).
bool OutOfAmmo();
// An amount as the HUD shows it ("150", "1.2K", "1,2K"); nullopt for "Lv Max", "Locked" and the like.
std::optional<float> ParseShownAmount(const std::string& text);
}  // namespace sight

// The next corner of the navigation mesh's path from the survivor to `target` (the target itself if
// the path has no corner left).
vec2 NextCorner(vec2 target);
// The path's length from the survivor to `target`; infinity when no complete path exists.
float PathLength(vec2 target);
// The camp (1, 2, 3) whose stretch of the map holds `at`, going north.
int CampOf(vec2 at);

// An upgrade card as the player last saw it at an upgrade spot.
struct SeenCard {
    std::string name;
    std::optional<float> price;  // none for "Lv Max", "Locked"
    std::string level;           // "Lv2", "Camp Max", "Lv Max", "Locked"
    bool interactable = false;
};

class Autopilot {
public:
    Autopilot(Hands& hands, std::uint64_t seed);
    // Looks and acts; call once after every frame with the run's clock (real seconds, not scaled).
    void Tick(double clock);
    // Hands control back: lifts the finger and stops acting.
    void Stop();
    bool stopped() const { return stopped_; }
    bool finished() const { return finished_; }
    // What it is doing now, in a word, for traces and the demo.
    const std::string& activity() const { return activity_; }

private:
    struct Spot {
        vec2 at;
        int camp;  // 1, 2, 3 by position
    };
    // Seconds of retreat at close quarters with no shot going off, before the survivor stands to fire.
    static constexpr double kShotlessRetreat = 3;
    static constexpr double kThinkEvery = 0.1;  // seconds between two looks at the game
    void Decide();
    void Invasion();
    void Explore();
    bool Shop();
    void Hunt();
    bool GoTo(vec2 target, float near = 0.6f) { return walker_.Toward(target, clock_, near); }
    void Fight(ZombieController& z, vec2 home);
    // Walks into a zone (ammunition, heal, upgrades) to set it off.
    void UseZone(vec2 zone);
    vec2 Flee(vec2 at, vec2 home) const;
    // Tells the trace when what it does changes.
    void Set(const char* activity);
    std::optional<Spot> Nearest(const std::vector<Spot>& spots) const;
    std::vector<Spot> OpenZones(int kind) const;  // 0 ammunition, 1 heal, 2 upgrades
    bool AmmoLow() const;
    const char* WantedCard() const;
    bool Offered(const SeenCard& card, int bestCamp) const;
    // The objective chain asks for more that the open camps can give.
    bool ChainLeft() const;

    Hands& hands_;
    Stick stick_;
    Walker walker_;
    std::uint64_t seed_;
    double clock_ = 0, nextThink_ = 0;
    bool stopped_ = false, finished_ = false;
    std::string activity_ = "starting";
    // Memory of the run.
    int pistolMagazine_ = 0, rifleMagazine_ = 0;  // the most each has held
    double restartTapAt_ = -1;
    double lastTap_ = -10;
    bool healing_ = false, reloading_ = false;
    int shopCamp_ = 0;                    // the camp whose spot the cards' texts were last shown at
    std::vector<SeenCard> seenCards_;
    std::vector<std::string> skipCards_;  // cards this visit found it cannot buy
    bool leavingZone_ = false;
    double zoneReachedAt_ = -1;
    bool wasInvaded_ = false;
    int invadersLeft_ = 0;
    double lastInvaderDown_ = 0;
    bool ranDry_ = false;  // both weapons have been empty outside a camp
    double lastThreat_ = 0;                // an invader last came within reach
    int roundsSeen_ = -1;                  // both weapons' rounds at the last look
    double lastShot_ = 0;                  // the rounds last went down: a shot went off
    double clearSince_ = 0;                // no invader was within fighting distance
    double campReachedAt_ = -1;           // came back to camp with nothing left to hunt
};

// The window's demo: the autopilot at the controls until the person touches the screen, clicks or presses
// a key; from then on it lifts its finger and gives no more input.
class DemoPilot {
public:
    DemoPilot(Engine& engine, std::uint64_t seed) : hands_(engine), pilot_(hands_, seed) {}
    // After each frame: `clock` the demo's own time in seconds, `personActed` whether the person did
    // anything since the last frame.
    void AfterFrame(double clock, bool personActed) {
        if (personActed && !pilot_.stopped()) pilot_.Stop();
        pilot_.Tick(clock);
    }
    bool active() const { return !pilot_.stopped(); }
    const Autopilot& pilot() const { return pilot_; }

private:
    EngineHands hands_;
    Autopilot pilot_;
};

}  // namespace camp
