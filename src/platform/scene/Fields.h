// The one field list of a component or data record. Level files, templates, copies, the level tool and
// the save file all walk it, so a field is named once, where it is declared:
//
//     static void Describe(Fields<HealArea>& f) { f("isTriggered", &HealArea::isTriggered); }
//
// Codec<M> says how one field type reads and writes; it is specialised below for the types the game uses.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <cxxabi.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "platform/io/XmlText.h"
#include "platform/math/Math.h"
#include "platform/scene/ComponentType.h"
#include "platform/scene/GameObject.h"

namespace camp {

using Json = nlohmann::ordered_json;

// A field that could not be read: `what()` names the field path, e.g. "activeSave.playerSaveData.currency".
class FieldError : public std::runtime_error {
public:
    explicit FieldError(const std::string& message, std::string path = {})
        : std::runtime_error(message), path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    FieldError Within(const std::string& outer) const {
        if (path_.empty()) return FieldError(what(), outer);
        return FieldError(what(), outer + (path_[0] == '[' ? "" : ".") + path_);  // "squad[1]"
    }

private:
    std::string path_;
};

// A shared, read-only data record authored in a file of its own under levels/data/ (zombie archetypes,
// objectives). Written back by name.
template <class R>
struct Asset {
    std::shared_ptr<const R> record;
    std::string name;
    const R* operator->() const { return record.get(); }
    const R& operator*() const { return *record; }
    explicit operator bool() const { return record != nullptr; }
    const R* get() const { return record.get(); }
};

// Resolves what a level file names by id or by name while it is read.
class JsonReadContext {
public:
    virtual ~JsonReadContext() = default;
    virtual GameObject* ResolveObject(const std::string& id) = 0;      // throws FieldError if unknown
    virtual GameObject* ResolveTemplate(const std::string& name) = 0;  // "template:NAME"
    virtual Json LoadDataFile(const std::string& name) = 0;            // "data:NAME"
    // Told before a data file is read, with the kind of record it is read as ("ZombieData").
    virtual void ReadingDataAs(const std::string& name, const std::string& kind) {
        (void)name;
        (void)kind;
    }
    // Shared records are loaded once per type and name.
    template <class R>
    std::shared_ptr<const R> LoadAsset(const std::string& name);
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const void>> assetCache;
};

class JsonWriteContext {
public:
    virtual ~JsonWriteContext() = default;
    virtual std::string IdOf(const GameObject& object) = 0;
    // The fields of a fresh component of each type, worked out once per write.
    std::map<const ComponentType*, Json> defaults;
    // The top object of the tree being written. A template written back refers to its own root by id:
    // named as "template:NAME" it would contain itself.
    const GameObject* writing = nullptr;
};

// Old → new, for the objects and components of a copied tree.
class CopyContext {
public:
    std::map<const GameObject*, GameObject*> objects;
    std::map<const Component*, Component*> components;
};

template <class M, class Enable = void>
struct Codec;

// The name of a record type for messages: its own TypeName where it has one, else its C++ name.
template <class R>
std::string KindOf() {
    if constexpr (requires { R::TypeName; }) {
        return R::TypeName;
    } else {
        int status = 0;
        char* plain = abi::__cxa_demangle(typeid(R).name(), nullptr, nullptr, &status);
        std::string name = status == 0 && plain ? plain : typeid(R).name();
        std::free(plain);
        if (name.rfind("camp::", 0) == 0) name = name.substr(6);
        return name;
    }
}

// A data record is any type with `static void Describe(Fields<T>&)`.
template <class T>
class Fields;
template <class T>
concept Record = requires(Fields<T>& f) {
    T::Describe(f);
};

// Fields of an XML document whose values could not be used: each keeps the value it had (its record's
// default) and is told here, path first ("playerUpgradesData.pistolMagazine"), so that the rest loads.
using XmlSkipped = std::vector<FieldError>;

// A plain value read from an element's text; it throws FieldError when the text does not fit.
template <class M>
concept XmlReadable = requires(M& m, const pugi::xml_node& e) {
    Codec<M>::ReadXml(m, e);
};
// A record or a list: it reads its parts one by one and tells those that did not fit in `skipped`.
template <class M>
concept XmlComposite = requires(M& m, const pugi::xml_node& e, XmlSkipped& skipped) {
    Codec<M>::ReadXml(m, e, skipped);
};

// The text of an element for a message, cut short: a save file is outside data and may hold anything.
inline std::string ShownText(const pugi::xml_node& e) {
    std::string t = e.text().get();
    return t.size() > 40 ? t.substr(0, 40) + "..." : t;
}

// What a field accepts beyond its type. A number has a range (a list of numbers: each entry); a float
// with a rule is also finite. A list may be required to hold something, its entries to index another
// list field of the same record, and a 2-vector (minimum, maximum) to be in order. A level file holding
// a value outside its rule is refused; a save file's value outside it falls back on the new game's.
struct FieldRule {
    double least = -std::numeric_limits<double>::infinity();
    double most = std::numeric_limits<double>::infinity();
    bool aboveLeast = false;          // `least` itself is outside: a rate or a health must be above 0
    bool finite = false;              // NaN and the infinities are no usable value
    bool notEmpty = false;            // a list with no entry is no usable value
    bool ordered = false;             // a (minimum, maximum) pair with the minimum above the maximum is not
    const char* indexInto = nullptr;  // each entry is an index into the list field of this name

