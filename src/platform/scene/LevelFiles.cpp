/*
 * Turns level JSON into scene objects and scene objects back into JSON. Reading takes two passes:
 * BuildObjects creates the objects with their components and collects ids, then
 * ReadComponentFields fills in the fields, with a ReadContext resolving ids, templates and data
 * records. Scene files are built in a staging scene and handed over by Activate, while templates
 * are built once into the shared library scene and cached by name. Field errors travel as
 * FieldError until a caller that knows the file and object rethrows them as LevelError. Write
 * reserves the ids already in use before WriteObject walks the tree and makes up the others.
 */
#include "platform/scene/LevelFiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "platform/io/Storage.h"
#include "platform/scene/Fields.h"

namespace camp {

namespace {

// One component waiting for pass two. `json` points into the parsed document, so that document
// must stay alive and unchanged until ReadComponentFields is done.
struct Entry {
    GameObject* object;
    const Json* json;
    std::string label;  // the id, or the name when there is none, for messages
};

// An id that is missing or not a string falls through to the name, and then to the fallback. It
// runs before the object is checked, so it has to accept a value of any kind.
std::string Label(const Json& obj, const std::string& fallback) {
    if (obj.is_object()) {
        if (auto it = obj.find("id"); it != obj.end() && it->is_string()) return it->get<std::string>();
        if (auto it = obj.find("name"); it != obj.end() && it->is_string()) return it->get<std::string>();
    }
    return fallback;
}

// A single number stands for all three axes: 2 gives {2, 2, 2}, and [1, 2, 3] is taken axis by
// axis. Errors leave with `what` added to their path, so the caller can name the field.
vec3 ReadVec3(const Json& j, const char* what) {
    try {
        if (j.is_number()) {
            float s = JsonReal<float>(j);
            return {s, s, s};
        }
        const char* shape = "expected an array of 3 numbers";
        if (!j.is_array() || j.size() != 3) throw FieldError(shape);
        return {JsonReal<float>(j[0], shape), JsonReal<float>(j[1], shape), JsonReal<float>(j[2], shape)};
    } catch (const FieldError& e) {
        throw e.Within(what);
    }
}

// Children nest this deep at most: far beyond any level, and well short of what the readers' recursion
// can take on a small stack.
constexpr int kMostNestedChildren = 64;
// Arrays and objects in a file nest this deep at most (each level of children takes three).
constexpr int kMostNestedJson = 4 * kMostNestedChildren;

// The deepest nesting of arrays and objects in a JSON text, strings skipped; it stops counting past `limit`.
int NestingDepth(const std::string& text, int limit) {
    // The text `{"a":[1]}` gives 2. Brackets need not balance here: a stray closer only lowers the
    // count, and the parser reports the syntax error later.
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // An escape takes the next character with it, so the quote in \" does not end the
            // string and brackets after it are still skipped.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // The result is then limit + 1, which is enough for the caller's comparison without
            // scanning the rest.
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

// Answers the lookups of component readers during pass two. It borrows the file's id map, which
// pass one must have filled, and the LevelFiles whose caches it uses.
class LevelFiles::ReadContext final : public JsonReadContext {
public:
    ReadContext(LevelFiles& files, std::map<std::string, GameObject*>& ids) : files_(files), ids_(ids) {}
    GameObject* ResolveObject(const std::string& id) override {
        auto it = ids_.find(id);
        if (it == ids_.end()) throw FieldError("no object with id '" + id + "' in this file");
        return it->second;
    }
    GameObject* ResolveTemplate(const std::string& name) override {
        try {
            return files_.Template(name);
        } catch (const LevelError& e) {
            // Changed to a FieldError so that ReadComponentFields can add the file, object and
            // field that asked for the template. The inner message is kept, so an error inside
            // nested templates shows the chain.
            throw FieldError(std::string("template '") + name + "': " + e.what());
        }
    }
    Json LoadDataFile(const std::string& name) override {
        try {
            return files_.DataFile(name);
        } catch (const LevelError& e) {
            throw FieldError(e.what());
        }
    }
    void ReadingDataAs(const std::string& name, const std::string& kind) override {
        // A set, so reading the same record as the same kind again adds nothing.
        files_.dataKinds_[name].insert(kind);
    }

private:
    LevelFiles& files_;
    std::map<std::string, GameObject*>& ids_;
};

namespace {

// Pass one: objects and empty components, so that references in pass two can point anywhere in the file.
void BuildObjects(const Json& list, Transform* parent, Scene& staging, std::vector<Entry>& entries,
                  std::map<std::string, GameObject*>& ids, std::vector<GameObject*>& made,
                  const std::string& where, const std::string& file, int depth = 0) {
    if (!list.is_array()) throw LevelError(fmt::format("{}: {}: expected an array of objects", file, where));
    // The top list has depth 0 and each list of children adds one, so lists at depth 64 are still
    // accepted and one at 65 is refused.
    if (depth > kMostNestedChildren)
        throw LevelError(
            fmt::format("{}: {}: children nested more than {} deep", file, where, kMostNestedChildren));
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& obj = list[i];
        std::string label = Label(obj, fmt::format("{}[{}]", where, i));
        // Builds the error without throwing it; callers write `throw fail(...)`. It reads `label`
        // by reference, so it must not outlive this turn of the loop.
        auto fail = [&](const std::string& field, const std::string& msg) {
            return LevelError(fmt::format("{}: object '{}': field '{}': {}", file, label, field, msg));
        };
        if (!obj.is_object()) throw LevelError(fmt::format("{}: {}[{}]: expected an object", file, where, i));
        // Unknown keys are refused before the object is created, so a misspelt field gives an
        // error instead of silently keeping its default.
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            static const std::set<std::string> known = {"id",         "name",     "tag",      "layer",
                                                        "active",     "position", "rotation", "scale",
                                                        "components", "children"};
            if (!known.count(it.key())) throw fail(it.key(), "unknown field");
        }
        // Without a name the label serves: an object with only the id "door" is named "door", and
        // the third of the top list with neither is named "objects[2]".
        std::string name = label;
        if (auto it = obj.find("name"); it != obj.end()) {
            if (!it->is_string()) throw fail("name", "expected a string");
            name = it->get<std::string>();
        }
        GameObject* o = staging.CreateObject(name, parent);
        // Recorded before the remaining fields are checked, so that if one of them throws,
        // Template can still find and destroy this object. Parents come before their children,
        // which makes the first entry the root of a template.
        made.push_back(o);
        if (auto it = obj.find("id"); it != obj.end()) {
            if (!it->is_string() || it->get<std::string>().empty())
                throw fail("id", "expected a non-empty string");
            o->id = it->get<std::string>();
            // The map is shared by the whole recursion, so an id must be unique across the file,
            // children included, and not just among siblings.
            if (!ids.emplace(o->id, o).second) throw fail("id", "another object has this id");
        }
        try {
            if (auto it = obj.find("tag"); it != obj.end()) {
                if (!it->is_string()) throw FieldError("expected a string", "tag");
                o->SetTag(it->get<std::string>());
            }
            if (auto it = obj.find("layer"); it != obj.end()) {
                const char* range = "expected a whole number from 0 to 31";
                // The kind is checked before the value is read: 3.0 is not an integer and -1 is
                // not unsigned, so both are refused, as is 32. The later conversion to int
                // therefore gets 0 to 31.
                if (!it->is_number_integer() || !it->is_number_unsigned() || it->get<std::uint64_t>() > 31)
                    throw FieldError(range, "layer");
                o->SetLayer(it->get<int>());
            }
            if (auto it = obj.find("active"); it != obj.end()) {
                if (!it->is_boolean()) throw FieldError("expected true or false", "active");
                o->SetActive(it->get<bool>());
            }
            if (auto it = obj.find("position"); it != obj.end())
                o->transform.SetLocalPosition(ReadVec3(*it, "position"));
            if (auto it = obj.find("rotation"); it != obj.end())
                o->transform.SetLocalEulerAngles(ReadVec3(*it, "rotation"));
            if (auto it = obj.find("scale"); it != obj.end())
                o->transform.SetLocalScale(ReadVec3(*it, "scale"));
        } catch (const FieldError& e) {
            throw fail(e.path(), e.what());
        }
        // Components are only created and switched on or off here. Their other fields wait, since
        // they may name an object further down the file.
        if (auto it = obj.find("components"); it != obj.end()) {
            if (!it->is_array()) throw fail("components", "expected an array");
            for (size_t k = 0; k < it->size(); ++k) {
                const Json& cj = (*it)[k];
                std::string at = fmt::format("components[{}]", k);
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                    throw fail(at, "expected an object with a \"type\"");
                const ComponentType* type = ComponentType::Find(cj["type"].get<std::string>());
                if (!type) throw fail(at, "unknown component type '" + cj["type"].get<std::string>() + "'");
                Component* c = o->AddComponent(*type);
                if (auto e = cj.find("enabled"); e != cj.end()) {
                    if (!e->is_boolean()) throw fail(type->name + ".enabled", "expected true or false");
                    c->SetEnabled(e->get<bool>());
                }
                // Pushed in the order of AddComponent, which is what lets pass two match entries
                // to components by counting.
                entries.push_back({o, &cj, label});
            }
        }
        if (auto it = obj.find("children"); it != obj.end())
            BuildObjects(*it, &o->transform, staging, entries, ids, made, label + ".children", file,
                         depth + 1);
    }
}

// Pass two: field values, component by component in file order.
void ReadComponentFields(std::vector<Entry>& entries, JsonReadContext& ctx, const std::string& file) {
    // Counts the entries seen for each object, starting from 0. The n-th entry of an object is
    // taken to be its n-th component, so both passes depend on the components standing in file
    // order with no others among them.
    std::map<GameObject*, size_t> nextIndex;
    for (auto& e : entries) {
        size_t idx = nextIndex[e.object]++;
        Component& c = *e.object->components()[idx];
        const ComponentType& type = c.type();
        if (!type.readFields) {
            // Such a component may hold "type" and, if present, "enabled": {"type", "enabled"} has
            // size 2 and passes, while {"type", "speed"} has size 2 against a limit of 1 and is
            // refused.
            if (e.json->size() > (e.json->contains("enabled") ? 2u : 1u))
                throw LevelError(fmt::format("{}: object '{}': field '{}': this component has no fields",
                                             file, e.label, type.name));
            continue;
        }
        try {
            type.readFields(c, *e.json, ctx);
        } catch (const FieldError& err) {
            throw LevelError(fmt::format("{}: object '{}': field '{}.{}': {}", file, e.label, type.name,
                                         err.path(), err.what()));
        }
    }
}

}  // namespace

// Without a scenes.json the list stays null, which reads as having no scenes: SceneNames is empty,
// and FirstScene and ScenePath throw. A list that exists but cannot be parsed throws from here.
LevelFiles::LevelFiles(std::string levelsDir) : levelsDir_(std::move(levelsDir)) {
    library_ = std::make_unique<Scene>("templates");
    library_->SetLibrary(true);
    std::string listPath = levelsDir_ + "/scenes.json";
    if (storage::FileExists(listPath)) sceneList_ = ReadJsonFile(listPath);
}

LevelFiles::~LevelFiles() = default;

// Accepts 1 to 128 ASCII letters, digits, spaces, '-', '_' and '.', with no leading dot.
// "zombie.big-2" passes; "../x" fails on its first character and "a/b" on the slash. The name is
// joined to a path as it stands, so callers check it first.
bool LevelFiles::IsPlainName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.size() > 128) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                  c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

