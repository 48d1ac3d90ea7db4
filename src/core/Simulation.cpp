/*
 * Turns a JSON-lines script into a time-ordered list of inputs and plays it against an engine
 * stepped by a fixed frame time. ParseTimeline checks and sorts the entries, SetTimeline or Push
 * stores them, and Run hands over those that are due before it plays a frame. The clock is the
 * frame count times the frame time, so the machine's speed does not move an entry to another
 * frame. Start comes before Run, and Finish asks for the last save while the engine still lives.
 * The constructor sets process-wide switches that the destructor clears, so two Simulations must
 * not overlap.
 */
#include "core/Simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/GameComponents.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/StateSnapshot.h"
#include "platform/io/BackgroundWriter.h"
#include "platform/io/Storage.h"
#include "platform/io/Trace.h"
#include "platform/scene/Screen.h"
#include "platform/ui/EventSystem.h"
#include "zombies/ZombieAreaController.h"

namespace camp {

namespace {

// For a line that does not read as JSON: the first member of its object whose value is no JSON value
// (NaN, 0x10, 1e309, a word without quotes), as `"t" has NaN`; nothing when the fault lies elsewhere.
std::optional<std::string> BadMember(const std::string& line) {
    const size_t n = line.size();
    // Newlines are not skipped because ParseTimeline has already cut the text at them.
    auto skip = [&](size_t i) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        return i;
    };
    size_t i = skip(0);
    if (i >= n || line[i] != '{') return std::nullopt;
    for (i = skip(i + 1); i < n && line[i] == '"'; i = skip(i + 1)) {
        // A backslash steps over two characters, so an escaped quote does not end the key. That
        // step can land past the end, hence the >= test below.
        size_t keyEnd = i + 1;
        while (keyEnd < n && line[keyEnd] != '"') keyEnd += line[keyEnd] == '\\' ? 2 : 1;
        if (keyEnd >= n) return std::nullopt;
        const std::string keyText = line.substr(i, keyEnd + 1 - i);
        i = skip(keyEnd + 1);
        if (i >= n || line[i] != ':') return std::nullopt;
        // The value runs to the next comma or closing brace outside strings and brackets.
        const size_t start = i = skip(i + 1);
        int depth = 0;
        bool inString = false;
        // In {"a": [1, 2], "t": NaN} the comma inside the brackets is met at depth 1 and passed
        // over, and the one after "]" ends the value at depth 0. A closing brace at depth 0 is the
        // object's own.
        for (; i < n; ++i) {
            const char c = line[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (depth-- == 0) break;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        std::string value = line.substr(start, i - start);
        // For an empty value find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase
        // has nothing to remove and the message says "no value".
        value.erase(value.find_last_not_of(" \t\r") + 1);
        if (!nlohmann::json::accept(value)) {
            // The key is still raw text with its quotes. A bad escape in it would make the parse
            // below throw, so such a key yields no answer instead.
            if (!nlohmann::json::accept(keyText)) return std::nullopt;
            if (value.size() > 40) value = value.substr(0, 40) + "...";
            return "\"" + nlohmann::json::parse(keyText).get<std::string>() + "\" has " +
                   (value.empty() ? std::string("no value") : value);
        }
        // The value was sound. Without a comma there is no further member to look at, so the fault
        // is not a member's value.
        if (i >= n || line[i] != ',') return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// Stops at the first bad line by throwing, so a caller gets the whole timeline or none of it. An
// empty text gives an empty list.
std::vector<TimelineEntry> ParseTimeline(const std::string& text, const std::string& fileName) {
    std::vector<TimelineEntry> out;
    size_t pos = 0;
    int lineNo = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank lines are counted too, so the number in a message matches the one an editor shows.
        ++lineNo;
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            if (end == text.size()) break;
            continue;
        }
        auto fail = [&](const std::string& why) {
            return TimelineError(fileName + " line " + std::to_string(lineNo) + ": " + why);
        };
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(line);
        } catch (const nlohmann::json::out_of_range&) {
            // This handler has to stand before the general one, since out_of_range derives from
            // json::exception. A value such as 1e309 is good JSON grammar but ends up here.
            const std::optional<std::string> bad = BadMember(line);
            throw fail((bad ? *bad + ", " : std::string()) + "a number beyond the range of a double");
        } catch (const nlohmann::json::exception&) {
            if (const std::optional<std::string> bad = BadMember(line))
                throw fail(*bad +
                           ", which is not a JSON value (numbers in decimal, such as 1.5; words in "
                           "double quotes)");
            throw fail("not a JSON object");
        }
        if (!j.is_object()) throw fail("not a JSON object");
        // The order of the tests matters: [] on a missing key would add it as null, and
        // get<double>() on a non-number would throw a JSON error instead of a TimelineError.
        if (!j.contains("t") || !j["t"].is_number() || !std::isfinite(j["t"].get<double>()) ||
            j["t"].get<double>() < 0)
            throw fail("\"t\" must be a number of seconds, 0 or more");
        TimelineEntry e;
        e.t = j["t"].get<double>();
        e.line = lineNo;
        int actions = static_cast<int>(j.contains("key")) + static_cast<int>(j.contains("touch")) +
                      static_cast<int>(j.contains("tap")) + static_cast<int>(j.contains("resetZombies"));
        if (actions == 0)
            throw fail(
                "the entry says nothing to do (expected \"key\", \"touch\", \"tap\" or \"resetZombies\")");
        if (actions > 1)
            throw fail("one entry does one thing: \"key\", \"touch\", \"tap\" or \"resetZombies\"");
        // Refuses members the action does not use. A misspelt "fingr" would otherwise pass
        // unnoticed and leave the finger at 0.
        auto allow = [&](std::initializer_list<const char*> keys) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                bool ok = it.key() == "t";
                for (const char* k : keys) ok = ok || it.key() == k;
                if (!ok) throw fail("unknown entry \"" + it.key() + "\"");
            }
        };
        if (j.contains("key")) {
            allow({"key"});
            if (!j["key"].is_string() || !Input::IsKnownKey(j["key"].get<std::string>()))
                throw fail("\"key\" must name a key such as \"M\", \"1\", \"Space\" or \"Backspace\"");
            e.kind = TimelineEntry::Kind::Key;
            e.key = j["key"].get<std::string>();
        } else if (j.contains("touch")) {
            allow({"touch", "finger", "x", "y"});
            // A "touch" that is not a string becomes an empty phase and gets the same error as an
            // unknown word.
            std::string phase = j["touch"].is_string() ? j["touch"].get<std::string>() : "";
            if (phase == "down")
                e.kind = TimelineEntry::Kind::TouchDown;
            else if (phase == "move")
                e.kind = TimelineEntry::Kind::TouchMove;
            else if (phase == "up")
                e.kind = TimelineEntry::Kind::TouchUp;
            else
                throw fail("\"touch\" must be \"down\", \"move\" or \"up\"");
            if (j.contains("finger")) {
                // Both -1 and 1.0 fail here, as neither is parsed as an unsigned integer. The
                // 64-bit read keeps a huge number from wrapping into 0 to 9 before the comparison.
                if (!j["finger"].is_number_unsigned() || j["finger"].get<std::uint64_t>() > 9)
                    throw fail("\"finger\" must be a whole number from 0 to 9");
                e.finger = j["finger"].get<int>();
            }
            for (const char* axis : {"x", "y"}) {
                // Tested as the float that the position stores: 1e39 is finite as a double but not
                // as a float.
                if (!j.contains(axis) || !j[axis].is_number() || !std::isfinite(j[axis].get<float>()))
                    throw fail(std::string("a touch needs \"") + axis + "\" in screen pixels");
            }
            e.position = {j["x"].get<float>(), j["y"].get<float>()};
        } else if (j.contains("resetZombies")) {
            allow({"resetZombies"});
            if (!j["resetZombies"].is_string() || j["resetZombies"].get<std::string>().empty())
                throw fail("\"resetZombies\" must name a zombie area");
            e.kind = TimelineEntry::Kind::ResetZombies;
            e.key = j["resetZombies"].get<std::string>();
        } else {
            // Exactly one action was counted above, so only "tap" is left.
            allow({"tap"});
            if (!j["tap"].is_string() || j["tap"].get<std::string>().empty())
                throw fail("\"tap\" must name a UI object");
            e.kind = TimelineEntry::Kind::Tap;
            e.key = j["tap"].get<std::string>();
        }
        out.push_back(std::move(e));
        if (end == text.size()) break;
    }
    // Stable, so entries with the same time keep their file order: a "down" and an "up" both at 2
    // still arrive in that order.
    std::stable_sort(out.begin(), out.end(),
                     [](const TimelineEntry& a, const TimelineEntry& b) { return a.t < b.t; });
    return out;
}