    bool Checks() const { return finite || notEmpty || ordered || indexInto; }
    static constexpr FieldRule Any() { return {}; }
    static constexpr FieldRule Finite() {
        return Between(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
    }
    static constexpr FieldRule Between(double least, double most) {
        FieldRule r;
        r.least = least;
        r.most = most;
        r.finite = true;
        return r;
    }
    static constexpr FieldRule AtLeast(double least) {
        return Between(least, std::numeric_limits<double>::infinity());
    }
    static constexpr FieldRule Above(double least) {
        FieldRule r = AtLeast(least);
        r.aboveLeast = true;
        return r;
    }
    static constexpr FieldRule NotEmpty() {
        FieldRule r;
        r.notEmpty = true;
        return r;
    }
    // A (minimum, maximum) pair of finite values, in order.
    static constexpr FieldRule Span() {
        FieldRule r = Finite();
        r.ordered = true;
        return r;
    }
    // A list of indices into the list field `list`, holding at least one.
    static constexpr FieldRule IndicesInto(const char* list) {
        FieldRule r = NotEmpty();
        r.indexInto = list;
        return r;
    }

    // A number in a message: whole numbers without a point, others in their shortest form.
    static std::string Shown(double v) {
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
            return std::to_string(static_cast<long long>(v));
        return xmltext::Double(v);
    }
    // The range in words, for messages: "0 to 10000", "at least 0", "above 0".
    std::string RangeText(double mostOverride = std::numeric_limits<double>::quiet_NaN()) const {
        const double top = std::isnan(mostOverride) ? most : mostOverride;
        const bool low = std::isfinite(least), high = std::isfinite(top);
        if (low && high)
            return (aboveLeast ? std::string("above ") + Shown(least) + ", up to " : Shown(least) + " to ") +
                   Shown(top);
        if (low) return std::string(aboveLeast ? "above " : "at least ") + Shown(least);
        if (high) return std::string("at most ") + Shown(top);
        return "a finite number";
    }
    // Whether one number fits; `count` narrows the range to the indices of a list of that many entries.
    template <class N>
    bool Fits(N v, std::optional<std::size_t> count = std::nullopt) const {
        const double d = static_cast<double>(v);
        if constexpr (std::is_floating_point_v<N>)
            if ((finite || std::isfinite(least) || std::isfinite(most)) && !std::isfinite(v)) return false;
        if (aboveLeast ? !(d > least) : !(d >= least)) return false;
        if (!(d <= most)) return false;
        if (count && !(d >= 0 && d < static_cast<double>(*count))) return false;
        return true;
    }
};

// Why a value breaks its field's rule, or nothing when it keeps it. `countOf` gives the length of the list
// that the entries index, when the rule says they do. The error's path is inside the field ("[2]").
template <class M>
std::optional<FieldError> RuleBreach(const FieldRule& rule, const M& v,
                                     std::optional<std::size_t> countOf = std::nullopt) {
    auto number = [](auto x) {
        if constexpr (std::is_same_v<decltype(x), float>)
            return xmltext::Float(x);
        else if constexpr (std::is_floating_point_v<decltype(x)>)
            return xmltext::Double(x);
        else
            return std::to_string(x);
    };
    if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
        if (!rule.Fits(v)) return FieldError(number(v) + " is out of range (" + rule.RangeText() + ")");
    } else if constexpr (std::is_same_v<M, glm::vec2>) {
        for (int i = 0; i < 2; ++i)
            if (!rule.Fits(v[i]))
                return FieldError(number(v[i]) + " is out of range (" + rule.RangeText() + ")",
                                  i == 0 ? "[0]" : "[1]");
        if (rule.ordered && v[0] > v[1])
            return FieldError(std::string("[") + number(v[0]) + ", " + number(v[1]) +
                              "] is no range: its minimum is above its maximum");
    } else if constexpr (requires(const M& m) {
                             typename M::value_type;
                             m.size();
                             m.begin();
                         } &&
                         !std::is_same_v<M, std::string>) {
        if (rule.notEmpty && v.empty()) return FieldError("an empty list; it needs at least one entry");
        using E = typename M::value_type;
        if constexpr (std::is_arithmetic_v<E> && !std::is_same_v<E, bool>) {
            std::size_t i = 0;
            for (const E& e : v) {
                if (!rule.Fits(e, countOf)) {
                    std::string range = rule.RangeText();
                    if (countOf)
                        range = *countOf == 0 ? std::string("no entry of ") + rule.indexInto + " to index"
                                              : FieldRule::AtLeast(0).RangeText(*countOf - 1.0) +
                                                    ": an index into " + rule.indexInto;
                    return FieldError(number(e) + " is out of range (" + range + ")",
                                      std::string("[") + std::to_string(i) + "]");
                }
                ++i;
            }
        }
    }
    return std::nullopt;
}

template <class M>
void ReadXmlValue(M& m, const pugi::xml_node& e, XmlSkipped& skipped, const M* fallback = nullptr) {
    if constexpr (XmlComposite<M>) {
        Codec<M>::ReadXml(m, e, skipped, fallback);
    } else {
        try {
            Codec<M>::ReadXml(m, e);
        } catch (const FieldError& error) {
            skipped.push_back(error);
            if (fallback) m = *fallback;
        }
    }
}
template <class M>
concept XmlWritable = requires(const M& m, const std::string& n, pugi::xml_node& p) {
    Codec<M>::WriteXml(m, n, p);
};

template <class T>
struct FieldBase {
    std::string name;
    virtual ~FieldBase() = default;
    virtual void ReadJson(T& obj, const Json& value, JsonReadContext& ctx) const = 0;
    virtual void WriteJson(const T& obj, Json& out, JsonWriteContext& ctx) const = 0;
    virtual void Copy(const T& from, T& to) const = 0;
    virtual void Remap(T& obj, const CopyContext& ctx) const = 0;
    virtual bool HasXml() const = 0;
    // `fallback`, when given, is the record whose value a field takes when its own does not fit.
    virtual void ReadXml(T& obj, const pugi::xml_node& element, XmlSkipped& skipped,
                         const T* fallback = nullptr) const = 0;
    virtual void WriteXml(const T& obj, pugi::xml_node& parent) const = 0;
    // Throws FieldError, its path inside the field, when the value breaks the field's rule.
    virtual void Check(const T& obj) const = 0;
    // The number of entries, for a list field.
    virtual std::optional<std::size_t> Count(const T& obj) const = 0;
};

template <class T, class M>
struct FieldImpl final : FieldBase<T> {
    M T::*member;
    FieldRule rule;
    void ReadJson(T& obj, const Json& value, JsonReadContext& ctx) const override {
        try {
            Codec<M>::Read(obj.*member, value, ctx);
        } catch (const FieldError& e) {
            throw e.Within(this->name);
        } catch (const nlohmann::json::exception& e) {
            throw FieldError(e.what(), this->name);
        }
    }
    void WriteJson(const T& obj, Json& out, JsonWriteContext& ctx) const override {
        out[this->name] = Codec<M>::Write(obj.*member, ctx);
    }
    void Copy(const T& from, T& to) const override { to.*member = from.*member; }
    void Remap(T& obj, const CopyContext& ctx) const override { Codec<M>::Remap(obj.*member, ctx); }
    bool HasXml() const override { return XmlReadable<M> || XmlComposite<M>; }
    void ReadXml(T& obj, const pugi::xml_node& element, XmlSkipped& skipped,
                 const T* fallback) const override {
        if constexpr (XmlReadable<M> || XmlComposite<M>) {
            const std::size_t before = skipped.size();
            const M* fallbackValue = fallback ? &(fallback->*member) : nullptr;
            if constexpr (XmlReadable<M>) {
                M read = obj.*member;
                ReadXmlValue(read, element, skipped, fallbackValue);
                if (skipped.size() == before && rule.Checks()) {
                    if (std::optional<FieldError> breach = RuleBreach(rule, read)) {
                        skipped.push_back(FieldError(std::string("'") + ShownText(element) +
                                                     "' is out of range (" + rule.RangeText() + ")"));
                        if (fallbackValue)
                            read = *fallbackValue;
                        else
                            read = obj.*member;
                    }
                }
                obj.*member = read;
            } else {
                ReadXmlValue(obj.*member, element, skipped, fallbackValue);
            }
            for (std::size_t i = before; i < skipped.size(); ++i) skipped[i] = skipped[i].Within(this->name);
        }
    }
    void WriteXml(const T& obj, pugi::xml_node& parent) const override {
        if constexpr (XmlWritable<M>) Codec<M>::WriteXml(obj.*member, this->name, parent);
    }
    void Check(const T& obj) const override {
        if (!rule.Checks()) return;
        std::optional<std::size_t> count;
        if (rule.indexInto) {
            const FieldBase<T>* list = Fields<T>::Of().Find(rule.indexInto);
            count = list ? list->Count(obj) : std::nullopt;
        }
        if (std::optional<FieldError> breach = RuleBreach(rule, obj.*member, count)) throw *breach;
    }
    std::optional<std::size_t> Count(const T& obj) const override {
        if constexpr (requires(const M& m) { m.size(); } && !std::is_same_v<M, std::string>)
            return (obj.*member).size();
        else
            return std::nullopt;
    }
};

template <class T>
class Fields {
public:
    template <class M>
    Fields& operator()(const char* name, M T::*member, FieldRule rule = FieldRule::Any()) {
        auto f = std::make_unique<FieldImpl<T, M>>();
        f->name = name;
        f->member = member;
        f->rule = rule;
        list_.push_back(std::move(f));
        return *this;
    }
    const std::vector<std::unique_ptr<FieldBase<T>>>& list() const { return list_; }
    const FieldBase<T>* Find(std::string_view name) const {
        for (auto& f : list_)
            if (f->name == name) return f.get();
        return nullptr;
    }

