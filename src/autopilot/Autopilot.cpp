#include "autopilot/Autopilot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "camps/CampController.h"
#include "camps/LevelManager.h"
#include "camps/UnlockableFence.h"
#include "core/GameManager.h"
#include "core/Simulation.h"
#include "platform/io/Trace.h"
#include "platform/navigation/Navigation.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Screen.h"
#include "platform/ui/EventSystem.h"
#include "player/AmmoArea.h"
#include "player/HealArea.h"
#include "player/PlayerController.h"
#include "presentation/EolController.h"
#include "presentation/MainCanvas.h"
#include "presentation/PauseController.h"
#include "progression/ObjectivesManager.h"
#include "progression/UpgradeArea.h"
#include "progression/UpgradeButton.h"
#include "zombies/ZombieController.h"

namespace camp {

// ---- Hands ----

void TimelineHands::Touch(Finger phase, vec2 screen) {
    TimelineEntry e;
    e.t = sim_.clock();
    e.kind = phase == Finger::Down   ? TimelineEntry::Kind::TouchDown
             : phase == Finger::Move ? TimelineEntry::Kind::TouchMove
                                     : TimelineEntry::Kind::TouchUp;
    e.position = screen;
    sim_.Push(e);
}

void TimelineHands::Tap(const std::string& objectName) {
    TimelineEntry e;
    e.t = sim_.clock();
    e.kind = TimelineEntry::Kind::Tap;
    e.key = objectName;
    sim_.Push(e);
}

void EngineHands::Touch(Finger phase, vec2 screen) {
    Input& in = engine_.input();
    switch (phase) {
        case Finger::Down:
            in.TouchDown(kFinger, screen);
            break;
        case Finger::Move:
            in.TouchMove(kFinger, screen);
            break;
        case Finger::Up:
            in.TouchUp(kFinger, screen);
            break;
    }
}

void EngineHands::Tap(const std::string& objectName) {
    EventSystem::Tap(engine_, objectName);
}

// ---- Stick ----

float Stick::UiUnit() {
    // The HUD's canvas matches the screen's shorter side to 720 units.
    const float w = static_cast<float>(std::max(Screen::width(), 1));
    const float h = static_cast<float>(std::max(Screen::height(), 1));
    return std::min(w, h) / 720.0f;
}

vec2 Stick::Centre() const {
    // The thumb's band: low on the screen, under the weapon panel and clear of the other controls.
    const float w = static_cast<float>(std::max(Screen::width(), 1));
    return {w * 0.5f, kRest * UiUnit()};
}

void Stick::Steer(vec2 worldDirection) {
    if (glm::dot(worldDirection, worldDirection) < 1e-6f) {
        Release();
        return;
    }
    const vec2 centre = Centre();
    if (!touching_) hands_.Touch(Hands::Finger::Down, centre);
    touching_ = true;
    // Full speed: the thumb goes a little past the knob's ring, as a person's does, but never off the
    // screen's bottom edge (straight down, that leaves the knob just short of its ring).
    const vec2 d = glm::normalize(worldDirection);
    float push = kPush * UiUnit();
    if (d.y < 0) push = std::min(push, centre.y / -d.y);
    hands_.Touch(Hands::Finger::Move, centre + d * push);
}

void Stick::Release() {
    if (touching_) hands_.Touch(Hands::Finger::Up, Centre());
    touching_ = false;
}

// ---- Sight ----

namespace sight {

vec2 Flat(vec3 p) {
    return {p.x, p.z};
}

bool InPlay() {
    return PlayerController::instance && GameManager::instance && MainCanvas::instance;
}

vec2 SurvivorAt() {
    return Flat(PlayerController::instance->transform().position());
}

float Health() {
    return PlayerController::instance->Health();
}

float TotalHealth() {
    return PlayerController::instance->TotalHealth();
}

int PistolAmmo() {
    return PlayerController::instance->currentPistolAmmo;
}

int RifleAmmo() {
    return PlayerController::instance->currenRifleAmmo;
}

bool HasRifle() {
    return static_cast<bool>(PlayerController::instance->rifleWeaponController);
}

float Currency() {
    return GameManager::instance->currency;
}

bool Invaded() {
    return GameManager::instance->playingState == PlayingState::Invaded;
}

static bool Shows(const Ref<GameObject>& panel) {
    return panel && panel->activeInHierarchy();
}

bool Lost() {
    return Shows(MainCanvas::instance->losingPanel);
}

bool Paused() {
    PauseController* pause = Engine::Current().scene().FindObjectOfType<PauseController>();
    return pause && Shows(pause->pausePanel);
}

bool ControlsLocked() {
    return !GameManager::instance->gameInputEnabled;
}

bool UpgradesShown() {
    return Shows(MainCanvas::instance->upgradesPanel);
}

bool EndReached() {
    return EolController::instance && EolController::instance->isTriggered;
}

ZombieController* NearestZombie(vec2 from, float within) {
    ZombieController* best = nullptr;
    float bestD = within;
    const bool invaded = Invaded();
    for (ZombieController* z : Engine::Current().scene().FindObjectsOfType<ZombieController>()) {
        if (!z->isAlive || (invaded && !z->isInvadingZombie)) continue;
        float d = glm::length(Flat(z->transform().position()) - from);
        if (d < bestD) bestD = d, best = z;
    }
    return best;
}

bool OutOfAmmo() {
    return PistolAmmo() == 0 && (!HasRifle() || RifleAmmo() == 0);
}

std::optional<float> ParseShownAmount(const std::string& text) {
    std::string digits;
    size_t lastSeparator = std::string::npos;
    float scale = 1;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
        } else if (c == '.' || c == ',') {
            lastSeparator = digits.size();
        } else if (c == 'K' || c == 'M' || c == 'B' || c == 'T') {
            scale = c == 'K' ? 1e3f : c == 'M' ? 1e6f : c == 'B' ? 1e9f : 1e12f;
        } else if (c != ' ' && c != '\xc2' && c != '\xa0') {
            return std::nullopt;  // a word: "Lv Max", "Locked"
        }
    }
    if (digits.empty()) return std::nullopt;
    // Without a suffix the HUD shows whole amounts, so a separator there only groups digits.
    std::string number = digits;
    if (scale > 1 && lastSeparator != std::string::npos && lastSeparator < digits.size())
        number = digits.substr(0, lastSeparator) + "." + digits.substr(lastSeparator);
    return std::stof(number) * scale;
}

}  // namespace sight

