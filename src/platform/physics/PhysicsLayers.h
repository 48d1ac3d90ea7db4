// The level's layer collision matrix: which layers pass through each other. Kept in the level so that,
// for one, the zombies of a horde need not collide with each other.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

// Two layers (0..31) whose colliders neither collide nor sense each other; [a, b] in level files.
struct LayerPair {
    int a = 0;
    int b = 0;
    bool operator==(const LayerPair&) const = default;
};

template <>
struct Codec<LayerPair> : CodecNoRefs<LayerPair> {
    static void Read(LayerPair& v, const Json& j, JsonReadContext&) {
        auto layer = [](const Json& x) {
            return x.is_number_integer() && x.get<int>() >= 0 && x.get<int>() <= 31;
        };
        if (!j.is_array() || j.size() != 2 || !layer(j[0]) || !layer(j[1]))
            throw FieldError("expected [layer, layer], each a whole number from 0 to 31");
        v = {j[0].get<int>(), j[1].get<int>()};
    }
    static Json Write(const LayerPair& v, JsonWriteContext&) { return Json::array({v.a, v.b}); }
};

// While it runs, the pairs it lists are the only ones that do not collide; once it stops, every layer
// collides with every layer again, so the next scene starts from the plain matrix.
class PhysicsLayers : public Component {
public:
    std::vector<LayerPair> ignoredCollisions;

    static void Describe(Fields<PhysicsLayers>& f) {
        f("ignoredCollisions", &PhysicsLayers::ignoredCollisions);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace camp