    // The field list of T, built once.
    static const Fields& Of() {
        static const Fields fields = [] {
            Fields f;
            T::Describe(f);
            return f;
        }();
        return fields;
    }

    // Reads every field present in `object`; keys it does not declare are an error, so typos surface.
    static void ReadJson(T& obj, const Json& object, JsonReadContext& ctx,
                         std::initializer_list<std::string_view> reserved = {}) {
        if (!object.is_object()) throw FieldError("expected an object");
        const Fields& fs = Of();
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool skip = false;
            for (auto r : reserved) skip = skip || it.key() == r;
            if (skip) continue;
            const FieldBase<T>* f = fs.Find(it.key());
            if (!f) throw FieldError("unknown field", it.key());
            f->ReadJson(obj, it.value(), ctx);
        }
        // Once all are read, so that a field may be held to another: what the file says must fit.
        for (auto it = object.begin(); it != object.end(); ++it) {
            const FieldBase<T>* f = fs.Find(it.key());
            if (!f) continue;
            try {
                f->Check(obj);
            } catch (const FieldError& e) {
                throw e.Within(f->name);
            }
        }
    }
    static void WriteJson(const T& obj, Json& out, JsonWriteContext& ctx) {
        for (auto& f : Of().list_) f->WriteJson(obj, out, ctx);
    }
    static void Copy(const T& from, T& to) {
        for (auto& f : Of().list_) f->Copy(from, to);
    }
    static void Remap(T& obj, const CopyContext& ctx) {
        for (auto& f : Of().list_) f->Remap(obj, ctx);
    }

private:
    std::vector<std::unique_ptr<FieldBase<T>>> list_;
};

