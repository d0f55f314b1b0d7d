#include "ui/fonts.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace vuzad {

int FontLibrary::pixelSize(double points) { return static_cast<int>(std::lrint(points * 96.0 / 72.0)); }

const FaceMetrics& FontLibrary::metrics(int pixels) {
    auto it = metrics_.find(pixels);
    if (it == metrics_.end()) it = metrics_.emplace(pixels, source_->metrics(pixels)).first;
    return it->second;
}

const Glyph& FontLibrary::glyph(int pixels, char32_t c) {
    auto key = std::make_pair(pixels, c);
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) {
        it = glyphs_.emplace(key, source_->render(pixels, c)).first;
        const Glyph& g = it->second;
        if (g.height > 0) {
            InkRows& rows = inkRows(pixels);
            rows.top = std::max(rows.top, g.top);
            rows.bottom = std::max(rows.bottom, g.height - g.top);
        }
    }
    return it->second;
}

FontLibrary::InkRows& FontLibrary::inkRows(int pixels) {
    auto it = ink_.find(pixels);
    if (it != ink_.end()) return it->second;
    const FaceMetrics& m = metrics(pixels);
    it = ink_.emplace(pixels, InkRows{m.ascent, m.descent}).first;
    // Accented capitals of the Latin, Greek and Cyrillic letters, and the
    // low tails: the cells are as tall as these from the first text on.
    for (char32_t c : std::u32string_view(U"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C7\u00C9\u00CA\u00CD\u00D3\u00D4"
                                          U"\u00D6\u00DA\u00DC\u00DD\u0106\u010C\u0160\u017D\u0130\u0386\u0419"
                                          U"\u0401gjpqy|"))
        glyph(pixels, c);
    return it->second;
}

int FontLibrary::inkTop(int pixels) { return inkRows(pixels).top; }
int FontLibrary::inkBottom(int pixels) { return inkRows(pixels).bottom; }

}  // namespace vuzad
