#include "browser/list_view.h"

#include "app/app.h"

namespace vuzad {

// FIXME: the list view arrives with the folder browser.
Next showFileList(App&) { return Next::IdleLoop; }
Next openSelectedFolder(App&) { return Next::IdleLoop; }

}  // namespace vuzad
