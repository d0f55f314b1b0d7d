// The program's font on Windows, drawn by the system's own rasteriser.
//
// Debian ships no FreeType for mingw-w64, and GDI is what the fonts were
// hinted for: GetGlyphOutlineW renders one glyph at a time as grey levels,
// which is what the surface blends into its opaque background, so the
// surface and its pixel rules stay as they are. This file gives the same
// FontLibrary as the FreeType one: "Arial Unicode MS" where it is installed,
// else Arial, and per glyph a fallback for the few characters Arial lacks
// (the check mark and the cross): Segoe UI Symbol on Windows, DejaVu Sans
// where Wine runs it on Linux.
#include <windows.h>

#include <cmath>
#include <stdexcept>

#include "app/surface/fonts.h"

namespace vuzad {

namespace {

constexpr wchar_t WantedFamily[] = L"Arial Unicode MS";
// Arial, or where it is missing (Wine on Linux) a family with its metrics.
constexpr const wchar_t* MetricFamilies[] = {L"Arial", L"Liberation Sans"};
constexpr const wchar_t* FallbackFamilies[] = {L"Segoe UI Symbol", L"DejaVu Sans"};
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

std::string narrowAscii(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

}  // namespace

struct FontLibrary::Face {
    HFONT font = nullptr;
    int ascent = 0;
    int descent = 0;
    ~Face() {
        if (font) DeleteObject(font);
    }
};

// Here library_ is the drawing context the glyphs are rendered in, and
// primaryFile_ and fallbackFile_ hold family names: GDI finds fonts by name.
FontLibrary::FontLibrary() {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) throw std::runtime_error("no drawing context for text");
    library_ = dc;
    if (familyInstalled(dc, WantedFamily)) primaryFile_ = narrowAscii(WantedFamily);
    for (const wchar_t* family : MetricFamilies)
        if (primaryFile_.empty() && familyInstalled(dc, family)) primaryFile_ = narrowAscii(family);
    if (primaryFile_.empty()) {
        DeleteDC(dc);
        throw std::runtime_error("no font found");
    }
    for (const wchar_t* family : FallbackFamilies)
        if (fallbackFile_.empty() && familyInstalled(dc, family)) fallbackFile_ = narrowAscii(family);
}

FontLibrary::~FontLibrary() {
    faces_.clear();
    if (library_) DeleteDC(static_cast<HDC>(library_));
}

int FontLibrary::pixelSize(double points) { return static_cast<int>(std::lrint(points * 96.0 / 72.0)); }

FontLibrary::Face& FontLibrary::face(int index, int pixels) {
    auto key = std::make_pair(index, pixels);
    auto it = faces_.find(key);
    if (it != faces_.end()) return *it->second;
    auto f = std::make_unique<Face>();
    const std::string& family = index == 0 ? primaryFile_ : fallbackFile_;
    if (!family.empty()) {
        std::wstring name(family.begin(), family.end());
        // A negative height asks for the em size, as FreeType's pixel size does.
        f->font = CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                              CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, name.c_str());
        HDC dc = static_cast<HDC>(library_);
        TEXTMETRICW metrics{};
        if (f->font) {
            HGDIOBJ before = SelectObject(dc, f->font);
            if (GetTextMetricsW(dc, &metrics)) {
                f->ascent = metrics.tmAscent;
                f->descent = metrics.tmDescent;
            }
            SelectObject(dc, before);
        }
    }
    return *faces_.emplace(key, std::move(f)).first->second;
}

int FontLibrary::ascent(int pixels) { return face(0, pixels).ascent; }

int FontLibrary::lineHeight(int pixels) {
    Face& f = face(0, pixels);
    return f.ascent + f.descent;
}

const Glyph& FontLibrary::glyph(int pixels, char32_t c) {
    auto key = std::make_pair(pixels, c);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;

    Glyph g;
    HDC dc = static_cast<HDC>(library_);
    // GDI draws one UTF-16 unit per call; the program's texts stay within
    // the Basic Multilingual Plane, and anything beyond it is left blank.
    if (c <= 0xFFFF) {
        const WCHAR unit = static_cast<WCHAR>(c);
        Face* chosen = &face(0, pixels);
        WORD index = 0xFFFF;
        HGDIOBJ before = SelectObject(dc, chosen->font);
        GetGlyphIndicesW(dc, &unit, 1, &index, GGI_MARK_NONEXISTING_GLYPHS);
        if (index == 0xFFFF) {
            Face& fallback = face(1, pixels);
            WORD other = 0xFFFF;
            if (fallback.font) {
                SelectObject(dc, fallback.font);
                GetGlyphIndicesW(dc, &unit, 1, &other, GGI_MARK_NONEXISTING_GLYPHS);
                if (other != 0xFFFF) chosen = &fallback;
                else SelectObject(dc, chosen->font);
            }
        }
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        GLYPHMETRICS metrics{};
        const DWORD size = GetGlyphOutlineW(dc, unit, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, &identity);
        if (size != GDI_ERROR) {
            g.advance = metrics.gmCellIncX;
            // A blank glyph (the space) has no bitmap; GDI still reports a
            // one-pixel black box for it.
            if (size > 0) {
                std::vector<uint8_t> grey(size);
                GetGlyphOutlineW(dc, unit, GGO_GRAY8_BITMAP, &metrics, size, grey.data(), &identity);
                g.width = static_cast<int>(metrics.gmBlackBoxX);
                g.height = static_cast<int>(metrics.gmBlackBoxY);
                g.left = metrics.gmptGlyphOrigin.x;
                g.top = metrics.gmptGlyphOrigin.y;
                const int pitch = (g.width + 3) & ~3;   // rows are padded to whole 32-bit words
                g.coverage.resize(static_cast<size_t>(g.width) * g.height);
                for (int y = 0; y < g.height; ++y)
                    for (int x = 0; x < g.width; ++x) {
                        const int level = grey[static_cast<size_t>(y) * pitch + x];
                        g.coverage[static_cast<size_t>(y) * g.width + x] =
                            static_cast<uint8_t>((level * 255 + GdiGreyLevels / 2) / GdiGreyLevels);
                    }
            }
        }
        SelectObject(dc, before);
    }
    return glyphs_.emplace(key, std::move(g)).first->second;
}

}  // namespace vuzad
