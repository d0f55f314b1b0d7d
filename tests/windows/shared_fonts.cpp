// The one font library the Windows test program's surfaces share, as the
// scenario support does on Linux: here it is the GDI font source.
#include "support/scenario.h"
#include "ui/fonts.h"

namespace vuzad::testing {

FontLibrary& sharedFonts() {
    static FontLibrary fonts(openSystemFonts());
    return fonts;
}

}  // namespace vuzad::testing
