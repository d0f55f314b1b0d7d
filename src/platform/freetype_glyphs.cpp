// The program's font on Linux: fontconfig finds the files, FreeType renders
// the glyphs as 8-bit grey levels at 96 DPI.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <stdexcept>
#include <string>

#include "platform/glyph_source.h"

namespace vuzad {

namespace {

// The file of the best match for a family, and whether the match really is
// that family (fontconfig always answers with something).
std::string matchFamily(const char* family, bool& exact) {
    // Both results start as not found, which is also the answer when the family name fails to
    // parse.
    exact = false;
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (!pattern) return file;
    // Both substitution steps run before FcFontMatch, so that configured aliases and default
    // properties are in the pattern being matched.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* path = nullptr;
        FcChar8* found = nullptr;
        // path points into match's storage, so it is copied into the string before match is
        // destroyed below.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
        // Fontconfig names a substitute when the family is absent, so only a case-insensitive
        // comparison of the matched family tells a real match.
        if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch)
            exact = FcStrCmpIgnoreCase(found, reinterpret_cast<const FcChar8*>(family)) == 0;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

class FreeTypeGlyphs final : public GlyphSource {
public:
    FreeTypeGlyphs();
    ~FreeTypeGlyphs() override;
    FreeTypeGlyphs(const FreeTypeGlyphs&) = delete;
    FreeTypeGlyphs& operator=(const FreeTypeGlyphs&) = delete;

    FaceMetrics metrics(int pixels) override { return face(0, pixels).metrics; }
    Glyph render(int pixels, char32_t c) override;

private:
    struct Face {
        FT_Face face = nullptr;
        FaceMetrics metrics;
    };
    Face& face(int index, int pixels);

    FT_Library library_ = nullptr;
    std::string primaryFile_;
    std::string fallbackFile_;
    // Faces are opened on first use for each face index (0 primary, 1 fallback) and pixel size,
    // and are kept until destruction, including failed opens.
    std::map<std::pair<int, int>, Face> faces_;  // (face index, pixels)
};

FreeTypeGlyphs::FreeTypeGlyphs() {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType could not start");
    FcInit();
    bool exact = false;
    primaryFile_ = matchFamily("Arial Unicode MS", exact);
    if (!exact) {
        bool liberation = false;
        std::string file = matchFamily("Liberation Sans", liberation);
        // The Liberation match replaces the primary only when it truly is that family, or when the
        // first search gave no file. Otherwise fontconfig's substitute for the first family stays.
        if (liberation || primaryFile_.empty()) primaryFile_ = file;
    }
    bool dejavu = false;
    fallbackFile_ = matchFamily("DejaVu Sans", dejavu);
    // When neither family gave a file, the fallback file serves as the primary as well.
    if (primaryFile_.empty()) primaryFile_ = fallbackFile_;
    if (primaryFile_.empty()) {
        // A constructor that throws never runs the destructor, so the library is released here by
        // hand.
        FT_Done_FreeType(library_);
        throw std::runtime_error("no font found");
    }
}

FreeTypeGlyphs::~FreeTypeGlyphs() {
    for (auto& [key, f] : faces_)
        if (f.face) FT_Done_Face(f.face);
    FT_Done_FreeType(library_);
}

FreeTypeGlyphs::Face& FreeTypeGlyphs::face(int index, int pixels) {
    auto key = std::make_pair(index, pixels);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    Face f;
    const std::string& file = index == 0 ? primaryFile_ : fallbackFile_;
    // A face that fails to open is still cached, with a null handle, so the file is not retried at
    // that size and metrics() reports zeros.
    if (!file.empty() && FT_New_Face(library_, file.c_str(), 0, &f.face) == 0) {
        FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixels));
        // FreeType size metrics are in 1/64 pixel, and adding 63 before the shift rounds up. An
        // ascender of 1000 gives 1063 >> 6 = 16 pixels, where 15.6 would be exact.
        f.metrics.ascent = static_cast<int>((f.face->size->metrics.ascender + 63) >> 6);
        f.metrics.descent = static_cast<int>((-f.face->size->metrics.descender + 63) >> 6);
    } else {
        f.face = nullptr;
    }
    // std::map keeps references valid across later inserts. render relies on this when it holds
    // the primary face while the fallback is opened.
    return faces_.emplace(key, f).first->second;
}

Glyph FreeTypeGlyphs::render(int pixels, char32_t c) {
    Glyph g;
    Face* chosen = &face(0, pixels);
    FT_UInt index = chosen->face ? FT_Get_Char_Index(chosen->face, c) : 0;
    // Glyph index 0 means the primary face lacks the character. Only then is the fallback asked,
    // and it is used only if it has the character.
    if (index == 0) {
        Face& fallback = face(1, pixels);
        FT_UInt other = fallback.face ? FT_Get_Char_Index(fallback.face, c) : 0;
        if (other != 0) {
            chosen = &fallback;
            index = other;
        }
    }
    // When loading or rendering fails, the glyph comes back empty with no advance.
    if (chosen->face && FT_Load_Glyph(chosen->face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0 &&
        FT_Render_Glyph(chosen->face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        FT_GlyphSlot slot = chosen->face->glyph;
        g.width = static_cast<int>(slot->bitmap.width);
        g.height = static_cast<int>(slot->bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        // The advance rounds to the nearest pixel: (600 + 32) >> 6 gives 9 for an advance of 9.375
        // pixels.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.coverage.resize(static_cast<size_t>(g.width) * g.height);
        // Rows are copied one at a time because the bitmap's pitch, its bytes per row, may be
        // larger than its width.
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                g.coverage[static_cast<size_t>(y) * g.width + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    }
    return g;
}

}  // namespace

std::unique_ptr<GlyphSource> openSystemFonts() { return std::make_unique<FreeTypeGlyphs>(); }

}  // namespace vuzad