vec2 NextCorner(vec2 target) {
    vec3 from = PlayerController::instance->transform().position();
    vec2 at = sight::Flat(from);
    NavPath path = Navigation::CalculatePath(from, vec3(target.x, 0, target.y));
    for (vec3 c : path.corners)
        if (glm::length(sight::Flat(c) - at) > 0.5f) return sight::Flat(c);
    return target;
}

float PathLength(vec2 target) {
    vec3 from = PlayerController::instance->transform().position();
    NavPath path = Navigation::CalculatePath(from, vec3(target.x, 0, target.y));
    if (path.status != NavPathStatus::Complete || path.corners.empty() ||
        glm::length(sight::Flat(path.corners.back()) - target) > 1.5f)
        return std::numeric_limits<float>::infinity();
    float length = 0;
    vec2 last = sight::Flat(from);
    for (vec3 c : path.corners) {
        length += glm::length(sight::Flat(c) - last);
        last = sight::Flat(c);
    }
    return length;
}

int CampOf(vec2 at) {
    return at.y < 10 ? 1 : at.y < 50 ? 2 : 3;
}

// ---- Walking and fighting ----

bool Walker::Toward(vec2 target, double clock, float near) {
    const vec2 at = sight::SurvivorAt();
    if (glm::length(target - at) <= near) {
        stick_.Release();
        return true;
    }
    if (clock < sidestepUntil_) {
        stick_.Steer(sidestep_);
        return false;
    }
    if (clock - lastMoveCheck_ >= 1.0) {
        // Caught on a wall's end or in a crowd: a step to one side, then on again.
        if (stick_.touching() && glm::length(at - lastAt_) < 0.3f) {
            vec2 d = NextCorner(target) - at;
            sidestep_ = vec2(-d.y, d.x) * static_cast<float>(side_);
            side_ = -side_;
            sidestepUntil_ = clock + 0.4;
            stick_.Steer(sidestep_);
        }
        lastAt_ = at;
        lastMoveCheck_ = clock;
        if (clock < sidestepUntil_) return false;
    }
    stick_.Steer(NextCorner(target) - at);
    return false;
}

