// The program's font on Linux: fontconfig finds the files, FreeType renders
// the glyphs as 8-bit grey levels at 96 DPI (colour emoji as colour bitmaps
// brought to the line's height), FriBidi orders a line's runs and HarfBuzz
// shapes each run with the font that has its characters.
#include <ft2build.h>

#include <fontconfig/fontconfig.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/glyph_source.h"
#include "platform/sdl/text_runs.h"

namespace vuzad {

namespace {

// One font face in a file.
struct FontFile {
    std::string file;
    int index = 0;
    std::string family;
};

std::string stringOf(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

FontFile fontOf(FcPattern* pattern) {
    FontFile font;
    font.file = stringOf(pattern, FC_FILE);
    font.family = stringOf(pattern, FC_FAMILY);
    int index = 0;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch) font.index = index;
    return font;
}

// The best match for a family, and whether the match really is that family
// (fontconfig always answers with something).
FontFile matchFamily(const char* family, bool& exact) {
    exact = false;
    FontFile font;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (!pattern) return font;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        font = fontOf(match);
        exact = FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(font.family.c_str()),
                                   reinterpret_cast<const FcChar8*>(family)) == 0;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return font;
}

// The system's fallback fonts in fontconfig's order of preference for a
// sans-serif text, each with the characters it has: the first that has a
// character serves it, as in any fontconfig program.
class FallbackSet {
public:
    FallbackSet() {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        if (!pattern) return;
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Trimmed: a font that adds no character to those before it can
        // never serve one.
        FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        if (sorted) {
            for (int i = 0; i < sorted->nfont; ++i) {
                FcCharSet* characters = nullptr;
                if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch) continue;
                FontFile font = fontOf(sorted->fonts[i]);
                if (font.file.empty()) continue;
                fonts_.push_back(font);
                characters_.push_back(FcCharSetCopy(characters));
            }
            FcFontSetDestroy(sorted);
        }
        FcPatternDestroy(pattern);
    }
    ~FallbackSet() {
        for (FcCharSet* set : characters_) FcCharSetDestroy(set);
    }
    FallbackSet(const FallbackSet&) = delete;
    FallbackSet& operator=(const FallbackSet&) = delete;

    // The first font that has the character, or nullptr.
    const FontFile* fontFor(char32_t c) const {
        for (size_t i = 0; i < fonts_.size(); ++i)
            if (FcCharSetHasChar(characters_[i], static_cast<FcChar32>(c))) return &fonts_[i];
        return nullptr;
    }

private:
    std::vector<FontFile> fonts_;
    std::vector<FcCharSet*> characters_;
};

// A colour bitmap (premultiplied BGRA rows) brought down to `scale` of its
// size by averaging the pixels that fall into each new one, as premultiplied
// 0xAARRGGBB; the alpha also becomes the coverage.
void scaleColourBitmap(const FT_Bitmap& bitmap, double scale, Glyph& g) {
    const int width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
    g.width = std::max(1, static_cast<int>(std::lround(width * scale)));
    g.height = std::max(1, static_cast<int>(std::lround(height * scale)));
    std::vector<uint32_t> sums(static_cast<size_t>(g.width) * g.height * 5, 0);
    for (int y = 0; y < height; ++y) {
        const int ty = std::min(g.height - 1, static_cast<int>(y * scale));
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < width; ++x) {
            const int tx = std::min(g.width - 1, static_cast<int>(x * scale));
            uint32_t* sum = &sums[(static_cast<size_t>(ty) * g.width + tx) * 5];
            for (int channel = 0; channel < 4; ++channel) sum[channel] += row[x * 4 + channel];  // B, G, R, A
            sum[4] += 1;
        }
    }
    g.coverage.resize(static_cast<size_t>(g.width) * g.height);
    g.colour.resize(g.coverage.size());
    for (size_t i = 0; i < g.coverage.size(); ++i) {
        const uint32_t* sum = &sums[i * 5];
        const uint32_t n = std::max<uint32_t>(sum[4], 1);
        auto average = [&](int channel) { return (sum[channel] + n / 2) / n; };
        const uint32_t alpha = average(3);
        g.coverage[i] = static_cast<uint8_t>(alpha);
        g.colour[i] = alpha << 24 | std::min(average(2), alpha) << 16 | std::min(average(1), alpha) << 8 |
                      std::min(average(0), alpha);
    }
}