// ---- Codecs ----

// A float as the shortest decimal that reads back to it (0.9, not 0.8999999761581421), so written
// level files stay readable; doubles as they are.
inline Json JsonNumber(float v) {
    double d = 0;
    if (!std::isfinite(v) || !xmltext::ParseDouble(xmltext::Float(v), d)) return static_cast<double>(v);
    return d == 0 ? 0.0 : d;  // no "-0.0"
}
inline Json JsonNumber(double v) {
    return v;
}

// Numbers of a level file, held to the type that keeps them: a whole number must fit it (4294967298 is no
// int) and a real must stay finite once converted (1e39 is no float).
template <class I, class J>
I JsonWhole(const J& j, const std::string& expected = "expected a whole number") {
    if (!j.is_number_integer()) throw FieldError(expected);
    const bool fits = j.is_number_unsigned() ? std::in_range<I>(j.template get<std::uint64_t>())
                                             : std::in_range<I>(j.template get<std::int64_t>());
    if (!fits)
        throw FieldError(j.dump() + " is out of range (" + std::to_string(std::numeric_limits<I>::min()) +
                         " to " + std::to_string(std::numeric_limits<I>::max()) + ")");
    return j.template get<I>();
}
template <class F, class J>
F JsonReal(const J& j, const std::string& expected = "expected a number") {
    if (!j.is_number()) throw FieldError(expected);
    F v = j.template get<F>();
    if (!std::isfinite(v)) throw FieldError(j.dump() + " is out of range for this field");
    return v;
}

