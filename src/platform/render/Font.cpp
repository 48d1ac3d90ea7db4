/*
 * Turns UTF-8 strings into textured quads using glyph sheets baked on demand. Load must succeed
 * first, since the other calls read its faces. Layout rounds the size to a bucket, takes that
 * bucket's sheet from AtlasFor (baking and uploading it on a miss), then places the lines by
 * anchor and appends the quads. Measure works from the font's own metrics and touches neither
 * sheets nor GL. The sheets sit in a list ordered by last use, and dropping one deletes its
 * texture.
 */
#include "platform/render/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/render/Gl.h"

namespace camp {

namespace {

// What the game's texts use: ASCII, Latin-1, the general punctuation block (dashes, quotes, the narrow
// no-break space some cultures group digits with) and the euro sign.
struct Range {
    int first, count;
};
// Atlas::chars runs parallel to this table, one array per range. The first range must keep '?',
// because Layout draws it for code points found in no range.
constexpr Range kRanges[] = {{32, 95}, {160, 96}, {0x2010, 0x40}, {0x20AC, 1}, {0x2190, 4}};
constexpr int kMaxAtlases = 24;  // a window being resized asks for many sizes; old ones go
// Sizes above this are drawn by scaling the largest sheet up: 200 uses bucket 128 at a scale of
// 1.5625.
constexpr int kLargestBucket = 128;

// Yields one code point per valid sequence. The lead byte gives the number of continuation bytes,
// and a stray continuation byte or a sequence cut off by the end of the string gives '?'.
std::vector<std::uint32_t> DecodeUtf8(const std::string& s) {
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= s.size())) {
            out.push_back('?');  // a broken sequence shows, it does not stop the text
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: C3 A9 starts as C3 & 1F = 3, then 3 << 6 | 29
        // gives E9.
        std::uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) ok = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        out.push_back(ok ? cp : '?');
        // After a bad continuation only the lead byte is skipped, so the bytes behind it are
        // decoded afresh and a valid character there survives.
        i += ok ? static_cast<size_t>(extra + 1) : 1;
    }
    return out;
}

}  // namespace

// `info` points into `data` instead of copying it, so the bytes must stay unchanged for as long as
// the face is used.
struct Fonts::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float ascent = 0, descent = 0, lineGap = 0;  // font units
};

// One baked sheet and its glyph metrics, in pixels at the bucket size. It owns the texture, so it
// must be destroyed with the GL context current.
struct Fonts::Atlas {
    bool bold = false;
    int bucket = 0;
    int width = 0, height = 0;
    GLuint texture = 0;
    std::vector<stbtt_packedchar> chars[std::size(kRanges)];
    ~Atlas() { glDeleteTextures(1, &texture); }

    const stbtt_packedchar* Find(std::uint32_t cp) const {
        for (size_t r = 0; r < std::size(kRanges); ++r) {
            auto first = static_cast<std::uint32_t>(kRanges[r].first);
            if (cp >= first && cp < first + static_cast<std::uint32_t>(kRanges[r].count))
                return &chars[r][cp - first];
        }
        return nullptr;
    }
};

// Defined here because Face and Atlas are incomplete in the header, and the unique_ptr members
// need the full types to destroy them.
Fonts::Fonts() = default;
Fonts::~Fonts() = default;

// Faces are stored one by one, so if the bold file fails the regular face is already in place.
bool Fonts::Load(const std::string& regularPath, const std::string& boldPath, std::string* error) {
    const std::string* paths[2] = {&regularPath, &boldPath};
    for (int i = 0; i < 2; ++i) {
        auto face = std::make_unique<Face>();
        std::ifstream in(*paths[i], std::ios::binary);
        face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (face->data.empty() || !stbtt_InitFont(&face->info, face->data.data(),
                                                  stbtt_GetFontOffsetForIndex(face->data.data(), 0))) {
            if (error) *error = "cannot read the font " + *paths[i];
            return false;
        }
        int a = 0, d = 0, g = 0;
        stbtt_GetFontVMetrics(&face->info, &a, &d, &g);
        face->ascent = static_cast<float>(a);
        face->descent = static_cast<float>(d);
        face->lineGap = static_cast<float>(g);
        faces_[i] = std::move(face);
    }
    return true;
}

// Rounds up so glyphs are shrunk rather than enlarged, in steps that widen with size to limit the
// number of sheets: 13.2 gives 14, 31 gives 32, 50 gives 52, 100 gives 104.
int Fonts::BucketFor(float size) {
    if (size <= 8) return 8;
    if (size <= 24) return static_cast<int>(std::ceil(size));
    if (size <= 48) return 2 * static_cast<int>(std::ceil(size / 2));
    if (size <= 96) return 4 * static_cast<int>(std::ceil(size / 4));
    return std::min(kLargestBucket, 8 * static_cast<int>(std::ceil(size / 8)));
}