// The engine gets the addresses of this struct's own members, so the engine must outlive the
// struct.
GameModules::GameModules(Engine& e) : engine(e) {
    engine.AddModule(&physics);
    engine.AddModule(&navigation);
    engine.AddModule(&tweens);
    engine.AddModule(&uiAnimation);
}

GameModules::~GameModules() {
    engine.RemoveModule(&uiAnimation);
    engine.RemoveModule(&tweens);
    engine.RemoveModule(&navigation);
    engine.RemoveModule(&physics);
}

// The data folder and the static switches are set before the engine exists, so no component can
// run without them. The modules come after the engine because they register with it.
Simulation::Simulation(SimOptions options) : options_(std::move(options)) {
    if (options_.levelsDir.empty()) options_.levelsDir = CAMP_LEVELS_DIR;
    if (!options_.dataDir.empty()) storage::SetDataDirOverride(options_.dataDir);
    RegisterGameComponents();
    GameManager::testingRequested = options_.testing;
    SaveManager::settleEachFrame = true;
    Screen::SetSize(options_.screenWidth, options_.screenHeight);
    engine_ = std::make_unique<Engine>(options_.levelsDir, options_.seed);
    engine_->fixedFrameTime = static_cast<float>(options_.frameTime);
    modules_ = std::make_unique<GameModules>(*engine_);
    trace_ = std::make_unique<TraceLines>([this] { return clock(); });
}