template <class M>
struct CodecNoRefs {
    static void Remap(M&, const CopyContext&) {}
};

template <>
struct Codec<bool> : CodecNoRefs<bool> {
    static void Read(bool& v, const Json& j, JsonReadContext&) {
        if (!j.is_boolean()) throw FieldError("expected true or false");
        v = j.get<bool>();
    }
    static Json Write(const bool& v, JsonWriteContext&) { return v; }
    static void ReadXml(bool& v, const pugi::xml_node& e) {
        if (!xmltext::ParseBool(e.text().get(), v))
            throw FieldError("'" + ShownText(e) + "' is not true, false, 1 or 0");
    }
    static void WriteXml(const bool& v, const std::string& name, pugi::xml_node& p) {
        p.append_child(name.c_str()).text().set(v ? "true" : "false");
    }
};

template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> : CodecNoRefs<I> {
    static void Read(I& v, const Json& j, JsonReadContext&) { v = JsonWhole<I>(j); }
    static Json Write(const I& v, JsonWriteContext&) { return v; }
    static void ReadXml(I& v, const pugi::xml_node& e) {
        long long x;
        if (!xmltext::ParseInt(e.text().get(), x) || !std::in_range<I>(x))
            throw FieldError("'" + ShownText(e) + "' is not a whole number from " +
                             std::to_string(std::numeric_limits<I>::min()) + " to " +
                             std::to_string(std::numeric_limits<I>::max()));
        v = static_cast<I>(x);
    }
    static void WriteXml(const I& v, const std::string& name, pugi::xml_node& p) {
        p.append_child(name.c_str()).text().set(std::to_string(v).c_str());
    }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> : CodecNoRefs<E> {
    using U = std::underlying_type_t<E>;
    static void Read(E& v, const Json& j, JsonReadContext&) { v = static_cast<E>(JsonWhole<U>(j)); }
    static Json Write(const E& v, JsonWriteContext&) { return static_cast<U>(v); }
};

template <class F>
struct Codec<F, std::enable_if_t<std::is_floating_point_v<F>>> : CodecNoRefs<F> {
    static void Read(F& v, const Json& j, JsonReadContext&) { v = JsonReal<F>(j); }
    static Json Write(const F& v, JsonWriteContext&) { return JsonNumber(v); }
    static void ReadXml(F& v, const pugi::xml_node& e) {
        bool ok;
        if constexpr (std::is_same_v<F, float>) {
            ok = xmltext::ParseFloat(e.text().get(), v);
        } else {
            ok = xmltext::ParseDouble(e.text().get(), v);
        }
        if (!ok) throw FieldError("'" + ShownText(e) + "' is not a number");
    }
    static void WriteXml(const F& v, const std::string& name, pugi::xml_node& p) {
        std::string s;
        if constexpr (std::is_same_v<F, float>) {
            s = xmltext::Float(v);
        } else {
            s = xmltext::Double(v);
        }
        p.append_child(name.c_str()).text().set(s.c_str());
    }
};

template <>
struct Codec<std::string> : CodecNoRefs<std::string> {
    static void Read(std::string& v, const Json& j, JsonReadContext&) {
        if (!j.is_string()) throw FieldError("expected a string");
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v, JsonWriteContext&) { return v; }
    static void ReadXml(std::string& v, const pugi::xml_node& e) { v = e.text().get(); }
    static void WriteXml(const std::string& v, const std::string& name, pugi::xml_node& p) {
        p.append_child(name.c_str()).text().set(v.c_str());
    }
};

template <int N>
struct VecCodec {
    using V = glm::vec<N, float, glm::defaultp>;
    static void Read(V& v, const Json& j, JsonReadContext&) {
        if (!j.is_array() || j.size() != N)
            throw FieldError("expected an array of " + std::to_string(N) + " numbers");
        for (int i = 0; i < N; ++i)
            v[i] = JsonReal<float>(j[i], "expected an array of " + std::to_string(N) + " numbers");
    }
    static Json Write(const V& v, JsonWriteContext&) {
        Json a = Json::array();
        for (int i = 0; i < N; ++i) a.push_back(JsonNumber(v[i]));
        return a;
    }
    static void Remap(V&, const CopyContext&) {}
};
template <>
struct Codec<glm::vec2> : VecCodec<2> {};
template <>
struct Codec<glm::vec3> : VecCodec<3> {};
template <>
struct Codec<glm::vec4> : VecCodec<4> {};

// Rotations are authored as Euler angles in degrees.
template <>
struct Codec<glm::quat> : CodecNoRefs<glm::quat> {
    static void Read(glm::quat& q, const Json& j, JsonReadContext& ctx) {
        glm::vec3 e;
        Codec<glm::vec3>::Read(e, j, ctx);
        q = math::FromEuler(e);
    }
    static Json Write(const glm::quat& q, JsonWriteContext& ctx) {
        return Codec<glm::vec3>::Write(math::ToEuler(q), ctx);
    }
};

// References: an object id of the same file, "template:NAME", or null. A component reference names the
// object that carries the component.
template <class T>
struct Codec<Ref<T>> {
    static void Read(Ref<T>& r, const Json& j, JsonReadContext& ctx) {
        if (j.is_null()) {
            r = nullptr;
            return;
        }
        if (!j.is_string()) throw FieldError("expected an object id, \"template:NAME\" or null");
        std::string s = j.get<std::string>();
        GameObject* o =
            s.rfind("template:", 0) == 0 ? ctx.ResolveTemplate(s.substr(9)) : ctx.ResolveObject(s);
        if constexpr (std::is_same_v<T, GameObject>) {
            r = o;
        } else {
            T* c = o->GetComponent<T>();
            if (!c) throw FieldError("object '" + s + "' has no " + ComponentType::Of<T>().name);
            r = c;
        }
    }
    static Json Write(const Ref<T>& r, JsonWriteContext& ctx) {
        T* t = r.Get();
        if (!t) return nullptr;
        GameObject* o;
        if constexpr (std::is_same_v<T, GameObject>) {
            o = t;
        } else {
            o = &t->gameObject();
        }
        if (!o->templateName.empty() && o != ctx.writing) return "template:" + o->templateName;
        return ctx.IdOf(*o);
    }
    static void Remap(Ref<T>& r, const CopyContext& ctx) {
        T* t = r.Get();
        if (!t) return;
        if constexpr (std::is_same_v<T, GameObject>) {
            if (auto it = ctx.objects.find(t); it != ctx.objects.end()) r = it->second;
        } else {
            if (auto it = ctx.components.find(t); it != ctx.components.end()) r = static_cast<T*>(it->second);
        }
    }
};

template <class R>
struct Codec<Asset<R>> : CodecNoRefs<Asset<R>> {
    static void Read(Asset<R>& a, const Json& j, JsonReadContext& ctx) {
        if (j.is_null()) {
            a = {};
            return;
        }
        if (!j.is_string() || j.get<std::string>().rfind("data:", 0) != 0)
            throw FieldError("expected \"data:NAME\" or null");
        a.name = j.get<std::string>().substr(5);
        a.record = ctx.LoadAsset<R>(a.name);
    }
    static Json Write(const Asset<R>& a, JsonWriteContext&) {
        if (!a.record) return nullptr;
        return "data:" + a.name;
    }
};

// A record inline, or "data:NAME" to read it from levels/data/NAME.json.
template <Record R>
struct Codec<R> {
    static void Read(R& v, const Json& j, JsonReadContext& ctx) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            if (s.rfind("data:", 0) != 0) throw FieldError("expected an object or \"data:NAME\"");
            ctx.ReadingDataAs(s.substr(5), KindOf<R>());
            Fields<R>::ReadJson(v, ctx.LoadDataFile(s.substr(5)), ctx);
            return;
        }
        Fields<R>::ReadJson(v, j, ctx);
    }
    static Json Write(const R& v, JsonWriteContext& ctx) {
        Json o = Json::object();
        Fields<R>::WriteJson(v, o, ctx);
        return o;
    }
    static void Remap(R& v, const CopyContext& ctx) { Fields<R>::Remap(v, ctx); }
    // XML: an element named after the field, with one child element per field in declaration order.
    static void ReadXmlChildren(R& v, const pugi::xml_node& e, XmlSkipped& skipped,
                                const R* fallback = nullptr) {
        const Fields<R>& fs = Fields<R>::Of();
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            const FieldBase<R>* f = fs.Find(c.name());
            if (f && f->HasXml()) f->ReadXml(v, c, skipped, fallback);  // unknown elements are skipped
        }
    }
    static void WriteXmlChildren(const R& v, pugi::xml_node& e) {
        for (auto& f : Fields<R>::Of().list()) f->WriteXml(v, e);
    }
    static void ReadXml(R& v, const pugi::xml_node& e, XmlSkipped& skipped, const R* fallback = nullptr) {
        ReadXmlChildren(v, e, skipped, fallback);
    }
    static void WriteXml(const R& v, const std::string& name, pugi::xml_node& p) {
        pugi::xml_node e = p.append_child(name.c_str());
        WriteXmlChildren(v, e);
    }
};

