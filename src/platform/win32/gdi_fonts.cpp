// The program's font on Windows, drawn by the system's own rasteriser.
//
// Debian ships no FreeType for mingw-w64, and GDI is what the fonts were
// hinted for: GetGlyphOutlineW renders one glyph at a time as grey levels,
// which is what the surface blends into its opaque background, so the
// surface and its pixel rules stay as they are. This file is the same
// glyph source as the FreeType one: "Arial Unicode MS" where it is installed,
// else Arial, and per glyph the first fallback family that has the glyph:
// Segoe UI Symbol (the check mark and the cross, as they have always looked),
// then the fonts Windows 10 and 11 ship for emoji, CJK and Hangul, Arabic and
// Hebrew, then the families Wine finds on Linux. Glyphs are drawn by index:
// GDI's own character lookup stops at the Basic Multilingual Plane, so a
// character beyond it (an emoji) is looked up in the font's character map.
//
// A line in a script that needs shaping or reordering (Hebrew, Arabic, the
// scripts of India...) is laid out by Uniscribe's string functions instead:
// ScriptStringAnalyse orders its runs by the bidirectional algorithm and
// shapes them, ScriptStringOut draws it with GDI in grey levels, and the line
// comes back as one picture that the surface blends like any glyph. Every
// other line is drawn glyph by glyph as above, so it looks as it always has.
#include <windows.h>
// After windows.h.
#include <usp10.h>

#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/font_cmap.h"
#include "platform/glyph_source.h"