// The modules go before the engine, since their destructor still calls RemoveModule on it.
Simulation::~Simulation() {
    GameManager::testingRequested = false;
    SaveManager::settleEachFrame = false;
    trace_.reset();
    modules_.reset();
    engine_.reset();
}

void Simulation::Start() {
    std::string scene = options_.scene.empty() ? engine_->levels().FirstScene() : options_.scene;
    engine_->LoadSceneNow(scene);
}

// Expects entries sorted by time, as ParseTimeline returns them. The clock is not rewound: given
// in mid-run, entries dated earlier all land before the next frame.
void Simulation::SetTimeline(std::vector<TimelineEntry> timeline) {
    timeline_ = std::move(timeline);
    nextEntry_ = 0;
}

void Simulation::Push(TimelineEntry entry) {
    // At clock 2, an entry dated 1.5 becomes 2. With entries at 2 and 3 waiting, upper_bound
    // places it between them. The search starts at nextEntry_, so entries already played stay
    // where they are.
    entry.t = std::max(entry.t, clock());
    auto at = std::upper_bound(timeline_.begin() + static_cast<std::ptrdiff_t>(nextEntry_), timeline_.end(),
                               entry.t, [](double t, const TimelineEntry& e) { return t < e.t; });
    timeline_.insert(at, std::move(entry));
}

void Simulation::Feed(const TimelineEntry& e) {
    Input& in = engine_->input();
    switch (e.kind) {
        case TimelineEntry::Kind::Key:
            in.TapKey(e.key);
            break;
        case TimelineEntry::Kind::TouchDown:
            in.TouchDown(e.finger, e.position);
            break;
        case TimelineEntry::Kind::TouchMove:
            in.TouchMove(e.finger, e.position);
            break;
        case TimelineEntry::Kind::TouchUp:
            in.TouchUp(e.finger, e.position);
            break;
        case TimelineEntry::Kind::Tap:
            // A name that matches nothing is told in the trace rather than ending the run: UI can be hidden.
            if (!EventSystem::Tap(*engine_, e.key)) Trace::Event("tapMissed", {{"object", e.key}});
            break;
        case TimelineEntry::Kind::ResetZombies: {
            // A developer control: offered only while the scene says it is being tested.
            GameObject* area = engine_->scene().Find(e.key);
            ZombieAreaController* zones = area ? area->GetComponent<ZombieAreaController>() : nullptr;
            // An unknown name, an object without the controller and a scene not under test all end
            // in the same refusal line.
            if (GameManager::instance && GameManager::instance->isTesting && zones)
                zones->ResetZombies();
            else
                Trace::Event("resetZombiesRefused", {{"area", e.key}});
            break;
        }
    }
}

// A part of a frame counts as a whole one: 0.025 s at 1/60 plays two frames and ends at about
// 0.033. The small eps prevents an extra frame when rounding leaves the clock just short of the
// end. A negative duration plays nothing, and the frame time must be above zero for the loop to
// end.
void Simulation::Run(double seconds) {
    const double eps = 1e-9;
    const double end = clock() + seconds;
    while (clock() + eps < end) {
        // What the timeline holds up to this moment lands before the next frame.
        while (nextEntry_ < timeline_.size() && timeline_[nextEntry_].t <= clock() + eps)
            Feed(timeline_[nextEntry_++]);
        // Counted before the frame plays, so what reads clock() during the first frame gets 1/60,
        // not 0.
        ++frames_;
        engine_->Frame(static_cast<float>(options_.frameTime));
        if (frameHook_) frameHook_();
        trace_->AfterFrame();
    }
}

// A normal quit saves, as the window does when it closes: nothing earned since the last save is lost.
bool Simulation::Finish() {
    bool saved = true;
    // Until the first load the active record is the scene's new-game one, and saving that could
    // replace the player's progress. With nothing loaded there is nothing to save, and the answer
    // stays true.
    if (SaveManager::instance && SaveManager::instance->hasLoaded) {
        SaveManager::instance->Save();
        saved = SaveManager::instance->Flush();  // told in the trace before the run's report is made
    }
    BackgroundWriter::FinishAll();  // the run ends with its save on disk, whatever the writer's timing
    return saved;
}

}  // namespace camp
