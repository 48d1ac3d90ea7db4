// The meshes a scene shows, kept where the renderer can ask for the ones inside a view without walking the
// scene. A mesh renderer or a mesh group joins when it becomes active and enabled and leaves when it stops
// being so, so a hidden model costs nothing here. Each entry keeps its world matrix and box, worked out again
// only after its transform or an ancestor's moved; entries sit in a grid of square cells on the ground, and a
// view looks only into the cells its volume touches.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/math/Math.h"

namespace camp {

class Component;
class MeshGroup;
class MeshRenderer;
class Transform;

// A view volume as six planes facing inward, from a view-projection matrix (perspective or orthographic,
// GL's clip space).
struct Frustum {
    std::array<vec4, 6> planes{};  // xyz: inward normal, w: offset; a point p is inside when dot + w >= 0

    static Frustum FromMatrix(const glm::mat4& viewProjection);
    enum class Side { Outside, Crossing, Inside };
    // Where an axis-aligned box (centre, half extents) lies. Conservative: a box near a corner of the
    // volume may be called crossing though it lies outside, never the other way round.
    Side Classify(vec3 center, vec3 half) const;
};

class MeshIndex {
public:
    struct Entry {
        MeshRenderer* renderer = nullptr;  // one of the two, or neither: a free slot
        MeshGroup* group = nullptr;
        glm::mat4 model{1};  // the unit shape to the world: object, offset, size (a group: the object's)
        glm::mat3 normal{1};
        float stretch = 0;        // capsules: how far each cap moves out, in unit-shape lengths
        bool flat = false;        // scaled to nothing: never drawn
        vec3 center{0}, half{0};  // the world box
        std::uint64_t objectOrder = 0, order = 0;  // the scene's listing order
        int cell = -1;                             // -1: not placed yet; kLarge: in the list of large entries
        int inCell = -1;                           // position in its cell's (or the large) list
        bool moved = false;
        mutable std::uint32_t drawnFrame = 0;  // the renderer's count of what it drew, each once a frame

        const Component& owner() const;
    };

    MeshIndex() = default;
    MeshIndex(const MeshIndex&) = delete;
    MeshIndex& operator=(const MeshIndex&) = delete;
    ~MeshIndex();

    // From the renderer's enable and disable.
    void Show(MeshRenderer& r);
    void Hide(MeshRenderer& r);
    void Show(MeshGroup& g);
    void Hide(MeshGroup& g);
    // From a transform whose world pose changed, for the renderers on its object.
    void Moved(Transform& t);
    // Works out the matrices and boxes of what moved or joined since the last call, and places them.
    void Refresh();
    // The entries (refreshed) whose boxes touch `view`, on layers of `layerMask`, on objects not being
    // destroyed, in the scene's listing order. Appends to `out`.
    void Query(const Frustum& view, int layerMask, std::vector<const Entry*>& out) const;

    size_t shown() const { return shown_; }  // a group counts once
    // A shape's extent is read when the object joins or moves; set its size before it shows.
    static constexpr float kCellSize = 16;  // metres

private:
    static constexpr int kLarge = -2;  // wider than a cell: tested one by one
    struct Cell {
        int x = 0, z = 0;
        std::vector<std::uint32_t> entries;
        vec3 lo{0}, hi{0};  // holds every entry's box; grows while the cell is in use
    };
    int Join(const Component& c, Transform& t);  // a new entry's slot, listed as moved
    void Leave(int slot, Transform& t);
    void Place(std::uint32_t slot);
    void Unplace(std::uint32_t slot);
    static void Measure(Entry& e);
    void AddFrom(const std::vector<std::uint32_t>& list, const Frustum& view, bool inside, int layerMask,
                 std::vector<const Entry*>& out) const;

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> moved_;
    std::vector<Cell> cells_;
    std::unordered_map<std::int64_t, int> cellAt_;
    std::vector<std::uint32_t> large_;
    size_t shown_ = 0;
};

}  // namespace camp