Fonts::Atlas* Fonts::AtlasFor(bool bold, int bucket) {
    for (auto it = atlases_.begin(); it != atlases_.end(); ++it)
        if ((*it)->bold == bold && (*it)->bucket == bucket) {
            // Splicing relinks the node without moving the atlas, and keeps the least recently
            // used one at the back for eviction.
            atlases_.splice(atlases_.begin(), atlases_, it);
            return atlases_.front().get();
        }
    Face& face = *faces_[bold ? 1 : 0];
    auto atlas = std::make_unique<Atlas>();
    atlas->bold = bold;
    atlas->bucket = bucket;
    // Grow the sheet until every glyph fits.
    for (int side = 256; side <= 4096; side *= 2) {
        std::vector<unsigned char> pixels(static_cast<size_t>(side) * side);
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, pixels.data(), side, side, 0, 1, nullptr)) return nullptr;
        stbtt_pack_range ranges[std::size(kRanges)];
        for (size_t r = 0; r < std::size(kRanges); ++r) {
            // Reset on each try, so no glyph keeps a position from a smaller sheet that was given
            // up.
            atlas->chars[r].assign(static_cast<size_t>(kRanges[r].count), stbtt_packedchar{});
            ranges[r] = {};
            ranges[r].font_size =
                STBTT_POINT_SIZE(static_cast<float>(bucket));  // size is the em, as UIs mean it
            ranges[r].first_unicode_codepoint_in_range = kRanges[r].first;
            ranges[r].num_chars = kRanges[r].count;
            ranges[r].chardata_for_range = atlas->chars[r].data();
        }
        int ok =
            stbtt_PackFontRanges(&pack, face.data.data(), 0, ranges, static_cast<int>(std::size(kRanges)));
        stbtt_PackEnd(&pack);
        // At 4096 the sheet is accepted even if some glyphs found no room; their entries stay
        // zeroed and Layout emits no quad for them.
        if (!ok && side < 4096) continue;
        atlas->width = atlas->height = side;
        glGenTextures(1, &atlas->texture);
        glBindTexture(GL_TEXTURE_2D, atlas->texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, side, side, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        break;
    }
    // The new atlas goes in front before the trim, so the one returned is never the one evicted.
    atlases_.push_front(std::move(atlas));
    while (static_cast<int>(atlases_.size()) > kMaxAtlases) atlases_.pop_back();
    return atlases_.front().get();
}

// Advances are taken at the exact size and not rounded. Empty text still measures one line high.
vec2 Fonts::Measure(const std::string& text, float size, bool bold) {
    Face& face = *faces_[bold ? 1 : 0];
    float scale = stbtt_ScaleForMappingEmToPixels(&face.info, size);
    float lineHeight = (face.ascent - face.descent + face.lineGap) * scale;
    float widest = 0, width = 0;
    int lines = 1;
    std::uint32_t previous = 0;
    for (std::uint32_t cp : DecodeUtf8(text)) {
        if (cp == '\n') {
            widest = std::max(widest, width);
            width = 0;
            ++lines;
            // Kerning never reaches across a line break.
            previous = 0;
            continue;
        }
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&face.info, static_cast<int>(cp), &advance, &bearing);
        if (previous)
            width += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(
                                 &face.info, static_cast<int>(previous), static_cast<int>(cp)));
        width += scale * static_cast<float>(advance);
        previous = cp;
    }
    return {std::max(widest, width), lineHeight * static_cast<float>(lines)};
}

