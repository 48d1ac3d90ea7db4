/*
 * Packs navigation tiles into one checksummed byte string and unpacks such a string again,
 * refusing it whole at the first thing that does not fit. Encode writes header, tiles and checksum
 * in one pass. Decode checks from cheap to costly: length and magic, the two versions, the
 * checksum, then each tile through a bounded Reader and TileDataHoldsTogether. That last check
 * matters because Detour follows the counts and indices inside a tile without testing them. Hasher
 * carries a running state that serves both the checksum and the tile keys.
 */
#include "platform/navigation/NavBakeCache.h"

#include <fmt/format.h>

#include <cstring>

#include "DetourCommon.h"
#include "DetourNavMesh.h"

namespace camp::navcache {

namespace {

// "<magic><format><Detour's tile version><tile count>", then per tile "<key><size><data>", then the
// checksum of everything before it. Numbers in the machine's own order: the file never leaves it.
constexpr char kMagic[8] = {'C', 'A', 'M', 'P', 'N', 'A', 'V', 'B'};
constexpr std::uint32_t kFormat = 1;
constexpr std::size_t kHeaderBytes = sizeof kMagic + 3 * sizeof(std::uint32_t);

template <class T>
void Put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A cursor over the first `end` bytes of a string it refers to but does not own. at_ stays at or
// below end_, so `end_ - at_` cannot wrap, and comparing that remainder with a size avoids the
// overflow that `at_ + size` could have. A failed read leaves the cursor where it was.
class Reader {
public:
    Reader(const std::string& bytes, std::size_t end) : bytes_(bytes), end_(end) {}
    template <class T>
    bool Get(T& value) {
        if (end_ - at_ < sizeof value) return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool Take(std::size_t size, std::string& out) {
        if (end_ - at_ < size) return false;
        out.assign(bytes_, at_, size);
        at_ += size;
        return true;
    }
    bool AtEnd() const { return at_ == end_; }

private:
    const std::string& bytes_;
    std::size_t end_;
    std::size_t at_ = 0;
};

std::uint64_t Checksum(const std::string& bytes, std::size_t size) {
    Hasher h;
    h.Add(bytes.data(), size);
    return h.value();
}

// Copies the value out because a tile's bytes sit in a string with no alignment promised for T. It
// does not check the range: the caller must have proved that the section holds `index`.
template <class T>
T At(const std::string& data, std::size_t offset, std::size_t index) {
    T value;
    std::memcpy(&value, data.data() + offset + index * sizeof(T), sizeof(T));
    return value;
}

}  // namespace

void Hasher::Add(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // Xor comes before the multiply, which is what makes it the 1a variant. The state runs on
        // between calls, so adding "ab" equals adding "a" and then "b"; AddAll puts the length
        // first to keep neighbouring arrays apart.
        h_ ^= p[i];
        h_ *= 1099511628211ull;
    }
}

std::string Encode(const std::vector<Tile>& tiles) {
    std::string out(kMagic, sizeof kMagic);
    Put(out, kFormat);
    Put(out, static_cast<std::uint32_t>(DT_NAVMESH_VERSION));
    Put(out, static_cast<std::uint32_t>(tiles.size()));
    for (const auto& [key, data] : tiles) {
        Put(out, key);
        Put(out, static_cast<std::uint32_t>(data.size()));
        out += data;
    }
    // The checksum is computed before Put appends it, so it covers everything but itself.
    Put(out, Checksum(out, out.size()));
    return out;
}

bool Decode(const std::string& bytes, Tiles& out, std::string* why) {
    out.clear();
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        out.clear();
        return false;
    };
    // The smallest accepted length is 20 header bytes plus 8 of checksum, 28 in all, which is a
    // bake of no tiles. Testing it first keeps `body` from wrapping and lets the four header reads
    // below go unchecked.
    if (bytes.size() < kHeaderBytes + sizeof(std::uint64_t) ||
        std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail("not a navigation bake");
    const std::size_t body = bytes.size() - sizeof(std::uint64_t);
    std::uint64_t stored = 0;
    std::memcpy(&stored, bytes.data() + body, sizeof stored);
    Reader r(bytes, body);
    char magic[sizeof kMagic];
    std::uint32_t format = 0, tileVersion = 0, count = 0;
    r.Get(magic);
    r.Get(format);
    r.Get(tileVersion);
    r.Get(count);
    // Tested ahead of the checksum so that a bake from another format is reported as such.
    if (format != kFormat || tileVersion != static_cast<std::uint32_t>(DT_NAVMESH_VERSION))
        return fail(fmt::format("made in format {}.{}, this build reads {}.{}", format, tileVersion, kFormat,
                                DT_NAVMESH_VERSION));
    if (stored != Checksum(bytes, body)) return fail("cut off or altered (checksum mismatch)");
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t key = 0;
        std::uint32_t size = 0;
        std::string data;
        if (!r.Get(key) || !r.Get(size) || !r.Take(size, data))
            return fail(fmt::format("tile {} of {} runs past the end", i + 1, count));
        if (!data.empty() && !TileDataHoldsTogether(data))
            return fail(fmt::format("tile {} of {} does not hold together", i + 1, count));
        // If a key comes twice, the later tile replaces the earlier one.
        out[key] = std::move(data);
    }
    if (!r.AtEnd()) return fail("bytes after the last tile");
    return true;
}

