#include "browser/viewer.h"

#include "app/app.h"

namespace vuzad {

// FIXME: the viewer arrives with file loading.
Next showContents(App&) { return Next::IdleLoop; }

}  // namespace vuzad