void Walker::Engage(vec2 zombie, vec2 home, double clock) {
    const vec2 at = sight::SurvivorAt();
    const vec2 d = zombie - at;
    const float dist = glm::length(d);
    if (dist > kFightFar) {
        Toward(zombie, clock, kFightFar);
        return;
    }
    // Inside arm's reach, back off while the weapon works, leaning toward home so the survivor is not
    // driven into a corner; in between, stand and shoot.
    vec2 to = dist < kFightNear ? -d + 0.3f * (home - at) : vec2(0);
    if (glm::length(to) > 0.8f)
        stick_.Steer(to);
    else
        stick_.Release();
}

// ---- The player ----

namespace {

std::vector<SeenCard> Cards() {
    std::vector<SeenCard> out;
    for (const Ref<UpgradeButton>& b : MainCanvas::instance->upgradeButtons) {
        if (!b) continue;
        SeenCard c{b->gameObject().name, std::nullopt, "", false};
        if (b->upgradePriceText) c.price = sight::ParseShownAmount(b->upgradePriceText->text);
        if (b->upgradeLevelText) c.level = b->upgradeLevelText->text;
        c.interactable = b->upgradeButton && b->upgradeButton->interactable;
        out.push_back(std::move(c));
    }
    return out;
}

bool ForSale(const SeenCard& c) {
    return c.price && c.level != "Lv Max" && c.level != "Camp Max" && c.level != "Locked";
}

// The closed fences, by id: where to stand to pay and what is left to pay.
struct FenceSeen {
    int id;
    vec2 payAt;
    float price;
};

std::vector<FenceSeen> ClosedFences() {
    std::vector<FenceSeen> out;
    for (UnlockableFence* f : Engine::Current().scene().FindObjectsOfType<UnlockableFence>()) {
        std::optional<float> price =
            f->priceText ? sight::ParseShownAmount(f->priceText->text) : std::optional<float>();
        vec2 at = sight::Flat(f->transform().position());
        out.push_back({f->id, at + vec2(0, -2.2f), price.value_or(f->price)});
    }
    std::sort(out.begin(), out.end(), [](const FenceSeen& a, const FenceSeen& b) { return a.id < b.id; });
    return out;
}

}  // namespace

Autopilot::Autopilot(Hands& hands, std::uint64_t seed)
    : hands_(hands), stick_(hands), walker_(stick_, (seed & 1) ? 1 : -1), seed_(seed) {}

void Autopilot::Set(const char* activity) {
    if (activity_ == activity) return;
    activity_ = activity;
    leavingZone_ = false;
    zoneReachedAt_ = -1;
    Trace::Event("autopilot", {{"doing", activity_}});
}

void Autopilot::Stop() {
    stick_.Release();
    stopped_ = true;
    Set("stopped");
}

void Autopilot::Tick(double clock) {
    if (stopped_) return;
    const double frame = clock_ > 0 ? std::max(clock - clock_, 0.0) : 0.0;
    clock_ = clock;
    // A look every tenth of a second whatever the frame rate, on the frame nearest each tenth: waiting
    // for the first frame past it would make a 30 fps player look every fourth frame, a third slower.
    if (clock_ + 0.5 * frame + 1e-9 < nextThink_) return;
    nextThink_ += kThinkEvery;
    if (nextThink_ <= clock_ + 0.5 * frame) nextThink_ = clock_ + kThinkEvery;  // after a stall or a pause
    Decide();
}