// Optional values: null in JSON, left out in XML.
template <class M>
struct Codec<std::optional<M>> {
    static void Read(std::optional<M>& v, const Json& j, JsonReadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        M m{};
        Codec<M>::Read(m, j, ctx);
        v = std::move(m);
    }
    static Json Write(const std::optional<M>& v, JsonWriteContext& ctx) {
        if (!v) return nullptr;
        return Codec<M>::Write(*v, ctx);
    }
    static void Remap(std::optional<M>& v, const CopyContext& ctx) {
        if (v) Codec<M>::Remap(*v, ctx);
    }
    // A value that does not fit leaves the field as it was (missing), as if its element were not there.
    static void ReadXml(std::optional<M>& v, const pugi::xml_node& e, XmlSkipped& skipped,
                        const std::optional<M>* fallback = nullptr) requires XmlReadable<M> ||
        XmlComposite<M> {
        M m{};
        const std::size_t before = skipped.size();
        ReadXmlValue(m, e, skipped, fallback && *fallback ? &**fallback : nullptr);
        if constexpr (XmlReadable<M>)
            if (skipped.size() != before && !(fallback && *fallback)) return;
        v = std::move(m);
    }
    static void WriteXml(const std::optional<M>& v, const std::string& name, pugi::xml_node& p) requires
        requires(const M& m, pugi::xml_node& n) {
        Codec<M>::WriteXml(m, name, n);
    }
    {
        if (v) Codec<M>::WriteXml(*v, name, p);
    }
};

