// What the platform knows about a kind of component: its name in level files, how to make one, and its
// field list (read from files, copied with templates, written back by the level tool).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/Component.h"

namespace camp {

class Component;
class JsonReadContext;
class JsonWriteContext;
class CopyContext;

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<void(Component&, const nlohmann::ordered_json&, JsonReadContext&)> readFields;
    std::function<void(const Component&, nlohmann::ordered_json&, JsonWriteContext&)> writeFields;
    std::function<void(const Component& from, Component& to)> copyFields;
    std::function<void(Component&, const CopyContext&)> remapRefs;
    // Operations without arguments that level data may bind by name (a button's click).
    std::map<std::string, std::function<void(Component&)>> operations;
    // Per-frame hooks (bits by FrameHook) this kind turned out not to have: learnt on the first call of
    // one, so the scene's passes skip the kind from then on.
    mutable std::uint8_t lacksHooks = 0;
    // For a type with one live instance (a static `instance`): that instance, or null. A manager that
    // survives scene reloads removes the copy each reload brings, and bindings to the copy reach it here.
    std::function<Component*()> liveInstance;
    // The answers of IsA so far, by the address of KindKey<T>; a kind is asked about a handful of types.
    mutable std::vector<std::pair<const void*, bool>> isA_;

    // The registered type of T. Types not registered by name get one made on first use, named by the
    // compiler, so code-made components still work (they just cannot appear in level files).
    template <class T>
    static const ComponentType& Of();

    // Whether this kind is T or derives from it, told by `instance` (one of this kind) on the first ask
    // for T and kept: a type check in a frame's loop costs a short look-up instead of a dynamic_cast.
    template <class T>
    bool IsA(const Component& instance) const;

    static const ComponentType* Find(const std::string& name);
    static const ComponentType* Find(std::type_index type);
    static const ComponentType& Add(ComponentType type);
};

}  // namespace camp

namespace camp {
namespace detail {
template <class T>
inline constexpr char KindKey = 0;  // its address stands for T
}  // namespace detail

template <class T>
bool ComponentType::IsA(const Component& instance) const {
    using Plain = std::remove_cv_t<T>;
    if constexpr (std::is_base_of_v<Plain, Component>) {
        return true;  // Component itself
    } else {
        const void* key = &detail::KindKey<Plain>;
        for (const auto& [k, is] : isA_)
            if (k == key) return is;
        const bool is = dynamic_cast<const Plain*>(&instance) != nullptr;
        isA_.emplace_back(key, is);
        return is;
    }
}

// The component as a T, or null when it is none (or null itself): a dynamic_cast answered from its kind.
template <class T>
T* ComponentAs(Component* c) {
    if (!c || !c->type().IsA<T>(*c)) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(c);
    else
        return dynamic_cast<T*>(c);  // an interface beside Component: only a dynamic_cast crosses over
}
template <class T>
const T* ComponentAs(const Component* c) {
    return ComponentAs<const T>(const_cast<Component*>(c));
}

template <class T>
const ComponentType& ComponentType::Of() {
    static const ComponentType* cached = nullptr;
    if (cached) return *cached;
    if (const ComponentType* found = Find(std::type_index(typeid(T)))) return *(cached = found);
    ComponentType t;
    t.name = typeid(T).name();
    t.type = typeid(T);
    t.create = [] { return std::unique_ptr<Component>(new T()); };
    return *(cached = &Add(std::move(t)));
}
}  // namespace camp