LevelFiles::Json LevelFiles::ReadJsonFile(const std::string& path) {
    std::optional<std::string> text = storage::ReadAll(path);
    if (!text) throw LevelError(fmt::format("{}: cannot be opened", path));
    // Measured on the raw text, so a file nested too deep is refused before a Json tree is built
    // from it.
    if (NestingDepth(*text, kMostNestedJson) > kMostNestedJson)
        throw LevelError(
            fmt::format("{}: arrays and objects nested more than {} deep", path, kMostNestedJson));
    try {
        return Json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors, and numbers beyond the range of a double (1e309).
        throw LevelError(fmt::format("{}: not valid JSON: {}", path, e.what()));
    }
}

std::vector<std::string> LevelFiles::SceneNames() const {
    std::vector<std::string> names;
    if (sceneList_.contains("scenes") && sceneList_["scenes"].is_object())
        for (auto it = sceneList_["scenes"].begin(); it != sceneList_["scenes"].end(); ++it)
            names.push_back(it.key());
    return names;
}

LevelFiles::Json LevelFiles::RotationJson(quat q) {
    // The quaternion's w comes first, so this is the identity. The null tells WriteObject to leave
    // the field out.
    if (math::NearlyEqual(q, quat(1, 0, 0, 0), 1e-7f)) return nullptr;
    const vec3 e = math::ToEuler(q);
    return Json::array({JsonNumber(e.x), JsonNumber(e.y), JsonNumber(e.z)});
}