// The XML element name of a record inside a list: its type name.
template <class R>
concept NamedRecord = Record<R> && requires {
    R::TypeName;
};

// A list inline, or "data:NAME" to read it from levels/data/NAME.json (a file holding the array).
template <class M>
struct Codec<std::vector<M>> {
    static void Read(std::vector<M>& v, const Json& j, JsonReadContext& ctx) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            if (s.rfind("data:", 0) != 0) throw FieldError("expected an array or \"data:NAME\"");
            try {
                ctx.ReadingDataAs(s.substr(5), "list of " + KindOf<M>());
                Json list = ctx.LoadDataFile(s.substr(5));
                if (!list.is_array()) throw FieldError("expected the data file to hold an array");
                Read(v, list, ctx);
            } catch (const FieldError& e) {
                throw e.Within(s);
            }
            return;
        }
        if (!j.is_array()) throw FieldError("expected an array");
        std::vector<M> out;
        out.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            M m{};
            try {
                Codec<M>::Read(m, j[i], ctx);
            } catch (const FieldError& e) {
                throw e.Within(std::string("[") + std::to_string(i) + "]");
            }
            out.push_back(std::move(m));
        }
        v = std::move(out);
    }
    static Json Write(const std::vector<M>& v, JsonWriteContext& ctx) {
        Json a = Json::array();
        for (const M& m : v) a.push_back(Codec<M>::Write(m, ctx));
        return a;
    }
    static void Remap(std::vector<M>& v, const CopyContext& ctx) {
        for (M& m : v) Codec<M>::Remap(m, ctx);
    }
    // Entry i falls back on entry i of `fallback`, where it has one.
    static void ReadXml(std::vector<M>& v, const pugi::xml_node& e, XmlSkipped& skipped,
                        const std::vector<M>* fallback = nullptr) requires NamedRecord<M> {
        v.clear();
        for (pugi::xml_node c = e.child(M::TypeName); c; c = c.next_sibling(M::TypeName)) {
            M m{};
            const std::size_t before = skipped.size();
            Codec<M>::ReadXmlChildren(
                m, c, skipped, fallback && v.size() < fallback->size() ? &(*fallback)[v.size()] : nullptr);
            for (std::size_t i = before; i < skipped.size(); ++i)
                skipped[i] = skipped[i].Within("[" + std::to_string(v.size()) + "]");
            v.push_back(std::move(m));
        }
    }
    static void WriteXml(const std::vector<M>& v, const std::string& name,
                         pugi::xml_node& p) requires NamedRecord<M> {
        pugi::xml_node e = p.append_child(name.c_str());
        for (const M& m : v) {
            pugi::xml_node c = e.append_child(M::TypeName);
            Codec<M>::WriteXmlChildren(m, c);
        }
    }
};

