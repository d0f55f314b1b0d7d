#include "ui/fonts.h"

#include <cmath>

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
    if (it == glyphs_.end()) it = glyphs_.emplace(key, source_->render(pixels, c)).first;
    return it->second;
}

}  // namespace vuzad
