#include "browser/secure_erase.h"

#include "app/app.h"

namespace vuzad {

// FIXME: secure erase arrives later.
Next eraseSelectedFile(App&) { return Next::IdleLoop; }

}  // namespace vuzad
