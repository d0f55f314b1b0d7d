#include "app/shell_commands.h"

#include "app/app.h"

namespace vuzad {

// FIXME: going up and the find-next command arrive with the list view.
Next goToParentFolder(App&) { return Next::IdleLoop; }
Next findNextEncrypted(App&) { return Next::IdleLoop; }

}  // namespace vuzad
