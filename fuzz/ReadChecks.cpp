#include "ReadChecks.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "core/SaveData.h"
#include "platform/math/Math.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Fields.h"
#include "platform/scene/LevelFiles.h"

namespace camp {

namespace fs = std::filesystem;

ReadOutcome CheckSaveFile(const std::string& bytes) {
    ReadOutcome out;
    savefile::ReadResult first = savefile::Read(bytes);
    if (!first.data) {
        out.error = first.error.empty() ? "refused without a reason" : first.error;
        return out;
    }
    out.written = savefile::Write(*first.data);
    savefile::ReadResult again = savefile::Read(out.written);
    if (!again.data)
        out.fault = "what the writer wrote does not read: " + again.error;
    else if (!again.skipped.empty())
        out.fault = "what the writer wrote reads with a default for " + again.skipped.front();
    else if (savefile::Write(*again.data) != out.written)
        out.fault = "the second write differs from the first";
    return out;
}

namespace {

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// As the level tool writes a file.
std::string Dump(const Json& j) {
    return j.dump(2) + "\n";
}

// The same level data, allowing for what a float keeps. Rotations are held as quaternions and written as
// Euler angles, so a written angle may come back a rounding away (77 as 77.00001), or as other angles for
// the same rotation: any three numbers that differ are also compared as rotations.
bool SameNumber(double a, double b) {
    return std::abs(a - b) <= 1e-5 * std::max({1.0, std::abs(a), std::abs(b)});
}

bool SameRotation(const Json& a, const Json& b) {
    auto euler = [](const Json& j) {
        return vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    };
    return math::NearlyEqual(math::FromEuler(euler(a)), math::FromEuler(euler(b)), 1e-6f);
}

bool SameLevelData(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number() && (a.is_number_float() || b.is_number_float()))
        return SameNumber(a.get<double>(), b.get<double>());
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        bool same = true;
        for (std::size_t i = 0; i < a.size() && same; ++i) same = SameLevelData(a[i], b[i]);
        if (same) return true;
        auto isNumbers = [](const Json& j) {
            return j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number();
        };
        return isNumbers(a) && isNumbers(b) && SameRotation(a, b);
    }
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
            if (ia.key() != ib.key() || !SameLevelData(ia.value(), ib.value())) return false;
        return true;
    }
    return a == b;
}

// What reading the written form changed, as a JSON patch from the first write to the second.
std::string Changes(const Json& first, const Json& second) {
    Json patch = Json::diff(first, second);
    for (Json& op : patch) {
        Json::json_pointer at(op["path"].get<std::string>());
        if (op["op"] != "add" && first.contains(at)) op["was"] = first[at];
    }
    std::string text = patch.dump();
    constexpr std::size_t kShown = 2000;
    if (text.size() > kShown) text = text.substr(0, kShown) + "...";
    return text;
}

// Ids as the level tool gives them in a template: the object's id, else its name.
struct TemplateIds final : JsonWriteContext {
    std::string IdOf(const GameObject& o) override { return o.id.empty() ? o.name : o.id; }
};

// Puts the bytes at the path and reads them; what reads is written back over them and read again,
// and must come back as the same thing.
ReadOutcome RoundTrip(const fs::path& path, const std::string& bytes, const char* what,
                      const std::function<Json()>& read) {
    ReadOutcome out;
    WriteFile(path, bytes);
    Json first;
    try {
        first = read();
    } catch (const LevelError& e) {
        out.error = e.what();
        return out;
    }
    out.written = Dump(first);
    WriteFile(path, out.written);
    try {
        if (Json second = read(); !SameLevelData(first, second))
            out.fault = std::string("written back, it reads as another ") + what + ": " + Changes(first, second);
    } catch (const LevelError& e) {
        out.fault = std::string("written back, it does not read: ") + e.what();
    }
    return out;
}

}  // namespace

LevelReadCheck::LevelReadCheck(const fs::path& levels) {
    std::string pattern = (fs::temp_directory_path() / "camp-read-check-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
    root_ = pattern;
    // Scenes are read in one copy, whose templates and records stay as shipped; the fuzzed template and
    // record go into the other.
    scenes_ = root_ / "scenes";
    parts_ = root_ / "parts";
    fs::copy(levels, scenes_, fs::copy_options::recursive);
    fs::copy(levels, parts_, fs::copy_options::recursive);
    auto user = [&](const char* name, const char* component) {
        WriteFile(parts_ / name,
                  std::string(R"({"objects": [{"id": "user", "components": [)") + component + "]}]}\n");
    };
    user("uses-save.json", R"({"type": "SaveManager", "activeSave": "data:Fuzzed"})");
    user("uses-objectives.json", R"({"type": "ObjectivesManager", "objectivesDatas": "data:Fuzzed"})");
    user("uses-zombie.json", R"({"type": "ZombieController", "zombieData": "data:Fuzzed"})");
    engine_ = std::make_unique<Engine>(scenes_.string());
}

LevelReadCheck::~LevelReadCheck() {
    engine_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

ReadOutcome LevelReadCheck::Scene(const std::string& bytes) {
    const fs::path path = scenes_ / "Fuzzed.json";
    LevelFiles& files = engine_->levels();
    return RoundTrip(path, bytes, "scene", [&] {
        LevelFiles::Staged staged = files.StageFile(path.string(), "Fuzzed");
        return files.Write(*staged.scene);
    });
}

ReadOutcome LevelReadCheck::Template(const std::string& bytes) {
    // Each read with level files of its own: they keep a template once read.
    return RoundTrip(parts_ / "templates" / "Fuzzed.json", bytes, "template", [&] {
        LevelFiles files(parts_.string());
        TemplateIds ids;
        return LevelFiles::WriteObject(*files.Template("Fuzzed"), ids);
    });
}

ReadOutcome LevelReadCheck::Data(const std::string& bytes) {
    ReadOutcome out;
    WriteFile(parts_ / "data" / "Fuzzed.json", bytes);
    LevelFiles files(parts_.string());  // the record is read once, for all three
    for (const char* user : {"uses-save.json", "uses-objectives.json", "uses-zombie.json"}) {
        try {
            files.StageFile((parts_ / user).string(), "Uses");
        } catch (const LevelError& e) {
            if (out.error.empty()) out.error = e.what();
        }
    }
    return out;
}

}  // namespace camp