unsigned Fonts::Layout(const std::string& text, float size, bool bold, vec2 rectMin, vec2 rectSize,
                       TextAnchor anchor, std::vector<GlyphQuad>& out) {
    // Written as a negation so that a NaN size is refused too.
    if (text.empty() || !(size > 0.5f) || !faces_[0]) return 0;
    int bucket = BucketFor(size);
    Atlas* atlas = AtlasFor(bold, bucket);
    if (!atlas || !atlas->texture) return 0;
    Face& face = *faces_[bold ? 1 : 0];
    float emScale = stbtt_ScaleForMappingEmToPixels(&face.info, size);
    // Sheet metrics are in bucket pixels and need this factor, while font units need emScale. Size
    // 31 uses bucket 32, so the factor is 0.96875.
    float glyphScale = size / static_cast<float>(bucket);
    float ascent = face.ascent * emScale, descent = face.descent * emScale;
    float lineHeight = (face.ascent - face.descent + face.lineGap) * emScale;
    // Glyphs baked at the size drawn land on whole pixels; scaled ones are left where they fall.
    bool snap = std::abs(glyphScale - 1) < 1e-3f;

    std::vector<std::uint32_t> cps = DecodeUtf8(text);
    std::vector<std::pair<size_t, size_t>> lines;  // [begin, end) in cps
    size_t begin = 0;
    // Runs one past the end to close the last line, so there is at least one and size() - 1 below
    // cannot wrap. "a\n" gives [0,1) and the empty [2,2).
    for (size_t i = 0; i <= cps.size(); ++i)
        if (i == cps.size() || cps[i] == '\n') {
            lines.emplace_back(begin, i);
            begin = i + 1;
        }
    auto column = static_cast<int>(anchor) % 3;  // 0 left, 1 centre, 2 right
    auto row = static_cast<int>(anchor) / 3;     // 0 upper, 1 middle, 2 lower
    float top = rectMin.y + rectSize.y;
    // Spans from the first line's ascent to the last line's descent, which is negative below the
    // baseline. With ascent 12, descent -4, line height 18 and two lines it is 34; in a rectangle
    // from 0 to 100 the middle row's first baseline is 50 + 17 - 12 = 55.
    float blockHeight = lineHeight * static_cast<float>(lines.size() - 1) + (ascent - descent);
    float firstBaseline = row == 0 ? top - ascent
                          : row == 1
                              ? rectMin.y + rectSize.y * 0.5f + blockHeight * 0.5f - ascent
                              : rectMin.y - descent + lineHeight * static_cast<float>(lines.size() - 1);
    const stbtt_packedchar* fallback = atlas->Find('?');

    for (size_t l = 0; l < lines.size(); ++l) {
        // Measure the line first to place it.
        float width = 0;
        // This sum must match the pen movement in the drawing loop below, or centred and
        // right-aligned lines shift.
        for (size_t i = lines[l].first; i < lines[l].second; ++i) {
            const stbtt_packedchar* pc = atlas->Find(cps[i]);
            if (!pc) pc = fallback;
            width += pc->xadvance * glyphScale;
            if (i > lines[l].first)
                width += emScale * static_cast<float>(stbtt_GetCodepointKernAdvance(
                                       &face.info, static_cast<int>(cps[i - 1]), static_cast<int>(cps[i])));
        }
        float x = column == 0   ? rectMin.x
                  : column == 1 ? rectMin.x + (rectSize.x - width) * 0.5f
                                : rectMin.x + rectSize.x - width;
        float baseline = firstBaseline - lineHeight * static_cast<float>(l);
        // Only the line's origin is rounded. The pen keeps its fractions from then on, so the
        // rounding of single glyphs does not add up along the line.
        x = std::round(x);
        baseline = std::round(baseline);
        for (size_t i = lines[l].first; i < lines[l].second; ++i) {
            const stbtt_packedchar* pc = atlas->Find(cps[i]);
            if (!pc) pc = fallback;
            if (i > lines[l].first)
                x += emScale * static_cast<float>(stbtt_GetCodepointKernAdvance(
                                   &face.info, static_cast<int>(cps[i - 1]), static_cast<int>(cps[i])));
            // Blank glyphs such as the space have no box: they add no quad but still advance the
            // pen.
            if (pc->x1 > pc->x0) {
                GlyphQuad q;
                float x0 = x + pc->xoff * glyphScale;
                if (snap) x0 = std::round(x0);
                float w = (pc->xoff2 - pc->xoff) * glyphScale, h = (pc->yoff2 - pc->yoff) * glyphScale;
                // With the baseline at 100, yoff -10 and yoff2 2 give a top of 110, a height of 12
                // and a bottom of 98.
                float y1 = baseline - pc->yoff * glyphScale;  // the atlas counts y down from the baseline
                q.min = {x0, y1 - h};
                q.max = {x0 + w, y1};
                float iw = 1.0f / static_cast<float>(atlas->width),
                      ih = 1.0f / static_cast<float>(atlas->height);
                // uv y runs down the sheet; the quad's top edge takes the glyph's top row.
                q.uvMin = {pc->x0 * iw, pc->y1 * ih};
                q.uvMax = {pc->x1 * iw, pc->y0 * ih};
                out.push_back(q);
            }
            x += pc->xadvance * glyphScale;
        }
    }
    return atlas->texture;
}

}  // namespace camp
