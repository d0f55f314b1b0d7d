#pragma once
#include "app/next.h"

namespace vuzad {

struct App;

struct KeyEditorState {};

// The key editor for the selected file; openFirst runs the file-opening check before the panel.
Next keyEditor(App& app, bool openFirst);

}  // namespace vuzad
