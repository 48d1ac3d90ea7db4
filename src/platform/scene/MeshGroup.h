// A model of many boxes that its own component lays out and poses, drawn as one entry of the scene's mesh
// index: a character's figure of twenty parts costs the scene one object and one entry, not an object and
// a renderer a part. Each part hangs from one of the group's frames (its joints), whose matrices the
// component works out only when the renderer asks for them, so a pose nobody draws costs no matrices.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace camp {

class MeshGroup : public Component {
public:
    // A box hanging from one frame, placed and sized in that frame as a mesh renderer's shape is in its
    // object; a part with a colour of zero alpha is not drawn. Boxes cast shadows unless see-through.
    struct Part {
        vec3 center{0, 0, 0};
        vec3 size{1, 1, 1};
        vec4 color{0.8f, 0.8f, 0.8f, 1};
        float emission = 0;
        std::uint8_t frame = 0;
    };

    const std::vector<Part>& parts() const { return parts_; }
    virtual int frameCount() const = 0;
    // The frames' matrices into the world as they stand now, `toWorld` being the object's own: `out` holds
    // frameCount() of them.
    virtual void WorldFrames(const glm::mat4& toWorld, std::span<glm::mat4> out) const = 0;
    // A box in the object's own space (centre, half extents) that holds every part in any pose: the mesh
    // index reads it when the object shows or moves.
    vec3 boundsCenter() const { return boundsCenter_; }
    vec3 boundsHalf() const { return boundsHalf_; }

protected:
    // Shown while active and enabled, as a mesh renderer is: a subclass that overrides these calls them.
    void OnEnable() override;
    void OnDisable() override;
    // Set before the group first shows.
    std::vector<Part> parts_;
    vec3 boundsCenter_{0, 0, 0}, boundsHalf_{0, 0, 0};

private:
    friend class MeshIndex;
    int indexSlot_ = -1;
};

}  // namespace camp
