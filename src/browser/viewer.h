#pragma once
#include "app/next.h"

namespace vuzad {

struct App;

struct ViewerState {};

// Loads the selected file and shows its bytes.
Next showContents(App& app);

}  // namespace vuzad