class FreeTypeGlyphs final : public GlyphSource {
public:
    FreeTypeGlyphs();
    ~FreeTypeGlyphs() override;
    FreeTypeGlyphs(const FreeTypeGlyphs&) = delete;
    FreeTypeGlyphs& operator=(const FreeTypeGlyphs&) = delete;

    FaceMetrics metrics(int pixels) override { return face(0, pixels).metrics; }
    Glyph render(int pixels, char32_t c) override;
    std::vector<Shaped> shape(int pixels, std::u32string_view text) override;
    Glyph renderShaped(int pixels, int font, uint32_t index) override;

private:
    struct Face {
        FT_Face face = nullptr;
        FaceMetrics metrics;
        // A font of bitmaps at fixed sizes (colour emoji): the strike's
        // glyphs are scaled by this much to the line's height.
        double bitmapScale = 0;
        hb_font_t* shaper = nullptr;  // made at the first run shaped with it
    };
    struct FontGlyph {
        int font = -1;
        FT_UInt index = 0;
    };
    Face& face(int font, int pixels);
    // The font that draws a character and its glyph there; no font is -1.
    FontGlyph fontFor(int pixels, char32_t c);
    hb_font_t* shaper(int font, int pixels);
    // The font's layout tables, read from its file as it is mapped in memory.
    hb_face_t* layoutTables(int font);
    void shapeRun(int pixels, std::u32string_view text, const TextRun& run, int number, std::vector<Shaped>& out);
    // The font that serves a character the program's family lacks, or -1.
    int fallbackFor(char32_t c);
    int fontNumber(const FontFile& font);
    Glyph renderFrom(int font, int pixels, FT_UInt index);

    FT_Library library_ = nullptr;
    // The program's family first, then every fallback font used so far.
    std::vector<FontFile> fonts_;
    bool fixedFallbackLooked_ = false;
    int fixedFallback_ = -1;
    std::unique_ptr<FallbackSet> fallbackSet_;  // made at the first character the family lacks
    std::map<char32_t, int> fallbackFor_;
    std::map<std::pair<int, int>, Face> faces_;  // (font, pixels)
    hb_buffer_t* buffer_ = nullptr;
    std::map<int, hb_face_t*> layoutTables_;  // per font
};

FreeTypeGlyphs::FreeTypeGlyphs() {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType could not start");
    FcInit();
    bool exact = false;
    FontFile primary = matchFamily("Arial Unicode MS", exact);
    if (!exact) {
        bool liberation = false;
        FontFile metric = matchFamily("Liberation Sans", liberation);
        if (liberation || primary.file.empty()) primary = metric;
    }
    if (primary.file.empty()) {
        FT_Done_FreeType(library_);
        throw std::runtime_error("no font found");
    }
    fonts_.push_back(primary);
}

FreeTypeGlyphs::~FreeTypeGlyphs() {
    if (buffer_) hb_buffer_destroy(buffer_);
    for (auto& [font, tables] : layoutTables_) hb_face_destroy(tables);
    for (auto& [key, f] : faces_) {
        if (f.shaper) hb_font_destroy(f.shaper);
        if (f.face) FT_Done_Face(f.face);
    }
    FT_Done_FreeType(library_);
}

int FreeTypeGlyphs::fontNumber(const FontFile& font) {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].file == font.file && fonts_[i].index == font.index) return static_cast<int>(i);
    fonts_.push_back(font);
    return static_cast<int>(fonts_.size() - 1);
}

