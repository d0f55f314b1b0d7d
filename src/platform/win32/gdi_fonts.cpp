// The program's font on Windows, drawn by the system's own rasteriser.
//
// Debian ships no FreeType for mingw-w64, and GDI is what the fonts were
// hinted for: GetGlyphOutlineW renders one glyph at a time as grey levels,
// which is what the surface blends into its opaque background, so the
// surface and its pixel rules stay as they are. This file is the same
// glyph source as the FreeType one: "Arial Unicode MS" where it is installed,
// else Arial, and per glyph a fallback for the few characters Arial lacks
// (the check mark and the cross): Segoe UI Symbol on Windows, DejaVu Sans
// where Wine runs it on Linux.
#include <windows.h>

#include <cmath>
#include <stdexcept>

#include <map>
#include <string>

#include "platform/glyph_source.h"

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

class GdiGlyphs final : public GlyphSource {
public:
    GdiGlyphs();
    ~GdiGlyphs() override;
    GdiGlyphs(const GdiGlyphs&) = delete;
    GdiGlyphs& operator=(const GdiGlyphs&) = delete;

    FaceMetrics metrics(int pixels) override { return face(0, pixels).metrics; }
    Glyph render(int pixels, char32_t c) override;

private:
    struct Face {
        HFONT font = nullptr;
        FaceMetrics metrics;
    };
    Face& face(int index, int pixels);

    HDC dc_ = nullptr;
    std::string primaryFamily_;
    std::string fallbackFamily_;
    std::map<std::pair<int, int>, Face> faces_;  // (face index, pixels)
};

GdiGlyphs::GdiGlyphs() {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) throw std::runtime_error("no drawing context for text");
    dc_ = dc;
    if (familyInstalled(dc, WantedFamily)) primaryFamily_ = narrowAscii(WantedFamily);
    for (const wchar_t* family : MetricFamilies)
        if (primaryFamily_.empty() && familyInstalled(dc, family)) primaryFamily_ = narrowAscii(family);
    if (primaryFamily_.empty()) {
        DeleteDC(dc);
        throw std::runtime_error("no font found");
    }
    for (const wchar_t* family : FallbackFamilies)
        if (fallbackFamily_.empty() && familyInstalled(dc, family)) fallbackFamily_ = narrowAscii(family);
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
    const std::string& family = index == 0 ? primaryFamily_ : fallbackFamily_;
    if (!family.empty()) {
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
    }
    return faces_.emplace(key, f).first->second;
}

Glyph GdiGlyphs::render(int pixels, char32_t c) {
    Glyph g;
    HDC dc = dc_;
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
    return g;
}

}  // namespace

std::unique_ptr<GlyphSource> openSystemFonts() { return std::make_unique<GdiGlyphs>(); }

}  // namespace vuzad
