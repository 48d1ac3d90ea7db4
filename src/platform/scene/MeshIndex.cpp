#include "platform/scene/MeshIndex.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/GameObject.h"
#include "platform/scene/MeshGroup.h"
#include "platform/scene/MeshRenderer.h"
#include "platform/scene/Scene.h"

namespace camp {

// ---- Frustum ----

Frustum Frustum::FromMatrix(const glm::mat4& m) {
    // Each clip plane is a sum or difference of the matrix's last row with one of the others.
    auto row = [&](int i) { return vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Frustum f;
    f.planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    for (vec4& p : f.planes) {
        float length = glm::length(vec3(p));
        if (length > 0) p /= length;
    }
    return f;
}

Frustum::Side Frustum::Classify(vec3 center, vec3 half) const {
    Side side = Side::Inside;
    for (const vec4& p : planes) {
        vec3 n(p);
        float distance = glm::dot(n, center) + p.w;
        float reach = glm::dot(glm::abs(n), half);
        if (distance < -reach) return Side::Outside;
        if (distance < reach) side = Side::Crossing;
    }
    return side;
}

// ---- The index ----

namespace {

std::int64_t CellKey(int x, int z) {
    return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(z);
}

// The unit shape's scale for a renderer's size, and for capsules how far the caps move apart: the caps
// keep their roundness and the middle grows.
glm::mat4 ShapeScale(const MeshRenderer& r, float& stretch) {
    vec3 s = r.size;
    stretch = 0;
    switch (r.shape) {
        case MeshShape::Plane:
            s.y = 1;
            break;
        case MeshShape::Capsule: {
            float diameter = 0.5f * (std::abs(s.x) + std::abs(s.z));
            float capHeight = std::min(diameter, std::abs(s.y));
            if (capHeight > 1e-6f) stretch = (std::abs(s.y) - capHeight) / (2 * capHeight);
            s.y = capHeight;
            break;
        }
        default:
            break;
    }
    return glm::scale(glm::mat4(1), s);
}

}  // namespace

MeshIndex::~MeshIndex() {
    // The scene is going without calling hooks: forget the renderers without touching them.
}

const Component& MeshIndex::Entry::owner() const {
    if (renderer) return *renderer;
    return *group;
}

int MeshIndex::Join(const Component& c, Transform& t) {
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    Entry& e = entries_[slot];
    bool listed = e.moved;  // a slot freed while waiting in the moved list is still in it
    e = Entry{};
    auto [objectOrder, order] = Scene::ListingOrder(c);
    e.objectOrder = objectOrder;
    e.order = order;
    e.moved = true;
    if (!listed) moved_.push_back(slot);
    t.drawnSlot_ = t.drawn_ == 0 ? static_cast<std::int32_t>(slot) : -1;
    ++t.drawn_;
    ++shown_;
    return static_cast<int>(slot);
}

void MeshIndex::Leave(int index, Transform& t) {
    auto slot = static_cast<std::uint32_t>(index);
    Unplace(slot);
    Entry& e = entries_[slot];
    e.renderer = nullptr;
    e.group = nullptr;
    free_.push_back(slot);
    t.drawnSlot_ = -1;  // the one left, if any, is looked for on the next move
    --t.drawn_;
    --shown_;
}

void MeshIndex::Show(MeshRenderer& r) {
    if (r.indexSlot_ >= 0) return;
    r.indexSlot_ = Join(r, r.transform());
    entries_[static_cast<size_t>(r.indexSlot_)].renderer = &r;
}

void MeshIndex::Hide(MeshRenderer& r) {
    if (r.indexSlot_ < 0) return;
    Leave(r.indexSlot_, r.transform());
    r.indexSlot_ = -1;
}

void MeshIndex::Show(MeshGroup& g) {
    if (g.indexSlot_ >= 0) return;
    g.indexSlot_ = Join(g, g.transform());
    entries_[static_cast<size_t>(g.indexSlot_)].group = &g;
}

void MeshIndex::Hide(MeshGroup& g) {
    if (g.indexSlot_ < 0) return;
    Leave(g.indexSlot_, g.transform());
    g.indexSlot_ = -1;
}

void MeshIndex::Moved(Transform& t) {
    auto mark = [this](int slot) {
        if (slot < 0) return;
        Entry& e = entries_[static_cast<size_t>(slot)];
        if (e.moved) return;
        e.moved = true;
        moved_.push_back(static_cast<std::uint32_t>(slot));
    };
    // A walking figure's object moves every frame: its one entry is marked without a look at every
    // component of the object.
    if (t.drawnSlot_ >= 0) return mark(t.drawnSlot_);
    for (const auto& c : t.gameObject().components()) {
        if (auto* r = ComponentAs<MeshRenderer>(c.get()))
            mark(r->indexSlot_);
        else if (auto* g = ComponentAs<MeshGroup>(c.get()))
            mark(g->indexSlot_);
    }
}

void MeshIndex::Measure(Entry& e) {
    vec3 center{0}, local(0.5f);  // the unit box's, or a group's own box
    if (e.group) {
        e.model = e.group->transform().localToWorldMatrix();
        e.stretch = 0;
        center = e.group->boundsCenter();
        local = glm::abs(e.group->boundsHalf());
    } else {
        const MeshRenderer& r = *e.renderer;
        e.model = r.transform().localToWorldMatrix() * glm::translate(glm::mat4(1), r.center) *
                  ShapeScale(r, e.stretch);
        // The unit shapes span -0.5..0.5 on each axis; a capsule's caps reach `stretch` further up and down.
        local.y += e.stretch;
        if (r.shape == MeshShape::Plane) local.y = 0;
    }
    glm::mat3 linear(e.model);
    e.flat = std::abs(glm::determinant(linear)) < 1e-12f;
    e.normal = e.flat || e.group ? glm::mat3(1) : glm::inverseTranspose(linear);
    e.center = e.group ? vec3(e.model * vec4(center, 1)) : vec3(e.model[3]);
    for (int axis = 0; axis < 3; ++axis)
        e.half[axis] = std::abs(linear[0][axis]) * local.x + std::abs(linear[1][axis]) * local.y +
                       std::abs(linear[2][axis]) * local.z;
}

void MeshIndex::Refresh() {
    for (std::uint32_t slot : moved_) {
        Entry& e = entries_[slot];
        e.moved = false;
        if (!e.renderer && !e.group) continue;
        Measure(e);
        Unplace(slot);
        Place(slot);
    }
    moved_.clear();
}

void MeshIndex::Place(std::uint32_t slot) {
    Entry& e = entries_[slot];
    if (std::max(e.half.x, e.half.z) > kCellSize) {
        e.cell = kLarge;
        e.inCell = static_cast<int>(large_.size());
        large_.push_back(slot);
        return;
    }
    int x = static_cast<int>(std::floor(e.center.x / kCellSize));
    int z = static_cast<int>(std::floor(e.center.z / kCellSize));
    auto [it, made] = cellAt_.try_emplace(CellKey(x, z), static_cast<int>(cells_.size()));
    if (made) cells_.push_back(Cell{x, z, {}, {}, {}});
    Cell& cell = cells_[static_cast<size_t>(it->second)];
    if (cell.entries.empty()) {
        cell.lo = e.center - e.half;
        cell.hi = e.center + e.half;
    } else {
        cell.lo = glm::min(cell.lo, e.center - e.half);
        cell.hi = glm::max(cell.hi, e.center + e.half);
    }
    e.cell = it->second;
    e.inCell = static_cast<int>(cell.entries.size());
    cell.entries.push_back(slot);
}

void MeshIndex::Unplace(std::uint32_t slot) {
    Entry& e = entries_[slot];
    if (e.cell == -1) return;
    std::vector<std::uint32_t>& list =
        e.cell == kLarge ? large_ : cells_[static_cast<size_t>(e.cell)].entries;
    std::uint32_t last = list.back();
    list[static_cast<size_t>(e.inCell)] = last;
    entries_[last].inCell = e.inCell;
    list.pop_back();
    e.cell = -1;
    e.inCell = -1;
}

void MeshIndex::AddFrom(const std::vector<std::uint32_t>& list, const Frustum& view, bool inside,
                        int layerMask, std::vector<const Entry*>& out) const {
    for (std::uint32_t slot : list) {
        const Entry& e = entries_[slot];
        if (e.flat) continue;
        if (!inside && view.Classify(e.center, e.half) == Frustum::Side::Outside) continue;
        const GameObject& o = e.owner().gameObject();
        if (o.isDestroyed() || ((static_cast<unsigned>(layerMask) >> (o.layer() & 31)) & 1) == 0) continue;
        out.push_back(&e);
    }
}

void MeshIndex::Query(const Frustum& view, int layerMask, std::vector<const Entry*>& out) const {
    const size_t first = out.size();
    AddFrom(large_, view, false, layerMask, out);
    for (const Cell& cell : cells_) {
        if (cell.entries.empty()) continue;
        Frustum::Side side = view.Classify(0.5f * (cell.lo + cell.hi), 0.5f * (cell.hi - cell.lo));
        if (side == Frustum::Side::Outside) continue;
        AddFrom(cell.entries, view, side == Frustum::Side::Inside, layerMask, out);
    }
    // The cells hold entries in no lasting order; the scene's order keeps ties of depth and the blending
    // of see-through meshes the same from frame to frame.
    std::sort(
        out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), [](const Entry* a, const Entry* b) {
            return a->objectOrder != b->objectOrder ? a->objectOrder < b->objectOrder : a->order < b->order;
        });
}

}  // namespace camp