void Autopilot::Decide() {
    if (!sight::InPlay()) {
        stick_.Release();
        Set("waiting");
        return;
    }
    if (sight::EndReached()) {
        stick_.Release();
        finished_ = true;
        Set("finished");
        return;
    }
    if (sight::Lost()) {
        // A moment to take in the defeat, then the restart button.
        stick_.Release();
        Set("restarting");
        if (restartTapAt_ < 0) restartTapAt_ = clock_ + 1.5;
        if (clock_ >= restartTapAt_) {
            hands_.Tap("Restart Button");
            restartTapAt_ = clock_ + 2;
        }
        return;
    }
    restartTapAt_ = -1;
    if (sight::Paused() || sight::ControlsLocked()) {
        stick_.Release();
        if (sight::Paused()) Set("paused");
        return;
    }
    if (!sight::Invaded()) wasInvaded_ = false;
    if (sight::OutOfAmmo() && !PlayerController::instance->isInsideCamp) ranDry_ = true;
    const int rounds = sight::PistolAmmo() + sight::RifleAmmo();
    if (rounds < roundsSeen_) lastShot_ = clock_;
    roundsSeen_ = rounds;
    pistolMagazine_ = std::max(pistolMagazine_, sight::PistolAmmo());
    if (sight::HasRifle()) rifleMagazine_ = std::max(rifleMagazine_, sight::RifleAmmo());
    if (sight::Invaded())
        Invasion();
    else
        Explore();
}

bool Autopilot::AmmoLow() const {
    // The first outing runs both weapons dry, as a new player does: the camp's prompts teach the way
    // back then, and the objective chain counts from there. Later, back at a quarter.
    if (!ranDry_) return sight::OutOfAmmo();
    auto low = [](int ammo, int magazine) { return ammo * 4 <= magazine; };
    return low(sight::PistolAmmo(), pistolMagazine_) &&
           (!sight::HasRifle() || low(sight::RifleAmmo(), rifleMagazine_));
}

std::vector<Autopilot::Spot> Autopilot::OpenZones(int kind) const {
    std::vector<Spot> out;
    Scene& scene = Engine::Current().scene();
    auto add = [&](const Component* c) {
        vec2 at = sight::Flat(c->transform().position());
        out.push_back({at, CampOf(at)});
    };
    if (kind == 0)
        for (AmmoArea* a : scene.FindObjectsOfType<AmmoArea>()) add(a);
    else if (kind == 1)
        for (HealArea* a : scene.FindObjectsOfType<HealArea>()) add(a);
    else
        for (UpgradeArea* a : scene.FindObjectsOfType<UpgradeArea>()) add(a);
    return out;
}

std::optional<Autopilot::Spot> Autopilot::Nearest(const std::vector<Spot>& spots) const {
    std::optional<Spot> best;
    float bestLength = std::numeric_limits<float>::infinity();
    for (const Spot& s : spots) {
        float length = PathLength(s.at);
        if (length < bestLength) bestLength = length, best = s;
    }
    return best;
}

void Autopilot::UseZone(vec2 zone) {
    // A zone answers a new entry only: standing in it with nothing happening, out and in again.
    const vec2 outside = zone + vec2(zone.x > 0 ? -5.0f : 5.0f, 0);
    if (leavingZone_) {
        if (GoTo(outside, 0.8f)) leavingZone_ = false;
        return;
    }
    if (!GoTo(zone, 0.3f)) {
        zoneReachedAt_ = -1;
        return;
    }
    if (zoneReachedAt_ < 0) zoneReachedAt_ = clock_;
    if (clock_ - zoneReachedAt_ > 1.5) {
        leavingZone_ = true;
        zoneReachedAt_ = -1;
    }
}

void Autopilot::Fight(ZombieController& z, vec2 home) {
    walker_.Engage(sight::Flat(z.transform().position()), home, clock_);
}

