// A navigation bake kept on disk between runs. Each tile is stored under a key made from everything its
// bake reads (the bake settings, the tile's place and the exact geometry that overlaps it), so a kept tile
// is used only where a fresh bake would make the same bytes; an edit to the level rebakes just the tiles it
// touches. The file is derived data: a missing, stale, truncated or damaged one is ignored and made anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace camp::navcache {

// 64-bit FNV-1a over bytes: the tile keys and the file's checksum.
class Hasher {
public:
    void Add(const void* data, std::size_t size);
    template <class T>
    void Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        Add(&value, sizeof value);
    }
    template <class T>
    void AddAll(const std::vector<T>& values) {
        static_assert(std::is_trivially_copyable_v<T>);
        Add(static_cast<std::uint64_t>(values.size()));  // the same key on 32- and 64-bit builds
        Add(values.data(), values.size() * sizeof(T));
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 14695981039346656037ull;
};

// A tile's key and its Detour tile data; empty data for a tile whose ground is all blocked.
using Tile = std::pair<std::uint64_t, std::string>;
using Tiles = std::unordered_map<std::uint64_t, std::string>;

// The file's bytes for these tiles, in the order given.
std::string Encode(const std::vector<Tile>& tiles);

// The tiles of a file made by Encode. Anything else (another format, a cut-off or altered file, tile data
// that does not hold together) gives false and one line in `why`; `out` is then left empty.
bool Decode(const std::string& bytes, Tiles& out, std::string* why);

// Whether `data` is whole Detour tile data: the known format, and every count, index and range inside it
// within the data's own size.
bool TileDataHoldsTogether(const std::string& data);

}  // namespace camp::navcache
