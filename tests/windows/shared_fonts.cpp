// The one font library the Windows test program's surfaces share, as the
// scenario support does on Linux: here it is the GDI font source.
#include "app/surface/fonts.h"
#include "support/scenario.h"

namespace vuzad::testing {

FontLibrary& sharedFonts() {
    static FontLibrary fonts(openSystemFonts());
    return fonts;
}

}  // namespace vuzad::testing