void Autopilot::Invasion() {
    const vec2 at = sight::SurvivorAt();
    const vec2 home{0, -5};  // the invasion brings the survivor to the first camp: its middle
    auto clearAround = [](vec2 p, float radius) { return !sight::NearestZombie(p, radius); };
    ZombieController* nearest = sight::NearestZombie(at, 200);
    const float nearestD =
        nearest ? glm::length(sight::Flat(nearest->transform().position()) - at) : 1e9f;
    if (nearestD < 14 || !wasInvaded_) lastThreat_ = clock_;
    if (nearestD >= Walker::kFightFar || !wasInvaded_) clearSince_ = clock_;
    // Backing off works while the shots go off. One that keeps pace with the survivor keeps the aim
    // trailing behind it: seconds at close quarters without a shot, and the survivor stands to fire.
    const bool backingOffWorks = clock_ - std::max(lastShot_, clearSince_) < kShotlessRetreat;

    // The HUD's count of invaders left: a stand-off that has lasted makes the survivor bold.
    const int left = LevelManager::instance ? LevelManager::instance->invadersAmount : 0;
    if (left != invadersLeft_ || !wasInvaded_) invadersLeft_ = left, lastInvaderDown_ = clock_;
    const bool bold = clock_ - lastInvaderDown_ > 15;
    // Reloading and healing lock the controls for three seconds: only with a good lead on every invader.
    auto safeAt = [&](vec2 zone) { return bold || (clearAround(zone, 10) && nearestD > 12); };
    std::optional<Spot> ammoZone = Nearest(OpenZones(0));
    wasInvaded_ = true;
    if (sight::OutOfAmmo() || (AmmoLow() && (nearestD > 12 || bold))) {
        if (ammoZone && safeAt(ammoZone->at)) {
            Set("reloading");
            UseZone(ammoZone->at);
            return;
        }
    }
    if (sight::Health() < 0.5f * sight::TotalHealth()) {
        if (auto zone = Nearest(OpenZones(1)); zone && safeAt(zone->at) && nearestD > 10) {
            Set("healing");
            UseZone(zone->at);
            return;
        }
    }
    Set("holding the camp");
    if (!nearest) {
        GoTo(home, 2);
        return;
    }
    const vec2 zp = sight::Flat(nearest->transform().position());
    const bool armed = !sight::OutOfAmmo();
    if (!armed) {
        // Dry: keep ahead of them, drifting toward the ammunition for the moment the way is clear.
        stick_.Steer(Flee(at, ammoZone ? ammoZone->at : home));
    } else if (nearestD < Walker::kFightNear && backingOffWorks) {
        stick_.Steer(Flee(at, home));
    } else if (nearestD < Walker::kFightFar) {
        stick_.Release();
    } else if (nearestD < 14 || clock_ - lastThreat_ > 15 || bold) {
        // Close in on the nearest; one that stays away for long is sought out wherever it waits.
        GoTo(zp, Walker::kFightFar);
    } else {
        GoTo(home, 2);
    }
}

vec2 Autopilot::Flee(vec2 at, vec2 home) const {
    // Away from every zombie close by (the closest count most), off the walls, a little toward home.
    vec2 away{0, 0};
    for (ZombieController* z : Engine::Current().scene().FindObjectsOfType<ZombieController>()) {
        if (!z->isAlive || !z->isInvadingZombie) continue;
        vec2 d = at - sight::Flat(z->transform().position());
        float dist2 = std::max(glm::dot(d, d), 0.25f);
        if (dist2 < 100) away += d / dist2;
    }
    if (glm::length(away) > 1e-4f) away = glm::normalize(away);
    vec2 toHome = home - at;
    float homeD = glm::length(toHome);
    if (homeD > 1e-3f) away += toHome / homeD * std::min(1.0f, homeD / 10.0f);
    // Off the walls of the camp it stands in: each camp's walls stand 15 units from its centre every way.
    for (CampController* c : Engine::Current().scene().FindObjectsOfType<CampController>()) {
        const vec2 rel = at - sight::Flat(c->transform().position());
        if (std::abs(rel.x) > 15 || std::abs(rel.y) > 15) continue;
        if (rel.x > 11) away.x -= (rel.x - 11) * 0.5f;
        if (rel.x < -11) away.x += (-11 - rel.x) * 0.5f;
        if (rel.y > 11) away.y -= (rel.y - 11) * 0.5f;
        if (rel.y < -11) away.y += (-11 - rel.y) * 0.5f;
    }
    return away;
}

