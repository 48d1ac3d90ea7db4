// Writes the level fuzzer's starting inputs from a levels folder: every scene, template and data record as
// it is, and a scene too large to be one input split into small scenes of an object each.
//   fuzz_seeds LEVELS_DIR OUT_DIR MAX_BYTES
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const fs::path& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fuzz_seeds LEVELS_DIR OUT_DIR MAX_BYTES\n");
        return 2;
    }
    const fs::path levels = argv[1], out = argv[2];
    const std::size_t maxBytes = std::strtoull(argv[3], nullptr, 10);
    fs::create_directories(out);
    int written = 0;
    for (const fs::path& sub : {fs::path(), fs::path("templates"), fs::path("data")}) {
        for (const auto& entry : fs::directory_iterator(levels / sub)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
            const std::string prefix = (sub.empty() ? "scene" : sub.string()) + "-" + entry.path().stem().string();
            const std::string text = Slurp(entry.path());
            if (text.size() <= maxBytes) {
                Put(out, prefix + ".json", text);
                ++written;
                continue;
            }
            const Json doc = Json::parse(text);
            if (!doc.is_object() || !doc.contains("objects")) continue;
            int n = 0;
            // An object too large alone is written without its children, and each child in turn.
            auto split = [&](auto& self, const Json& object) -> void {
                std::string part = Json{{"objects", Json::array({object})}}.dump(1);
                if (part.size() > maxBytes && object.contains("children")) {
                    Json bare = object;
                    bare.erase("children");
                    part = Json{{"objects", Json::array({bare})}}.dump(1);
                    for (const Json& child : object["children"]) self(self, child);
                }
                if (part.size() > maxBytes) return;
                Put(out, prefix + "-" + std::to_string(n++) + ".json", part);
                ++written;
            };
            for (const Json& object : doc["objects"]) split(split, object);
        }
    }
    std::printf("fuzz_seeds: %d seeds in %s\n", written, out.string().c_str());
    return 0;
}
