#include "platform/ui/Button.h"

#include <spdlog/spdlog.h>

#include "platform/audio/Sound.h"

namespace camp {

void Button::Click() {
    Sound::Play(kClickSound);
    for (const ButtonBinding& b : onClick) {
        GameObject* target = b.target.Get();
        const ComponentType* type = ComponentType::Find(b.component);
        Component* c = nullptr;
        if (target && type && !target->isDestroyed())
            for (auto& comp : target->components())
                if (&comp->type() == type) c = comp.get();
        // Bound to a copy of a single manager that a reload brought and that removed itself: the live
        // instance takes the call.
        if (!c && type && type->liveInstance) c = type->liveInstance();
        const std::function<void(Component&)>* op = nullptr;
        if (type)
            if (auto it = type->operations.find(b.operation); it != type->operations.end()) op = &it->second;
        if (!c || !op) {
            spdlog::warn("button '{}': cannot call {}.{} on '{}'", gameObject().name, b.component,
                         b.operation, target ? target->name : std::string("(missing)"));
            continue;
        }
        (*op)(*c);
    }
}

}  // namespace camp