const char* Autopilot::WantedCard() const {
    ObjectivesManager* objectives = ObjectivesManager::instance;
    if (!objectives || !objectives->isObjectiveAvailabe) return nullptr;
    using T = ObjectivesData::ObjectiveType;
    switch (objectives->CurrentObjective()->objectiveType) {
        case T::UpgradeHealth:
            return "Health Upgrade";
        case T::UpgradePistol:
            return "Pistol Upgrade";
        case T::UpgradeRifle:
            return "Rifle Upgrade";
        case T::UpgradePistolMagazine:
            return "Pistol Magazine Upgrade";
        case T::UpgradeRifleMagazine:
            return "Rifle Magazine Upgrade";
        case T::UpgradeDrone:
            return "Drone Upgrade";
        case T::UpgradeDroneMagazine:
            return "Drone Magazine Upgrade";
        default:
            return nullptr;
    }
}

bool Autopilot::Offered(const SeenCard& card, int bestCamp) const {
    // A card that the last spot's camp could not sell may be on offer at a later camp's spot.
    return ForSale(card) || (card.price && card.level == "Camp Max" && shopCamp_ < bestCamp);
}

bool Autopilot::ChainLeft() const {
    ObjectivesManager* objectives = ObjectivesManager::instance;
    if (!objectives || !objectives->isObjectiveAvailabe) return false;
    const char* wanted = WantedCard();
    if (!wanted) return true;  // a sum to hold, or the next objective about to show
    int bestCamp = 0;
    for (const Spot& s : OpenZones(2)) bestCamp = std::max(bestCamp, s.camp);
    for (const SeenCard& c : seenCards_)
        if (c.name == wanted) return Offered(c, bestCamp);
    return true;  // not seen yet: a look at the spot tells
}

bool Autopilot::Shop() {
    const std::vector<Spot> spots = OpenZones(2);
    if (spots.empty()) return false;
    int bestCamp = 0;
    for (const Spot& s : spots) bestCamp = std::max(bestCamp, s.camp);
    const float currency = sight::Currency();
    // What the next fence still asks: upgrades beyond the objective chain leave that much.
    std::vector<FenceSeen> fences = ClosedFences();
    const float reserve = fences.empty() ? 0 : fences.front().price;
    const char* wanted = WantedCard();
    const SeenCard* pick = nullptr;
    // The cards as they showed at the last visit to a spot: what the player remembers of the prices.
    if (sight::UpgradesShown()) seenCards_ = Cards();
    const std::vector<SeenCard>& cards = seenCards_;
    auto offered = [&](const SeenCard& c) { return Offered(c, bestCamp); };
    auto skipped = [&](const SeenCard& c) {
        return std::find(skipCards_.begin(), skipCards_.end(), c.name) != skipCards_.end();
    };
    for (const SeenCard& c : cards)
        if (wanted && c.name == wanted && offered(c) && !skipped(c) && *c.price <= currency) pick = &c;
    if (!pick && !fences.empty())
        for (const SeenCard& c : cards)
            if (ForSale(c) && !skipped(c) && *c.price <= currency - reserve &&
                (!pick || *c.price < *pick->price))
                pick = &c;
    // A camp's spot not seen yet: a look at what it sells.
    if (!pick && shopCamp_ < bestCamp) {
        Set("looking at the upgrades");
        if (sight::UpgradesShown()) {
            shopCamp_ = CampOf(sight::SurvivorAt());
            return false;
        }
        for (const Spot& s : spots)
            if (s.camp == bestCamp) UseZone(s.at);
        return true;
    }
    if (!pick) return false;

    // At the spot, buy with a tap; elsewhere, walk to the spot of the latest camp.
    const SeenCard choice = *pick;
    Set("shopping");
    if (sight::UpgradesShown()) {
        shopCamp_ = CampOf(sight::SurvivorAt());
        stick_.Release();
        if (clock_ - lastTap_ < 0.4) return true;
        if (!ForSale(choice) || !choice.interactable) {
            skipCards_.push_back(choice.name);
            return true;
        }
        hands_.Tap(choice.name);
        lastTap_ = clock_;
        return true;
    }
    const Spot* target = nullptr;
    for (const Spot& s : spots)
        if (s.camp == bestCamp) target = &s;
    UseZone(target->at);
    return true;
}

