// The objects of one tag filed by where they stand on the ground, so that a search near a point reads
// the few standing near it instead of every one: a horde's targets, of which thousands rest far away.
// The grid holds positions as it was told them; the scene tells it of moves (see Scene::VisitTaggedNear).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/scene/GameObject.h"

namespace camp {

class TagGrid {
public:
    // The side of a square cell on the ground (x and z), in metres: a search 5 to 15 m wide reads 4 to 16
    // cells. A power of two, so working out an object's cell is exact.
    static constexpr float kCellSize = 8;

    TagGrid() = default;
    TagGrid(const TagGrid&) = delete;
    TagGrid& operator=(const TagGrid&) = delete;

    void Add(GameObject& object, vec3 at);
    void Move(GameObject& object, vec3 at);  // one filed here now stands at `at`
    void Remove(GameObject& object);
    std::size_t size() const { return count_; }
    // Every filed object not destroyed and active in the hierarchy whose filed position lies within
    // `radius` of `from`, and perhaps some a hair further (never one nearer left out), called as
    // visit(object, position) in no set order.
    template <class Visit>
    void VisitNear(vec3 from, float radius, Visit&& visit) const;
    // How far from `from` a search of `radius` looks: a little wider than asked, so that no rounding of
    // the caller's own distance test, nor of the cells' bounds far from the origin, leaves out one it
    // would take.
    static float Reach(vec3 from, float radius) {
        return radius * 1.001f + 1e-4f * (1 + std::max(std::abs(from.x), std::abs(from.z)));
    }
    template <class Visit>
    void VisitAll(Visit&& visit) const {  // visit(object), every one filed
        for (const Cell& cell : cells_)
            for (const Entry& e : cell.entries) visit(*e.object);
    }

private:
    struct Entry {
        vec3 at;
        GameObject* object;
    };
    // A cell holds as many as an object's slot number reaches; more of the same key go on in a further
    // cell, chained from it.
    static constexpr std::size_t kMostInCell = 0xffff;
    static constexpr std::uint32_t kNoCell = 0xffffffff;
    struct Cell {
        std::uint64_t key;
        std::vector<Entry> entries;
        std::uint32_t further = kNoCell;
    };
    struct KeyHash {
        std::size_t operator()(std::uint64_t k) const {
            k ^= k >> 33;
            k *= 0xff51afd7ed558ccdull;
            k ^= k >> 33;
            return static_cast<std::size_t>(k);
        }
    };
    // Cells as far out as this on each side; whatever lies beyond shares the outermost ones.
    static constexpr float kFarthestCell = 1 << 24;
    static std::int32_t CellOf(float v) {
        const float c = std::floor(v * (1 / kCellSize));
        if (!(c > -kFarthestCell)) return -static_cast<std::int32_t>(kFarthestCell);  // NaN too
        return static_cast<std::int32_t>(std::min(c, kFarthestCell));
    }
    static std::uint64_t KeyOf(std::int32_t x, std::int32_t z) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32 |
               static_cast<std::uint32_t>(z);
    }
    static std::uint64_t KeyOf(vec3 at) { return KeyOf(CellOf(at.x), CellOf(at.z)); }
    void Put(GameObject& object, vec3 at, std::uint64_t key);
    void Take(GameObject& object);

    // The cells, each found by its key through the index; an object's transform holds the number of its
    // cell, so a move within the cell costs no look-up. Emptied cells stay, for the next comer.
    std::vector<Cell> cells_;
    std::unordered_map<std::uint64_t, std::uint32_t, KeyHash> index_;
    std::size_t count_ = 0;
};

template <class Visit>
void TagGrid::VisitNear(vec3 from, float radius, Visit&& visit) const {
    if (!(radius > 0) || count_ == 0) return;
    const float reach = Reach(from, radius), reachSquared = reach * reach;
    auto look = [&](const Cell& cell) {
        for (const Entry& e : cell.entries) {
            const vec3 d = e.at - from;
            if (!(glm::dot(d, d) <= reachSquared)) continue;
            GameObject& o = *e.object;
            if (!o.isDestroyed() && o.activeInHierarchy()) visit(o, e.at);
        }
    };
    const std::int32_t x0 = CellOf(from.x - reach), x1 = CellOf(from.x + reach);
    const std::int32_t z0 = CellOf(from.z - reach), z1 = CellOf(from.z + reach);
    const double span = (double(x1) - x0 + 1) * (double(z1) - z0 + 1);
    if (span > static_cast<double>(cells_.size())) {  // a search wider than the grid: every cell once
        for (const Cell& cell : cells_) look(cell);
        return;
    }
    for (std::int32_t x = x0; x <= x1; ++x)
        for (std::int32_t z = z0; z <= z1; ++z)
            if (auto it = index_.find(KeyOf(x, z)); it != index_.end())
                for (std::uint32_t c = it->second; c != kNoCell; c = cells_[c].further) look(cells_[c]);
}

}  // namespace camp