FreeTypeGlyphs::Face& FreeTypeGlyphs::face(int font, int pixels) {
    auto key = std::make_pair(font, pixels);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    Face f;
    const FontFile& file = fonts_[static_cast<size_t>(font)];
    if (FT_New_Face(library_, file.file.c_str(), file.index, &f.face) != 0) {
        f.face = nullptr;
    } else if (FT_IS_SCALABLE(f.face)) {
        FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixels));
        f.metrics.ascent = static_cast<int>((f.face->size->metrics.ascender + 63) >> 6);
        f.metrics.descent = static_cast<int>((-f.face->size->metrics.descender + 63) >> 6);
    } else if (f.face->num_fixed_sizes > 0 && FT_Select_Size(f.face, 0) == 0) {
        // The strike is scaled so that its line is as high as the program's
        // family's line at this size.
        const FaceMetrics& own = face(0, pixels).metrics;
        const double line = static_cast<double>(f.face->size->metrics.ascender - f.face->size->metrics.descender) / 64;
        f.bitmapScale = line > 0 ? (own.ascent + own.descent) / line : 1;
        f.metrics = own;
    } else {
        FT_Done_Face(f.face);
        f.face = nullptr;
    }
    return faces_.emplace(key, f).first->second;
}

int FreeTypeGlyphs::fallbackFor(char32_t c) {
    auto known = fallbackFor_.find(c);
    if (known != fallbackFor_.end()) return known->second;
    int font = -1;
    if (!fallbackSet_) fallbackSet_ = std::make_unique<FallbackSet>();
    if (const FontFile* file = fallbackSet_->fontFor(c)) font = fontNumber(*file);
    fallbackFor_.emplace(c, font);
    return font;
}

FreeTypeGlyphs::FontGlyph FreeTypeGlyphs::fontFor(int pixels, char32_t c) {
    // The program's family.
    Face& own = face(0, pixels);
    if (FT_UInt index = own.face ? FT_Get_Char_Index(own.face, c) : 0) return {0, index};
    // DejaVu Sans, the family's own fallback for the check mark, the cross
    // and the like, keeps those as they have always looked.
    if (!fixedFallbackLooked_) {
        fixedFallbackLooked_ = true;
        bool dejavu = false;
        FontFile file = matchFamily("DejaVu Sans", dejavu);
        if (dejavu) fixedFallback_ = fontNumber(file);
    }
    if (fixedFallback_ >= 0) {
        Face& fixed = face(fixedFallback_, pixels);
        if (FT_UInt index = fixed.face ? FT_Get_Char_Index(fixed.face, c) : 0) return {fixedFallback_, index};
    }
    // Any other script: the first fallback font that has the character.
    const int font = fallbackFor(c);
    if (font >= 0) {
        Face& other = face(font, pixels);
        if (FT_UInt index = other.face ? FT_Get_Char_Index(other.face, c) : 0) return {font, index};
    }
    return {};
}

Glyph FreeTypeGlyphs::render(int pixels, char32_t c) {
    const FontGlyph found = fontFor(pixels, c);
    return found.font >= 0 ? renderFrom(found.font, pixels, found.index) : Glyph{};
}

Glyph FreeTypeGlyphs::renderShaped(int pixels, int font, uint32_t index) {
    if (font < 0 || static_cast<size_t>(font) >= fonts_.size() || !face(font, pixels).face) return Glyph{};
    return renderFrom(font, pixels, index);
}

hb_face_t* FreeTypeGlyphs::layoutTables(int font) {
    auto known = layoutTables_.find(font);
    if (known != layoutTables_.end()) return known->second;
    const FontFile& file = fonts_[static_cast<size_t>(font)];
    hb_blob_t* blob = hb_blob_create_from_file(file.file.c_str());  // empty where the file cannot be read
    hb_face_t* tables = hb_face_create(blob, static_cast<unsigned>(file.index));
    hb_blob_destroy(blob);
    return layoutTables_.emplace(font, tables).first->second;
}

