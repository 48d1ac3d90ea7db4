// What the platform knows about a kind of component: its name in level files, how to make one, and its
// field list (read from files, copied with templates, written back by the level tool).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include <nlohmann/json_fwd.hpp>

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

    // The registered type of T. Types not registered by name get one made on first use, named by the
    // compiler, so code-made components still work (they just cannot appear in level files).
    template <class T>
    static const ComponentType& Of();

    static const ComponentType* Find(const std::string& name);
    static const ComponentType* Find(std::type_index type);
    static const ComponentType& Add(ComponentType type);
};

}  // namespace camp

namespace camp {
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