std::string LevelFiles::FirstScene() const {
    if (sceneList_.contains("first") && sceneList_["first"].is_string())
        return sceneList_["first"].get<std::string>();
    throw LevelError(levelsDir_ + "/scenes.json: field 'first': missing");
}

bool LevelFiles::HasScene(const std::string& sceneName) const {
    return sceneList_.contains("scenes") && sceneList_["scenes"].is_object() &&
           sceneList_["scenes"].contains(sceneName);
}

std::string LevelFiles::ScenePath(const std::string& sceneName) const {
    // This check must come first: the const operator[] below may not be used with a key that is
    // absent.
    if (!HasScene(sceneName))
        throw LevelError(fmt::format("{}/scenes.json: no scene named '{}'", levelsDir_, sceneName));
    const Json& f = sceneList_["scenes"][sceneName];
    if (!f.is_string() || !IsPlainName(f.get<std::string>()))
        throw LevelError(fmt::format("{}/scenes.json: field 'scenes.{}': expected a plain file name",
                                     levelsDir_, sceneName));
    return levelsDir_ + "/" + f.get<std::string>();
}

LevelFiles::Staged LevelFiles::Stage(const std::string& sceneName) {
    return StageFile(ScenePath(sceneName), sceneName);
}

LevelFiles::Staged LevelFiles::StageFile(const std::string& path, const std::string& sceneName) {
    return StageJson(ReadJsonFile(path), path, sceneName);
}