hb_font_t* FreeTypeGlyphs::shaper(int font, int pixels) {
    Face& f = face(font, pixels);
    if (!f.shaper && f.face) {
        f.shaper = hb_font_create(layoutTables(font));
        // Positions come back in 1/64 pixel.
        hb_font_set_scale(f.shaper, pixels * 64, pixels * 64);
        hb_font_set_ppem(f.shaper, static_cast<unsigned>(pixels), static_cast<unsigned>(pixels));
    }
    return f.shaper;
}

namespace {

// Marks, joiners and variation selectors belong with the character before
// them: they are drawn with its font wherever that font has them.
bool belongsToCharacterBefore(char32_t c, hb_unicode_general_category_t category) {
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK || c == 0x200C || c == 0x200D ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// Scripts drawn as they always were, glyph by glyph: no ligatures and no
// contextual forms, besides no kerning anywhere.
bool drawnGlyphByGlyph(hb_script_t script) {
    return script == HB_SCRIPT_LATIN || script == HB_SCRIPT_GREEK || script == HB_SCRIPT_CYRILLIC ||
           script == HB_SCRIPT_COMMON;
}

// A run whose glyphs are the font's own for each character, one for one, at
// their own advances, whatever a shaper did with it: left to right, in a
// script whose letters neither join nor combine (with ligatures and kerning
// left out for Latin, Greek and Cyrillic), and no character that combines
// with its neighbours (marks, conjoining jamo, joiners, variation
// selectors, flags and skin tones). It is taken from the character map
// directly, which is many times faster than shaping it.
bool glyphsAreTheFontsOwn(std::u32string_view run, hb_script_t script, hb_unicode_funcs_t* unicode) {
    if (!drawnGlyphByGlyph(script) && script != HB_SCRIPT_HAN && script != HB_SCRIPT_HIRAGANA &&
        script != HB_SCRIPT_KATAKANA && script != HB_SCRIPT_HANGUL && script != HB_SCRIPT_BOPOMOFO)
        return false;
    for (char32_t c : run) {
        if (c < 0x300) continue;
        switch (hb_unicode_general_category(unicode, c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_FORMAT: return false;
        default: break;
        }
        if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF) ||
            (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
            c >= 0xE0000)
            return false;
    }
    return true;
}

}  // namespace

std::vector<GlyphSource::Shaped> FreeTypeGlyphs::shape(int pixels, std::u32string_view text) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<int> fonts(text.size(), -1);
    std::vector<FT_UInt> glyphs(text.size(), 0);
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (i > 0 && fonts[i - 1] >= 0 && belongsToCharacterBefore(c, hb_unicode_general_category(unicode, c))) {
            Face& before = face(fonts[i - 1], pixels);
            if (FT_UInt index = before.face ? FT_Get_Char_Index(before.face, c) : 0) {
                fonts[i] = fonts[i - 1];
                glyphs[i] = index;
                continue;
            }
        }
        const FontGlyph found = fontFor(pixels, c);
        fonts[i] = found.font;
        glyphs[i] = found.index;
    }
    std::vector<Shaped> shaped;
    shaped.reserve(text.size());
    const std::vector<TextRun> runs = visualRuns(text, fonts);
    for (size_t r = 0; r < runs.size(); ++r) {
        const TextRun& run = runs[r];
        if (run.font >= 0 && !run.rightToLeft &&
            glyphsAreTheFontsOwn(text.substr(run.start, run.length), run.script, unicode)) {
            for (size_t i = run.start; i < run.start + run.length; ++i) {
                Shaped g;
                g.font = run.font;
                g.index = glyphs[i];
                g.run = static_cast<int>(r);
                shaped.push_back(g);
            }
            continue;
        }
        shapeRun(pixels, text, run, static_cast<int>(r), shaped);
    }
    return shaped;
}

