// Text for the UI and the immediate-mode labels: TrueType faces baked by stb_truetype into one atlas per
// face and size bucket, so text stays crisp at whatever size the canvas scales it to, and laid out in a
// rectangle by the UI's nine anchors.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Gui.h"

namespace camp {

struct GlyphQuad {
    vec2 min, max;      // screen pixels, origin bottom-left
    vec2 uvMin, uvMax;  // in the atlas
};

class Fonts {
public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Reads the regular and bold faces. False with a reason if either is missing or unreadable.
    bool Load(const std::string& regularPath, const std::string& boldPath, std::string* error);

    // Lays out `text` (UTF-8, lines split at '\n') of `size` pixels in the rectangle and appends its glyphs.
    // Returns the atlas texture they sample (0 if there is nothing to draw). Needs a current GL context.
    unsigned Layout(const std::string& text, float size, bool bold, vec2 rectMin, vec2 rectSize,
                    TextAnchor anchor, std::vector<GlyphQuad>& out);
    // Width and height in pixels that Layout would take.
    vec2 Measure(const std::string& text, float size, bool bold);

    // The bucket a size is baked at: close enough above it that scaling down stays sharp.
    static int BucketFor(float size);
    int atlasCount() const { return static_cast<int>(atlases_.size()); }

private:
    struct Face;
    struct Atlas;
    Atlas* AtlasFor(bool bold, int bucket);

    std::unique_ptr<Face> faces_[2];
    std::list<std::unique_ptr<Atlas>> atlases_;  // most recently used first
};

}  // namespace camp