bool TileDataHoldsTogether(const std::string& data) {
    if (data.size() < sizeof(dtMeshHeader)) return false;
    const auto h = At<dtMeshHeader>(data, 0, 0);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
    constexpr int kMaxCount = 1 << 24;
    for (int n : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                  h.detailTriCount, h.bvNodeCount, h.offMeshConCount})
        if (n < 0 || n > kMaxCount) return false;
    if (h.detailMeshCount > h.polyCount || h.offMeshBase < 0 || h.offMeshBase > h.polyCount) return false;

    // The sections in the order Detour lays them out, each padded to four bytes.
    auto section = [](std::size_t bytes) { return (bytes + 3) & ~std::size_t{3}; };
    // Rounding up works as 10 + 3 = 13, with the low two bits cleared giving 12.
    const std::size_t polys = section(sizeof(dtMeshHeader)) + section(sizeof(float) * 3 * h.vertCount);
    const std::size_t links = polys + section(sizeof(dtPoly) * h.polyCount);
    const std::size_t details = links + section(sizeof(dtLink) * h.maxLinkCount);
    const std::size_t detailVerts = details + section(sizeof(dtPolyDetail) * h.detailMeshCount);
    const std::size_t detailTris = detailVerts + section(sizeof(float) * 3 * h.detailVertCount);
    const std::size_t bvNodes = detailTris + section(4 * static_cast<std::size_t>(h.detailTriCount));
    const std::size_t offMesh = bvNodes + section(sizeof(dtBVNode) * h.bvNodeCount);
    const std::size_t end = offMesh + section(sizeof(dtOffMeshConnection) * h.offMeshConCount);
    // An exact match is required: with the total proved, each offset above is inside the data for
    // the counts given.
    if (end != data.size()) return false;

    for (int i = 0; i < h.polyCount; ++i) {
        const auto p = At<dtPoly>(data, polys, static_cast<std::size_t>(i));
        if (p.vertCount > DT_VERTS_PER_POLYGON) return false;
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount) return false;
            // Neighbours are stored one higher than their index, so 0 means none and a value equal
            // to polyCount is still valid. With DT_EXT_LINK set the value names a tile side
            // instead.
            const unsigned short nei = p.neis[j];
            if (nei != 0 && !(nei & DT_EXT_LINK) && nei > h.polyCount) return false;
        }
        if (i >= h.detailMeshCount) continue;
        const auto d = At<dtPolyDetail>(data, details, static_cast<std::size_t>(i));
        if (std::size_t{d.vertBase} + d.vertCount > static_cast<std::size_t>(h.detailVertCount) ||
            std::size_t{d.triBase} + d.triCount > static_cast<std::size_t>(h.detailTriCount))
            return false;
        for (int t = 0; t < d.triCount; ++t)
            for (int k = 0; k < 3; ++k)
                if (static_cast<unsigned char>(data[detailTris + (d.triBase + t) * 4 + k]) >=
                    p.vertCount + d.vertCount)
                    return false;
    }
    for (int n = 0; n < h.bvNodeCount; ++n) {
        const int index = At<dtBVNode>(data, bvNodes, static_cast<std::size_t>(n)).i;
        // A negative value is an escape offset: node 2 holding -3 jumps to node 5, which may be
        // one past the last node but no further.
        if (index >= 0 ? index >= h.polyCount : n - index > h.bvNodeCount) return false;
    }
    for (int c = 0; c < h.offMeshConCount; ++c) {
        const auto con = At<dtOffMeshConnection>(data, offMesh, static_cast<std::size_t>(c));
        if (con.poly >= h.polyCount) return false;
    }
    return true;
}

}  // namespace camp::navcache