void FreeTypeGlyphs::shapeRun(int pixels, std::u32string_view text, const TextRun& run, int number,
                              std::vector<Shaped>& out) {
    hb_font_t* font = run.font >= 0 ? shaper(run.font, pixels) : nullptr;
    if (!font) {
        // Characters no font has: each stands for itself.
        for (size_t i = 0; i < run.length; ++i) {
            const size_t at = run.rightToLeft ? run.start + run.length - 1 - i : run.start + i;
            Shaped missing;
            missing.index = text[at];
            missing.run = number;
            missing.rightToLeft = run.rightToLeft;
            out.push_back(missing);
        }
        return;
    }
    if (!buffer_) buffer_ = hb_buffer_create();
    hb_buffer_clear_contents(buffer_);
    // The whole line goes in, the run marked in it: letters join across the
    // run's ends as they would inside it.
    hb_buffer_add_utf32(buffer_, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(run.start), static_cast<int>(run.length));
    hb_buffer_set_direction(buffer_, run.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer_, run.script);
    hb_buffer_set_language(buffer_, hb_language_get_default());
    // A soft hyphen, a joiner or a mark of direction a font draws is drawn,
    // as it always was: a name with one shows where it is; a mark with no
    // letter before it stands alone, with no dotted circle added.
    hb_buffer_set_flags(
        buffer_, static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_PRESERVE_DEFAULT_IGNORABLES |
                                                HB_BUFFER_FLAG_DO_NOT_INSERT_DOTTED_CIRCLE |
                                                (run.start == 0 ? HB_BUFFER_FLAG_BOT : 0) |
                                                (run.start + run.length == text.size() ? HB_BUFFER_FLAG_EOT : 0)));
    static const hb_feature_t withoutKerning[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u}};
    static const hb_feature_t glyphByGlyph[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                                {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                                {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u},
                                                {HB_TAG('c', 'a', 'l', 't'), 0, 0, ~0u}};
    if (drawnGlyphByGlyph(run.script)) hb_shape(font, buffer_, glyphByGlyph, std::size(glyphByGlyph));
    else hb_shape(font, buffer_, withoutKerning, std::size(withoutKerning));
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer_, &count);
    for (unsigned i = 0; i < count; ++i) {
        Shaped g;
        g.font = run.font;
        g.index = info[i].codepoint;
        g.advance = position[i].x_advance;
        g.xOffset = position[i].x_offset;
        g.yOffset = position[i].y_offset;
        g.ownAdvance = position[i].x_advance == hb_font_get_glyph_h_advance(font, info[i].codepoint);
        g.run = number;
        g.rightToLeft = run.rightToLeft;
        out.push_back(g);
    }
}

Glyph FreeTypeGlyphs::renderFrom(int font, int pixels, FT_UInt index) {
    Glyph g;
    g.font = fonts_[static_cast<size_t>(font)].family;
    Face& f = face(font, pixels);
    FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;
    if (FT_HAS_COLOR(f.face)) flags |= FT_LOAD_COLOR;
    if (FT_Load_Glyph(f.face, index, flags) != 0) return g;
    FT_GlyphSlot slot = f.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        const double scale = f.bitmapScale > 0 ? f.bitmapScale : 1;
        scaleColourBitmap(bitmap, scale, g);
        g.left = static_cast<int>(std::lround(slot->bitmap_left * scale));
        g.top = static_cast<int>(std::lround(slot->bitmap_top * scale));
        g.advance = static_cast<int>(std::lround(slot->advance.x / 64.0 * scale));
        return g;
    }
    g.width = static_cast<int>(bitmap.width);
    g.height = static_cast<int>(bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.coverage.resize(static_cast<size_t>(g.width) * g.height);
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < g.width; ++x) {
            uint8_t level = row[x];
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) level = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
            g.coverage[static_cast<size_t>(y) * g.width + x] = level;
        }
    }
    return g;
}

}  // namespace

std::unique_ptr<GlyphSource> openSystemFonts() { return std::make_unique<FreeTypeGlyphs>(); }

}  // namespace vuzad