// `doc` is taken by value and lives until the return, which the pointers in `entries` need. If
// anything throws, the half-built objects go with the staging scene, and no other scene has been
// touched.
LevelFiles::Staged LevelFiles::StageJson(Json doc, const std::string& path, const std::string& sceneName) {
    Staged staged;
    staged.scene = std::make_unique<Scene>(sceneName);
    // Set before the first object is created, so that nothing built here wakes before Activate has
    // moved it.
    staged.scene->SetLibrary(true);
    if (!doc.is_object()) throw LevelError(path + ": expected an object with \"objects\"");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "name")
            throw LevelError(fmt::format("{}: field '{}': unknown field", path, it.key()));
    if (!doc.contains("objects")) throw LevelError(path + ": field 'objects': missing");
    std::vector<Entry> entries;
    std::map<std::string, GameObject*> ids;
    BuildObjects(doc["objects"], nullptr, *staged.scene, entries, ids, staged.made, "objects", path);
    ReadContext ctx(*this, ids);
    ReadComponentFields(entries, ctx, path);
    return staged;
}

// Staged owns its scene through a unique_ptr, so callers must move it in. The objects change scene
// before they are woken, so their first hooks already run in `scene`; the emptied staging scene
// goes when this returns.
std::vector<GameObject*> LevelFiles::Activate(Staged staged, Scene& scene) {
    scene.TakeObjectsFrom(*staged.scene, staged.made);
    scene.Awaken(staged.made);
    return staged.made;
}