void Autopilot::Explore() {
    if (!sight::UpgradesShown()) skipCards_.clear();

    // Hurt: to the heal zone, and stay until whole.
    const float health = sight::Health(), total = sight::TotalHealth();
    if (health < 0.5f * total) healing_ = true;
    if (health >= total - 1e-3f) healing_ = false;
    if (healing_) {
        Set("healing");
        if (auto zone = Nearest(OpenZones(1))) {
            UseZone(zone->at);
            return;
        }
    }
    // Both weapons low: to the ammunition zone.
    if (AmmoLow()) {
        Set("reloading");
        if (auto zone = Nearest(OpenZones(0))) {
            UseZone(zone->at);
            return;
        }
    }
    // A fence it can pay: stand in its zone while the coins go.
    std::vector<FenceSeen> fences = ClosedFences();
    if (!fences.empty() && sight::Currency() >= fences.front().price &&
        std::isfinite(PathLength(fences.front().payAt))) {
        Set("paying a fence");
        GoTo(fences.front().payAt, 0.5f);
        return;
    }
    if (Shop()) return;
    // Every camp open and the objective panel still asking for something the camps sell (or a sum to
    // hold): on with the hunt for it, as a player reading the panel does.
    if (fences.empty() && ChainLeft()) {
        Hunt();
        return;
    }
    if (fences.empty()) {
        // Every camp open and the objectives done (or out of reach): out to the finish line.
        Set("finishing");
        if (EolController* end = EolController::instance)
            GoTo(sight::Flat(end->transform().position()), 0.3f);
        return;
    }
    Hunt();
}

void Autopilot::Hunt() {
    const vec2 at = sight::SurvivorAt();
    // The fight in hand first: anything close enough to matter.
    if (ZombieController* z = sight::NearestZombie(at, 9)) {
        Set("fighting");
        Fight(*z, at);
        return;
    }
    // Else the nearest zombie the path reaches: the few nearest by line of sight, then by path.
    struct Candidate {
        ZombieController* z;
        float distance;
    };
    std::vector<Candidate> near;
    for (ZombieController* z : Engine::Current().scene().FindObjectsOfType<ZombieController>()) {
        if (!z->isAlive || z->isInvadingZombie) continue;
        near.push_back({z, glm::length(sight::Flat(z->transform().position()) - at)});
    }
    std::sort(near.begin(), near.end(), [](const Candidate& a, const Candidate& b) {
        return a.distance != b.distance ? a.distance < b.distance
                                        : Scene::ListedBefore(&a.z->gameObject(), &b.z->gameObject());
    });
    ZombieController* best = nullptr;
    float bestLength = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < near.size() && i < 6; ++i) {
        float length = PathLength(sight::Flat(near[i].z->transform().position()));
        if (length < bestLength) bestLength = length, best = near[i].z;
    }
    if (best) {
        campReachedAt_ = -1;
        Set("hunting");
        Fight(*best, at);
        return;
    }
    // Nothing left to hunt: into the camp, where the areas fill again.
    Set("back to camp");
    std::optional<Spot> camp;
    float bestCamp = std::numeric_limits<float>::infinity();
    for (CampController* c : Engine::Current().scene().FindObjectsOfType<CampController>()) {
        vec2 centre = sight::Flat(c->transform().position());
        float length = PathLength(centre);
        if (length < bestCamp) bestCamp = length, camp = Spot{centre, CampOf(centre)};
    }
    if (!camp) return;
    if (campReachedAt_ < 0) {
        if (GoTo(camp->at, 2)) campReachedAt_ = clock_;
        return;
    }
    stick_.Release();
    // Already inside when the last of them fell: out of the south side and in again.
    if (clock_ - campReachedAt_ > 4) {
        Set("leaving camp");
        if (GoTo(camp->at + vec2(0, -18), 1.5f)) campReachedAt_ = -1;
    }
}

}  // namespace camp
