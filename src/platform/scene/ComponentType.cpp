/*
 * Keeps one ComponentType per C++ type, findable by type or by name. byType owns the entries and
 * byName only points into them.
 */
#include "platform/scene/ComponentType.h"

#include <map>
#include <memory>

namespace camp {

namespace {
struct Registry {
    std::map<std::string, ComponentType*> byName;
    std::map<std::type_index, std::unique_ptr<ComponentType>> byType;
};
// Built on first use, so types can register during static initialisation whatever the order.
Registry& TheRegistry() {
    static Registry r;
    return r;
}
}  // namespace

const ComponentType* ComponentType::Find(const std::string& name) {
    auto& r = TheRegistry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

// Null when the type has not been added.
const ComponentType* ComponentType::Find(std::type_index type) {
    auto& r = TheRegistry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second.get();
}

const ComponentType& ComponentType::Add(ComponentType type) {
    auto& r = TheRegistry();
    auto& slot = r.byType[type.type];
    if (slot) {
        // Registered again (or first made on use): update in place so cached pointers stay good.
        r.byName.erase(slot->name);
        *slot = std::move(type);
    } else {
        slot = std::make_unique<ComponentType>(std::move(type));
    }
    // Uses the slot's name, because `type` has been moved from by now.
    r.byName[slot->name] = slot.get();
    return *slot;
}

}  // namespace camp