// The cache is filled only after a complete load, so a template that failed is read again on the
// next request, and one that succeeded keeps the same root object.
GameObject* LevelFiles::Template(const std::string& name) {
    if (auto it = templates_.find(name); it != templates_.end()) return it->second;
    if (!IsPlainName(name)) throw LevelError(fmt::format("template name '{}' is not a plain name", name));
    // Reading the fields of template A may load B, which may ask for A again. A is still in the
    // loading set then and not yet in the cache, so the cycle ends here with an error instead of
    // recursing on.
    if (loadingTemplates_.count(name)) throw LevelError(fmt::format("template '{}' contains itself", name));
    std::string path = levelsDir_ + "/templates/" + name + ".json";
    loadingTemplates_.insert(name);
    // Takes the name out of the loading set on every way out, exceptions included. Otherwise one
    // failed load would make later requests report that the template contains itself.
    struct Done {
        std::set<std::string>& s;
        std::string n;
        ~Done() { s.erase(n); }
    } done{loadingTemplates_, name};
    Json doc = ReadJsonFile(path);
    // A template file holds one object, not a list. Wrapping it in an array of one lets
    // BuildObjects read it like a scene's objects.
    Json list = Json::array();
    list.push_back(doc);
    std::vector<Entry> entries;
    std::map<std::string, GameObject*> ids;
    std::vector<GameObject*> made;
    try {
        BuildObjects(list, nullptr, *library_, entries, ids, made, "template", path);
        ReadContext ctx(*this, ids);
        ReadComponentFields(entries, ctx, path);
    } catch (...) {
        // The library is shared by all templates and outlives this call, so a half-built one has
        // to be taken out by hand. Templates that were fully loaded along the way stay cached.
        for (GameObject* o : made) library_->Destroy(o);
        library_->FlushDestroyed(0);
        throw;
    }
    library_->Awaken(made);  // a library wakes nothing; this only clears the build marks
    made.front()->templateName = name;
    templates_[name] = made.front();
    return made.front();
}

// Hands out a copy, so a caller may change the result without altering the cached record. A read
// that throws leaves nothing in the cache.
LevelFiles::Json LevelFiles::DataFile(const std::string& name) {
    if (!IsPlainName(name)) throw LevelError(fmt::format("data name '{}' is not a plain name", name));
    if (auto it = dataCache_.find(name); it != dataCache_.end()) return it->second;
    Json doc = ReadJsonFile(levelsDir_ + "/data/" + name + ".json");
    dataCache_[name] = doc;
    return doc;
}

// ---- Writing ----

namespace {
// Gives each object one id for the length of a write. Ids are remembered by object address, so a
// reference written before its target and the target itself get the same string.
class WriteContext final : public JsonWriteContext {
public:
    std::string IdOf(const GameObject& o) override {
        if (!o.id.empty()) return o.id;
        auto [it, isNew] = generated_.try_emplace(&o);
        if (!isNew) return it->second;
        std::string base = o.name.empty() ? "object" : o.name;
        for (char& c : base)
            if (c == ' ') c = '_';
        // Ids are only ever taken, so the first free number of a name never goes down: each name goes
        // on from where it stopped, and a horde of one name is written in one pass, not one per zombie.
        int& n = lastNumber_[base];
        // The first "Big Zombie" becomes "Big_Zombie". For the second, n is still 1 and that id is
        // used, so n goes to 2 and it becomes "Big_Zombie-2".
        auto numbered = [&](int k) { return k <= 1 ? base : base + "-" + std::to_string(k); };
        n = std::max(n, 1);
        std::string id = numbered(n);
        while (used_.count(id)) id = numbered(++n);
        used_.insert(id);
        it->second = id;
        return id;
    }
    // Has to be called before the first generated id, as IdOf avoids only the ids known at that
    // moment.
    void Reserve(const std::string& id) { used_.insert(id); }

private:
    std::unordered_map<const GameObject*, std::string> generated_;
    std::unordered_set<std::string> used_;
    std::unordered_map<std::string, int>
        lastNumber_;  // the last tried of each name: 1 the bare name, k name-k
};

// Walks the whole tree below `o`, since an id set on a deep child can clash with a generated one
// just as well.
void ReserveIds(const GameObject& o, WriteContext& ctx) {
    if (!o.id.empty()) ctx.Reserve(o.id);
    for (Transform* c : o.transform.children()) ReserveIds(c->gameObject(), ctx);
}
}  // namespace