namespace vuzad {

namespace {

constexpr wchar_t WantedFamily[] = L"Arial Unicode MS";
// Arial, or where it is missing (Wine on Linux) a family with its metrics.
constexpr const wchar_t* MetricFamilies[] = {L"Arial", L"Liberation Sans"};
// Looked for at the first character the program's family lacks, in this
// order; the first installed one that has a glyph serves it.
constexpr const wchar_t* FallbackFamilies[] = {
    L"Segoe UI Symbol", L"Segoe UI Emoji", L"Microsoft YaHei", L"Yu Gothic", L"Malgun Gothic", L"Segoe UI",
    // Under Wine on Linux.
    L"DejaVu Sans", L"Noto Sans CJK JP", L"Noto Sans Arabic", L"Noto Sans Hebrew", L"Noto Emoji", L"Noto Color Emoji",
    L"Noto Sans Symbols2"};
// GDI gives 65 grey levels (0..64); the surface blends 0..255.
constexpr int GdiGreyLevels = 64;

int CALLBACK noteFamilyFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool familyInstalled(HDC dc, const wchar_t* family) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, family, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(dc, &wanted, &noteFamilyFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The font's 'cmap' table, as GetFontData names it.
constexpr DWORD CmapTable = 'c' | 'm' << 8 | 'a' << 16 | 'p' << 24;

std::string narrowAscii(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

class GdiGlyphs final : public GlyphSource {
public:
    GdiGlyphs();
    ~GdiGlyphs() override;
    GdiGlyphs(const GdiGlyphs&) = delete;
    GdiGlyphs& operator=(const GdiGlyphs&) = delete;

    FaceMetrics metrics(int pixels) override { return face(0, pixels).metrics; }
    Glyph render(int pixels, char32_t c) override;
    std::vector<Shaped> shape(int pixels, std::u32string_view text) override;
    Glyph renderShaped(int pixels, int font, uint32_t index) override;

private:
    struct Face {
        HFONT font = nullptr;
        FaceMetrics metrics;
    };
    Face& face(int index, int pixels);
    // The glyph of the character in the family, or 0xFFFF where it has none.
    WORD glyphIndex(int family, int pixels, char32_t c);
    void findFallbacks();

    HDC dc_ = nullptr;
    std::vector<std::string> families_;  // the program's family, then the installed fallbacks
    bool fallbacksFound_ = false;
    std::map<std::pair<int, int>, Face> faces_;          // (family, pixels)
    std::map<int, std::vector<uint8_t>> characterMaps_;  // per family, read at its first character beyond the BMP
    // Lines laid out by Uniscribe, each a picture, until the caller takes it.
    std::map<uint32_t, Glyph> linePictures_;
    uint32_t nextLinePicture_ = 0;
};

// The font number that stands for a line laid out whole by Uniscribe.
constexpr int LinePicture = 0xFFFF;

GdiGlyphs::GdiGlyphs() {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) throw std::runtime_error("no drawing context for text");
    dc_ = dc;
    std::string primary;
    if (familyInstalled(dc, WantedFamily)) primary = narrowAscii(WantedFamily);
    for (const wchar_t* family : MetricFamilies)
        if (primary.empty() && familyInstalled(dc, family)) primary = narrowAscii(family);
    if (primary.empty()) {
        DeleteDC(dc);
        throw std::runtime_error("no font found");
    }
    families_.push_back(primary);
}

void GdiGlyphs::findFallbacks() {
    fallbacksFound_ = true;
    for (const wchar_t* family : FallbackFamilies)
        if (familyInstalled(dc_, family)) families_.push_back(narrowAscii(family));
}

GdiGlyphs::~GdiGlyphs() {
    for (auto& [key, f] : faces_)
        if (f.font) DeleteObject(f.font);
    DeleteDC(dc_);
}

GdiGlyphs::Face& GdiGlyphs::face(int index, int pixels) {
    auto key = std::make_pair(index, pixels);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    Face f;
    const std::string& family = families_[static_cast<size_t>(index)];
    std::wstring name(family.begin(), family.end());
    // A negative height asks for the em size, as FreeType's pixel size does.
    f.font = CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                         CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, name.c_str());
    TEXTMETRICW metrics{};
    if (f.font) {
        HGDIOBJ before = SelectObject(dc_, f.font);
        if (GetTextMetricsW(dc_, &metrics)) {
            f.metrics.ascent = metrics.tmAscent;
            f.metrics.descent = metrics.tmDescent;
        }
        SelectObject(dc_, before);
    }
    return faces_.emplace(key, f).first->second;
}

WORD GdiGlyphs::glyphIndex(int family, int pixels, char32_t c) {
    Face& f = face(family, pixels);
    if (!f.font) return 0xFFFF;
    HGDIOBJ before = SelectObject(dc_, f.font);
    WORD index = 0xFFFF;
    if (c < 0x10000) {
        const WCHAR unit = static_cast<WCHAR>(c);
        GetGlyphIndicesW(dc_, &unit, 1, &index, GGI_MARK_NONEXISTING_GLYPHS);
    } else {
        auto known = characterMaps_.find(family);
        if (known == characterMaps_.end()) {
            std::vector<uint8_t> table;
            const DWORD size = GetFontData(dc_, CmapTable, 0, nullptr, 0);
            if (size != GDI_ERROR && size > 0) {
                table.resize(size);
                if (GetFontData(dc_, CmapTable, 0, table.data(), size) != size) table.clear();
            }
            known = characterMaps_.emplace(family, std::move(table)).first;
        }
        const uint32_t glyph = glyphInFullRangeCmap(known->second.data(), known->second.size(), c);
        if (glyph != 0 && glyph < 0xFFFF) index = static_cast<WORD>(glyph);
    }
    SelectObject(dc_, before);
    return index;
}

Glyph GdiGlyphs::render(int pixels, char32_t c) {
    Glyph g;
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return g;
    int family = 0;
    WORD index = glyphIndex(0, pixels, c);
    if (index == 0xFFFF && !fallbacksFound_) findFallbacks();
    for (size_t i = 1; index == 0xFFFF && i < families_.size(); ++i) {
        index = glyphIndex(static_cast<int>(i), pixels, c);
        if (index != 0xFFFF) family = static_cast<int>(i);
    }
    if (index == 0xFFFF) return g;
    Face& chosen = face(family, pixels);
    g.font = families_[static_cast<size_t>(family)];
    HDC dc = dc_;
    HGDIOBJ before = SelectObject(dc, chosen.font);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS metrics{};
    const UINT format = GGO_GRAY8_BITMAP | GGO_GLYPH_INDEX;
    const DWORD size = GetGlyphOutlineW(dc, index, format, &metrics, 0, nullptr, &identity);
    if (size != GDI_ERROR) {
        g.advance = metrics.gmCellIncX;
        // A blank glyph (the space) has no bitmap; GDI still reports a
        // one-pixel black box for it.
        if (size > 0) {
            std::vector<uint8_t> grey(size);
            GetGlyphOutlineW(dc, index, format, &metrics, size, grey.data(), &identity);
            g.width = static_cast<int>(metrics.gmBlackBoxX);
            g.height = static_cast<int>(metrics.gmBlackBoxY);
            g.left = metrics.gmptGlyphOrigin.x;
            g.top = metrics.gmptGlyphOrigin.y;
            const int pitch = (g.width + 3) & ~3;  // rows are padded to whole 32-bit words
            g.coverage.resize(static_cast<size_t>(g.width) * g.height);
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    const int level = grey[static_cast<size_t>(y) * pitch + x];
                    g.coverage[static_cast<size_t>(y) * g.width + x] =
                        static_cast<uint8_t>((level * 255 + GdiGreyLevels / 2) / GdiGreyLevels);
                }
        }
    } else {
        g.font.clear();  // a glyph GDI cannot draw (a bitmap-only font's) counts as missing
    }
    SelectObject(dc, before);
    return g;
}

std::vector<GlyphSource::Shaped> GdiGlyphs::shape(int pixels, std::u32string_view text) {
    std::wstring wide;
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
        if (c >= 0x10000) {
            wide.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(c));
        }
    }
    const int length = static_cast<int>(wide.size());
    // Text with nothing to shape or reorder is drawn glyph by glyph: only the
    // scripts from Hebrew on count (a soft hyphen, a combining accent on a
    // Latin letter are drawn as they always were).
    bool complex = false;
    for (char32_t c : text) {
        const WCHAR unit = static_cast<WCHAR>(c);
        if (c >= 0x590 && c < 0x10000 && ScriptIsComplex(&unit, 1, SIC_COMPLEX) == S_OK) {
            complex = true;
            break;
        }
    }
    if (!complex) return {};

    // The line reads right to left when its first strong character does.
    std::vector<WORD> types(wide.size());
    GetStringTypeW(CT_CTYPE2, wide.c_str(), length, types.data());
    DWORD flags = SSA_GLYPHS | SSA_FALLBACK | SSA_LINK;
    for (size_t i = 0; i < wide.size(); ++i) {
        if (types[i] == C2_LEFTTORIGHT) break;
        if (types[i] != C2_RIGHTTOLEFT) continue;
        flags |= SSA_RTL;
        break;
    }
    // The program's family; Uniscribe finds a font for each script it lacks.
    Face& chosen = face(0, pixels);
    if (!chosen.font) return {};
    const FaceMetrics& own = face(0, pixels).metrics;
    // Room above and below the line for ink that reaches past the font's
    // ascent and descent; the surface cuts it at the text's cell.
    const int margin = pixels;
    const int height = own.ascent + own.descent + 2 * margin;

    HGDIOBJ before = SelectObject(dc_, chosen.font);
    SCRIPT_STRING_ANALYSIS analysis = nullptr;
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    if (flags & SSA_RTL) state.uBidiLevel = 1;  // the paragraph's level: right to left
    std::vector<GlyphSource::Shaped> shaped;
    if (ScriptStringAnalyse(dc_, wide.c_str(), length, length * 3 / 2 + 16, -1, flags, 0, &control, &state, nullptr,
                            nullptr, nullptr, &analysis) == S_OK) {
        const SIZE* size = ScriptString_pSize(analysis);
        const int width = size ? static_cast<int>(size->cx) : 0;
        Glyph picture;
        picture.font = families_[0];
        picture.width = width;
        picture.height = height;
        picture.left = 0;
        picture.top = margin + own.ascent;
        picture.advance = width;
        if (width > 0) {
            // White on black in a 32-bit picture: a grey level is the ink's coverage.
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = width;
            info.bmiHeader.biHeight = -height;  // rows from the top down
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void* bits = nullptr;
            HBITMAP bitmap = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            if (bitmap && bits) {
                std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
                HGDIOBJ oldBitmap = SelectObject(dc_, bitmap);
                SetTextColor(dc_, RGB(255, 255, 255));
                SetBkMode(dc_, TRANSPARENT);
                // The baseline sits `margin` + ascent rows down: the text's
                // top is where the program's family's ascent begins.
                const int top = margin + own.ascent - chosen.metrics.ascent;
                ScriptStringOut(analysis, 0, top, 0, nullptr, 0, 0, FALSE);
                GdiFlush();
                const auto* pixelsOut = static_cast<const uint32_t*>(bits);
                picture.coverage.resize(static_cast<size_t>(width) * height);
                for (size_t i = 0; i < picture.coverage.size(); ++i)
                    picture.coverage[i] = static_cast<uint8_t>((pixelsOut[i] >> 8) & 0xFF);
                SelectObject(dc_, oldBitmap);
            }
            if (bitmap) DeleteObject(bitmap);
        }
        ScriptStringFree(&analysis);
        const uint32_t number = nextLinePicture_++;
        linePictures_.emplace(number, std::move(picture));
        GlyphSource::Shaped whole;
        whole.font = LinePicture;
        whole.index = number;
        whole.rightToLeft = (flags & SSA_RTL) != 0;
        shaped.push_back(whole);
    }
    SelectObject(dc_, before);
    return shaped;
}

Glyph GdiGlyphs::renderShaped(int, int font, uint32_t index) {
    if (font != LinePicture) return Glyph{};
    auto it = linePictures_.find(index);
    if (it == linePictures_.end()) return Glyph{};
    Glyph picture = std::move(it->second);
    linePictures_.erase(it);
    return picture;
}

}  // namespace

std::unique_ptr<GlyphSource> openSystemFonts() { return std::make_unique<GdiGlyphs>(); }

}  // namespace vuzad
