#include "ReadChecks.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "core/SaveData.h"
#include "platform/Engine.h"
#include "platform/Fields.h"
#include "platform/LevelFiles.h"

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

// Ids as the level tool gives them in a template: the object's id, else its name.
struct TemplateIds final : JsonWriteContext {
    std::string IdOf(const GameObject& o) override { return o.id.empty() ? o.name : o.id; }
};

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
    ReadOutcome out;
    const fs::path path = scenes_ / "Fuzzed.json";
    WriteFile(path, bytes);
    LevelFiles& files = engine_->levels();
    Json first;
    try {
        LevelFiles::Staged staged = files.StageFile(path.string(), "Fuzzed");
        first = files.Write(*staged.scene);
    } catch (const LevelError& e) {
        out.error = e.what();
        return out;
    }
    out.written = Dump(first);
    WriteFile(path, out.written);
    try {
        LevelFiles::Staged again = files.StageFile(path.string(), "Fuzzed");
        if (files.Write(*again.scene) != first) out.fault = "written back, it reads as another scene";
    } catch (const LevelError& e) {
        out.fault = std::string("written back, it does not read: ") + e.what();
    }
    return out;
}

ReadOutcome LevelReadCheck::Template(const std::string& bytes) {
    ReadOutcome out;
    const fs::path path = parts_ / "templates" / "Fuzzed.json";
    WriteFile(path, bytes);
    // Each read with level files of its own: they keep a template once read.
    auto read = [&] {
        LevelFiles files(parts_.string());
        TemplateIds ids;
        return LevelFiles::WriteObject(*files.Template("Fuzzed"), ids);
    };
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
        if (read() != first) out.fault = "written back, it reads as another template";
    } catch (const LevelError& e) {
        out.fault = std::string("written back, it does not read: ") + e.what();
    }
    return out;
}

ReadOutcome LevelReadCheck::Data(const std::string& bytes) {
    ReadOutcome out;
    WriteFile(parts_ / "data" / "Fuzzed.json", bytes);
    for (const char* user : {"uses-save.json", "uses-objectives.json", "uses-zombie.json"}) {
        LevelFiles files(parts_.string());
        try {
            files.StageFile((parts_ / user).string(), "Uses");
        } catch (const LevelError& e) {
            if (out.error.empty()) out.error = e.what();
        }
    }
    return out;
}

}  // namespace camp