// Values equal to an object's defaults are left out, as BuildObjects keeps the default of a
// missing field. Children are written by recursion through the same context, so ids and component
// defaults are shared by the whole tree.
LevelFiles::Json LevelFiles::WriteObject(const GameObject& o, JsonWriteContext& ctx) {
    // Only the outermost call finds `writing` null, so it alone sets the root and clears it again,
    // even if a writer throws. Nested calls leave it pointing at that root.
    struct Top {
        JsonWriteContext& ctx;
        bool isTop;
        ~Top() {
            if (isTop) ctx.writing = nullptr;
        }
    } top{ctx, ctx.writing == nullptr};
    if (top.isTop) ctx.writing = &o;
    Json j = Json::object();
    j["id"] = ctx.IdOf(o);
    j["name"] = o.name;
    if (o.tag() != "Untagged") j["tag"] = o.tag();
    if (o.layer() != 0) j["layer"] = o.layer();
    if (!o.activeSelf()) j["active"] = false;
    auto vec = [](vec3 v) { return Json::array({JsonNumber(v.x), JsonNumber(v.y), JsonNumber(v.z)}); };
    if (o.transform.localPosition() != vec3(0)) j["position"] = vec(o.transform.localPosition());
    if (Json r = RotationJson(o.transform.localRotation()); !r.is_null()) j["rotation"] = std::move(r);
    if (o.transform.localScale() != vec3(1)) j["scale"] = vec(o.transform.localScale());
    Json comps = Json::array();
    for (auto& c : o.components()) {
        if (o.isDestroyed()) break;
        Json cj = Json::object();
        cj["type"] = c->type().name;
        if (!c->enabled()) cj["enabled"] = false;
        if (c->type().writeFields) {
            // Only what differs from a fresh component: reading a missing field keeps the default, so the
            // file says the same thing in fewer lines.
            Json fields = Json::object();
            c->type().writeFields(*c, fields, ctx);
            // The defaults of a type are worked out once per context and reused for later
            // components of that type.
            auto [slot, isNew] = ctx.defaults.try_emplace(&c->type(), Json::object());
            // The fresh component is a temporary that lasts until the end of this statement, long
            // enough to be written out once as the yardstick.
            if (isNew) c->type().writeFields(*c->type().create(), slot->second, ctx);
            const Json& defaults = slot->second;
            for (auto it = fields.begin(); it != fields.end(); ++it)
                if (!defaults.contains(it.key()) || defaults[it.key()] != it.value())
                    cj[it.key()] = it.value();
        }
        comps.push_back(std::move(cj));
    }
    if (!comps.empty()) j["components"] = std::move(comps);
    Json children = Json::array();
    // A destroyed child is skipped together with everything below it.
    for (Transform* c : o.transform.children())
        if (!c->gameObject().isDestroyed()) children.push_back(WriteObject(c->gameObject(), ctx));
    if (!children.empty()) j["children"] = std::move(children);
    return j;
}

LevelFiles::Json LevelFiles::Write(const Scene& scene, bool includePersistent) const {
    WriteContext ctx;
    auto roots = scene.roots();
    // All roots are reserved before any is written. If an object named "Door" has no id and a
    // later one has the id "Door", the first is written as "Door-2" and the later one keeps its
    // own. Roots skipped below are reserved too.
    for (GameObject* r : roots) ReserveIds(*r, ctx);
    Json list = Json::array();
    for (GameObject* r : roots) {
        if (r->isDestroyed() || (r->persistent() && !includePersistent)) continue;
        list.push_back(WriteObject(*r, ctx));
    }
    Json doc = Json::object();
    doc["name"] = scene.name();
    doc["objects"] = std::move(list);
    return doc;
}

}  // namespace camp