template <class R>
std::shared_ptr<const R> JsonReadContext::LoadAsset(const std::string& name) {
    auto key = std::make_pair(std::string(typeid(R).name()), name);
    if (auto it = assetCache.find(key); it != assetCache.end())
        return std::static_pointer_cast<const R>(it->second);
    auto rec = std::make_shared<R>();
    try {
        ReadingDataAs(name, KindOf<R>());
        Fields<R>::ReadJson(*rec, LoadDataFile(name), *this);
    } catch (const FieldError& e) {
        throw e.Within("data:" + name);
    }
    assetCache[key] = rec;
    return rec;
}

// The operations of T that level data may bind by name: `static void Operations(Operations<T>& o)`.
template <class T>
struct Operations {
    ComponentType& type;
    Operations& operator()(const char* name, void (T::*op)()) {
        type.operations[name] = [op](Component& c) { (static_cast<T&>(c).*op)(); };
        return *this;
    }
};

// Registers T under `name` for level files, with the field list of T::Describe (if it has one) and the
// bindable operations of T::Operations (if it has them).
template <class T>
const ComponentType& RegisterComponent(const std::string& name) {
    ComponentType t;
    t.name = name;
    t.type = typeid(T);
    t.create = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (Record<T>) {
        t.readFields = [](Component& c, const Json& j, JsonReadContext& ctx) {
            Fields<T>::ReadJson(static_cast<T&>(c), j, ctx, {"type", "enabled"});
        };
        t.writeFields = [](const Component& c, Json& j, JsonWriteContext& ctx) {
            Fields<T>::WriteJson(static_cast<const T&>(c), j, ctx);
        };
        t.copyFields = [](const Component& from, Component& to) {
            Fields<T>::Copy(static_cast<const T&>(from), static_cast<T&>(to));
        };
        t.remapRefs = [](Component& c, const CopyContext& ctx) { Fields<T>::Remap(static_cast<T&>(c), ctx); };
    }
    if constexpr (requires(Operations<T> & o) { T::Operations(o); }) {
        Operations<T> ops{t};
        T::Operations(ops);
    }
    if constexpr (requires {
                      { T::instance } -> std::convertible_to<T*>;
                  })
        t.liveInstance = [] { return static_cast<Component*>(T::instance); };
    return ComponentType::Add(std::move(t));
}

}  // namespace camp
