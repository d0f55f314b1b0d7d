#include "crypto/key_editor.h"

#include "app/app.h"

namespace vuzad {

// FIXME: the key editor arrives with encryption.
Next keyEditor(App&, bool) { return Next::IdleLoop; }

}  // namespace vuzad
